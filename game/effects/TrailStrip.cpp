/*
 * Samples a moving head into a ring of points and turns that history into a fading ribbon of
 * triangles. Update drives it: it advances frame and clock, lets Emit add a point, trims the old
 * end, then fades what is left; Draw rebuilds the vertex list from the ring. Both read the head
 * through a value cached per frame. AddPoint may replace the ring's storage, so a point reference
 * taken before a call to it must not be used after.
 */
#include "game/effects/TrailStrip.h"

#include <algorithm>
#include <utility>

#include "engine/render/KGeometry.h"
#include "engine/render/KGraphic.h"
#include "engine/render/KRenderSystem.h"
#include "game/effects/GfxLimits.h"
#include "game/effects/GfxRandom.h"
#include "sources/opal/Animation/tweener/TweenEasing.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/graphics/Image.h"

namespace {

// The width of the closing tip, as a part of the ribbon's width.
constexpr float kTipWidth = 0.2f;
// The second point of a ribbon is at most half opaque, the first invisible.
constexpr float kSecondPointAlpha = 0.5f;

}  // namespace

void TrailStrip::SetSource(Source source)
{
    m_source = std::move(source);
    // m_frame counts up from 0, so -1 matches no frame and the next Head call asks the new source.
    m_cachedFrame = -1;
}

bool TrailStrip::CanSample() const
{
    return maxPoints > 0 && segmentLength > 0.0f && emitInterval > 0.0f;
}

Opal::Vector2 TrailStrip::Head(bool fresh)
{
    if (m_source && (fresh || m_cachedFrame != m_frame)) {
        m_cachedHead = m_source();
        m_cachedFrame = m_frame;
    }
    return m_cachedHead;
}

void TrailStrip::Face(TrailPoint& p, Opal::Vector2 target, float w) const
{
    p.facing = target - p.position;
    const Opal::Vector2 n = p.facing.Perp().Normalized() * (w * 0.5f);
    p.edgeA = p.position + n;
    p.edgeB = p.position - n;
}

TrailPoint& TrailStrip::AddPoint(Opal::Vector2 q)
{
    float d = 0.0f;
    float t0 = 0.0f;
    Opal::Vector2 previous = q;
    Opal::Vector2 previousVelocity;
    if (m_count > 0) {
        TrailPoint& n = Newest();
        Face(n, q, width);
        d = (q - n.position).Length();
        t0 = n.texStart;
        previous = n.position;
        previousVelocity = n.velocity;
    }
    if (m_count == m_ring.size()) {
        // Grows only while the ribbon first reaches its length.
        std::vector<TrailPoint> grown(std::max<size_t>(size_t(maxPoints) + 3, m_ring.size() * 2));
        // At still reads through the old m_first, which copies the ring out oldest first;
        // resetting m_first before this loop would scramble the order.
        for (size_t i = 0; i < m_count; ++i)
            grown[i] = At(i);
        m_ring = std::move(grown);
        m_first = 0;
    }
    const float maxAlpha = m_count == 0 ? 0.0f : m_count == 1 ? kSecondPointAlpha : 1.0f;
    TrailPoint& p = m_ring[(m_first + m_count) % m_ring.size()];
    ++m_count;
    p = TrailPoint();
    p.position = q;
    p.edgeA = q;
    p.edgeB = q;
    p.texStart = t0 + d / segmentLength;
    p.texEnd = p.texStart;
    p.birthTime = m_time;
    p.maxAlpha = maxAlpha;
    p.alpha = std::min(1.0f, maxAlpha);
    // A first point has previous equal to q and gets no drift, like one sampled from a resting
    // head, so the direction normalised below is not zero.
    if (randomSpread > 0.0f && q != previous) {
        const float speed = GfxRandRange(0.0f, randomSpread);
        const Opal::Vector2 m = q - previous;
        const Opal::Vector2 side = m.Perp() * GfxRandSign();
        const float h = GfxRandFloat(1.0f);
        p.velocity = (side * (1.0f - h) + m * h).Normalized() * speed;
        if (previousVelocity != Opal::Vector2())
            p.velocity = (previousVelocity + p.velocity) * 0.5f;
    }
    return p;
}

