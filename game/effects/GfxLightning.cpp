/*
 * Draws a jagged bolt that grows from one point to another, holds and blinks out. Each update of
 * the line effect works out the tip for the elapsed time and gives it to the path, which adds
 * bends of random direction on the way there; drawing then lays one animation cel along each
 * piece. The bends are stored, so the part already travelled keeps its shape from frame to frame.
 */
#include "game/effects/GfxLightning.h"

#include "engine/math/FastMath.h"
#include "engine/math/Transform.h"
#include "game/effects/GfxDrawState.h"
#include "game/effects/GfxLayer.h"
#include "game/effects/GfxLimits.h"
#include "game/effects/GfxRandom.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/graphics/Image.h"

namespace {

constexpr float kPi = 3.1415925f;

float Length(Opal::Vector2 v)
{
    return FastSqrt(v.x * v.x + v.y * v.y);
}

Opal::RectF Rect(const Opal::RectD& r)
{
    return {float(r.x), float(r.y), float(r.width), float(r.height)};
}

}  // namespace

// --- LightningPath ----------------------------------------------------------------

LightningPath::LightningPath(Opal::Vector2 start, float segmentLength, float jitter)
    : m_jitter(jitter), m_segmentLength(segmentLength > 0.0f ? segmentLength : 0.0f)
{
    m_points.reserve(16);
    m_points.push_back(start);
}

void LightningPath::AddPoint(Opal::Vector2 tip)
{
    // A resting tip changes nothing, so the bolt keeps its shape during the hold.
    if (!m_points.empty() && m_points.back().x == tip.x && m_points.back().y == tip.y)
        return;
    // The last point is the previous tip, not a bend, so the new stretch replaces it. With just
    // two points it stays: S, T1 becomes S, T1, T2, and the next tip gives S, T1, T3.
    if (m_points.size() >= 3)
        m_points.pop_back();
    Opal::Vector2 c = m_points.back();
    Opal::Vector2 d = tip - c;
    const float segment = m_segmentLength;
    const size_t room = size_t(GfxLimits::kMaxPathPoints) - 1;
    if (segment > 0.0f && Length(d) > 2.0f * segment) {
        // Each step is one segment long in a jittered direction, and the loop tests the distance
        // from before the step. Without jitter, segment 10 and distance 35 give points at 10, 20
        // and 30, then the tip at 35.
        float run = 0.0f;
        do {
            const float o = GfxRandRange(-m_jitter, m_jitter);
            const float u = GfxRandRange(-m_jitter, m_jitter);
            const Opal::Vector2 v(d.x + o * d.y, d.y + u * d.x);
            run = Length(v);
            // The negated test also catches NaN and prevents a division by zero; the room limit
            // leaves a slot for the tip.
            if (!(run > 0.0f) || m_points.size() >= room)
                break;
            c = c + v * (segment / run);
            m_points.push_back(c);
            d = tip - c;
        } while (run > 2.0f * segment);
    }
    if (m_points.size() < size_t(GfxLimits::kMaxPathPoints))
        m_points.push_back(tip);
    else
        m_points.back() = tip;
}

void LightningPath::Draw(Opal::Graphics* g, Opal::Image* animation, Opal::Image* dot, int frame) const
{
    if (!g || !animation || m_points.size() < 2)
        return;
    const int cels = animation->GetCelCount() > 0 ? animation->GetCelCount() : 1;
    const float celWidth = float(animation->GetCelWidth());
    if (!(celWidth > 0.0f))
        return;
    for (size_t i = 0; i + 1 < m_points.size(); ++i) {
        // Neighbouring pieces show successive cels, and the frame moves them all on: with 4 cels,
        // piece 3 at frame 6 shows cel 1.
        const int cel = int((i + size_t(frame < 0 ? 0 : frame)) % size_t(cels));
        const Opal::Vector2 a = m_points[i];
        const Opal::Vector2 b = m_points[i + 1];
        const Opal::Vector2 d = b - a;
        // The scale is uniform, so a 30 pixel piece with a 60 pixel cel is drawn at half width and
        // half height.
        const float s = Length(d) / celWidth;
        Opal::Transform t;
        t.Scale(s, s);
        t.RotateRadFast(FastAtan2(-d.y, d.x));
        g->DrawImageTransformedRect(animation, t, Rect(animation->GetCelRect(cel)), (a.x + b.x) * 0.5f,
                                    (a.y + b.y) * 0.5f, true);
        if (dot)
            g->DrawImageCel(dot, b.x, b.y, dot->GetCelCount() > 0 ? cel % dot->GetCelCount() : 0, true);
    }
}

// --- GfxLightningLine --------------------------------------------------------------

GfxLightningLine::GfxLightningLine(Opal::Vector2 from, Opal::Vector2 to, float travel, float delay, float hold)
    : m_from(from),
      m_to(to),
      m_travel(GfxLimits::Seconds(travel)),
      m_delay(GfxLimits::Seconds(delay)),
      m_hold(GfxLimits::Seconds(hold)),
      m_path(from, kSegmentLength, kJitter)
{}

bool GfxLightningLine::Start(GfxLayer* layer)
{
    // The tip's speed divides by the travel time.
    if (!GfxLimits::IsTime(m_travel))
        return false;
    if (layer) {
        m_animation = layer->GetImage("GFX_LIGHTNING_ANIMATION");
        m_dot = layer->GetImage("GFX_LIGHTNING_DOT");
    }
    return true;
}

int GfxLightningLine::Update(float dt)
{
    const float end = m_delay + m_travel + m_hold;
    m_elapsed += dt;
    if (m_elapsed >= end)
        return kFinished;
    if (m_elapsed < m_delay)
        return kRunning;
    // Flickers between 0.7 and 1.
    if (m_elapsed > m_delay)
        m_alpha = FastAbs(FastSinPrecise(m_elapsed * 20.0f)) * 0.3f + 0.7f;
    // Replaces the flicker with two pulses over the last kFadeOut seconds: alpha is 0 at the
    // start, 1 after a quarter, 0 halfway, 1 at three quarters and 0 at the end.
    if (m_elapsed > end - kFadeOut)
        m_alpha = FastAbs(FastSinPrecise((1.0f - (m_elapsed - (end - kFadeOut)) / kFadeOut) * kPi * 2.0f));
    // With delay 0.5 and travel 0.2, the tip is halfway at 0.6 seconds.
    const Opal::Vector2 tip =
        m_elapsed <= m_delay + m_travel ? m_from + (m_to - m_from) * ((m_elapsed - m_delay) / m_travel) : m_to;
    m_path.AddPoint(tip);
    return kRunning;
}

void GfxLightningLine::Draw(Opal::Graphics* graphics)
{
    if (!graphics)
        return;
    const GfxDrawState saved(*graphics);
    graphics->SetColorizeImages(true);
    graphics->SetDrawMode(1);
    graphics->SetColor(Opal::Color(1.0f, 1.0f, 1.0f, m_alpha));
    // Runs at 15 cels a second, so half a second gives frame 7. During the delay the path has one
    // point and draws nothing.
    m_path.Draw(graphics, m_animation.Get(), m_dot.Get(), int(m_elapsed * 15.0f));
}