void TrailStrip::DropOldest()
{
    if (m_count == 0)
        return;
    m_first = (m_first + 1) % m_ring.size();
    --m_count;
}

void TrailStrip::Emit()
{
    const Opal::Vector2 head = Head(false);
    if (m_count > 0) {
        // A copy, because AddPoint turns this point's edges and may replace the ring, while its
        // texStart and velocity are still needed below.
        const TrailPoint n = Newest();
        const Opal::Vector2 d = head - n.position;
        // With a segmentLength of 16, a texStart of 0.75 and a head 8 pixels away, 0.75 + 0.5
        // passes 1, so the point goes (1 - 0.75) x 16 = 4 pixels along. A longer jump is worked
        // off one repeat per update.
        if (n.texStart + d.Length() / segmentLength >= 1.0f) {
            // The texture completes a repeat on the way: one point exactly
            // there, however far the head jumped.
            TrailPoint& w = AddPoint(n.position + d.Normalized() * ((1.0f - n.texStart) * segmentLength));
            Face(w, head, width);
            // The arriving segment ends at 1 while the leaving one starts at 0; one shared value
            // would run the texture backwards over one of them.
            w.texEnd = 1.0f;
            w.texStart = 0.0f;
            w.velocity = n.velocity;
            // Restarts the interval, so the test below fails and one call adds at most one point.
            m_lastEmitTime = m_time;
        }
    }
    if (m_time > m_lastEmitTime + emitInterval) {
        m_lastEmitTime = m_time;
        AddPoint(head);
    }
}

void TrailStrip::FadePoints(float dt)
{
    const float delay = GfxLimits::Seconds(fadeDelay);
    const float fade = GfxLimits::Seconds(fadeTime);
    for (size_t i = 0; i < m_count; ++i) {
        TrailPoint& p = At(i);
        if (p.velocity != Opal::Vector2()) {
            p.edgeA += p.velocity * dt;
            p.edgeB += p.velocity * dt;
        }
        // The cap below holds the ribbon's second point at 0.5 until the fade value itself drops
        // under that.
        if (m_time > p.birthTime + delay && p.maxAlpha > 0.0f)
            p.alpha = Tween::Linear::Out(m_time - p.birthTime - delay, 1.0f, 0.0f, fade);
        // Not a number counts as faded: the ribbon must end.
        p.alpha = p.alpha > 0.0f ? std::min(p.alpha, p.maxAlpha) : 0.0f;
    }
}

void TrailStrip::Update(float dt)
{
    // Must come before Emit: the new frame number is what makes Head ask the source again.
    ++m_frame;
    m_time += dt;
    if (!m_source)
        return;
    if (m_emitting && CanSample())
        Emit();
    // A negative maxPoints would turn into a huge size_t, so it is raised to 0 first.
    while (m_count > size_t(std::max(maxPoints, 0)))
        DropOldest();
    // Both end points must have faded, because the segment between them blends their alphas: with
    // the second still visible, dropping the first would cut off a visible piece.
    if (m_count > 2 && At(0).alpha <= 0.0f && At(1).alpha <= 0.0f)
        DropOldest();
    // Once emission has ended, one invisible end point is enough, so the ribbon drains to nothing
    // and IsFinished can become true.
    if (!m_emitting && m_count > 0 && (At(0).alpha <= 0.0f || At(0).maxAlpha <= 0.0f))
        DropOldest();
    FadePoints(dt);
}

void TrailStrip::StartEmitting(bool clear)
{
    if (clear)
        m_count = 0;
    m_emitting = true;
}

void TrailStrip::StopEmitting(bool clear)
{
    if (clear) {
        m_count = 0;
    } else if (m_emitting && m_count > 0 && m_source && CanSample()) {
        TrailPoint& b = Newest();
        b.maxAlpha = kSecondPointAlpha;
        const Opal::Vector2 velocity = b.velocity;
        const Opal::Vector2 from = b.position;
        TrailPoint& n = AddPoint(Head(true));
        // Nothing follows the tip, so it faces onward along the last step; a width of 16 gives it
        // 16 x 0.2 = 3.2 pixels.
        Face(n, n.position + (n.position - from), width * kTipWidth);
        n.maxAlpha = 0.0f;
        n.alpha = 0.0f;
        n.velocity = velocity;
    }
    m_emitting = false;
}

void TrailStrip::PutVertex(Opal::Vector2 p, float u, float v, float alpha)
{
    const float o = KRenderSystem::pixelOffset;
    KBatchVertex& out = m_vertices.emplace_back();
    out.x = p.x + o;
    out.y = -(p.y + o);
    out.z = 0.0f;
    out.u = u;
    out.v = v;
    out.r = m_colour[0];
    out.g = m_colour[1];
    out.b = m_colour[2];
    out.a = m_colour[3] * alpha;
}

void TrailStrip::Draw(Opal::Graphics& g, Opal::Image* image)
{
    if (!m_source || m_count == 0)
        return;
    const bool tip = m_emitting && CanSample();
    const Opal::Vector2 head = Head(false);
    // At 0.01 s into a 0.025 s interval, a width of 16 opens to 6.4 pixels. This changes the
    // stored point, not just the vertices.
    if (tip)
        // The newest point's edges open up during each interval.
        Face(Newest(), head, width * (m_time - m_lastEmitTime) / emitInterval);
    const Opal::Color c = g.colorizeImages ? g.color : Opal::Color(1.0f, 1.0f, 1.0f, 1.0f);
    m_colour[0] = c.r;
    m_colour[1] = c.g;
    m_colour[2] = c.b;
    m_colour[3] = c.a;

    m_vertices.clear();
    for (size_t i = 0; i + 1 < m_count; ++i) {
        const TrailPoint& p = At(i);
        const TrailPoint& q = At(i + 1);
        PutVertex(p.edgeA, 0.0f, p.texStart, p.alpha);
        PutVertex(p.edgeB, 1.0f, p.texStart, p.alpha);
        PutVertex(q.edgeB, 1.0f, q.texEnd, q.alpha);
        PutVertex(q.edgeB, 1.0f, q.texEnd, q.alpha);
        PutVertex(q.edgeA, 0.0f, q.texEnd, q.alpha);
        PutVertex(p.edgeA, 0.0f, p.texStart, p.alpha);
    }
    if (tip) {
        const TrailPoint& n = Newest();
        // After a long jump the head can be more than one repeat ahead, so v is held at 1.
        const float v = std::clamp(n.texStart + (head - n.position).Length() / segmentLength, 0.0f, 1.0f);
        PutVertex(n.edgeB, 1.0f, n.texStart, n.alpha);
        PutVertex(n.edgeA, 0.0f, n.texStart, n.alpha);
        PutVertex(head, 0.5f, v, 0.0f);
    }
    if (m_vertices.empty())
        return;

    KGraphic* texture = image ? image->GetKGraphic() : nullptr;
    const float tw = texture ? texture->getTextureWidth(0) : 0.0f;
    const float th = texture ? texture->getTextureHeight(0) : 0.0f;
    if (tw > 0.0f && th > 0.0f) {
        float ox = 0.0f;
        float oy = 0.0f;
        if (image->IsImageFrame()) {
            const Opal::ImageOffset offset = image->GetSourceOffset();
            ox = float(offset.x);
            oy = float(offset.y);
        }
        const float w = float(image->GetWidth());
        const float h = float(image->GetHeight());
        for (KBatchVertex& v : m_vertices) {
            // A picture 32 wide at offset 64 in a texture 256 wide maps u 0.5 to (16 + 64) / 256 =
            // 0.3125.
            v.u = (v.u * w + ox) / tw;
            v.v = (v.v * h + oy) / th;
        }
    } else {
        image = nullptr;
    }
    KGeometry geometry;
    geometry.addVertices(m_vertices.data(), int32_t(m_vertices.size()), K_PRIMITIVE_TRIANGLE_LIST);
    g.DrawGeometryTextured(geometry, image);
}
