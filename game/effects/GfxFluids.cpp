/*
 * Draws a ribbon between two parameters that move along one curve: the tweener runs m_head from 0
 * to 1, then m_tail after it, and UpdateStrip lays the mesh between them. Start must come first,
 * since it makes the strip and sets up both tweens. Update places the strip before it steps the
 * tweener, so the picture, the callback and the end follow the values of the step before.
 */
#include "game/effects/GfxFluids.h"

#include <cmath>
#include <utility>

#include "engine/math/Color.h"
#include "game/effects/GfxDrawState.h"
#include "game/effects/GfxLayer.h"
#include "game/effects/GfxLimits.h"
#include "game/effects/GfxRandom.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/graphics/Image.h"

namespace {

constexpr int kLinear = 0;
constexpr int kInOut = 2;

// Goes to the chord's middle, then sideways by k times half the chord: from (0, 0) to (100, 0), k
// = 1 gives (50, 50) and k = -1 gives (50, -50).
Opal::Vector2 BendPoint(Opal::Vector2 from, Opal::Vector2 to, float k)
{
    const float g = (to.x - from.x) * 0.5f;
    const float h = (to.y - from.y) * 0.5f;
    return {from.x + g - h * k, from.y + h + g * k};
}

}  // namespace

GfxFluids::GfxFluids(Opal::Vector2 from, Opal::Vector2 to, GfxFunction onArrival)
    : m_callback(std::move(onArrival)),
      m_bend(BendPoint(from, to, GfxRandRange(-1.0f, 1.0f))),
      m_curve(from.x, from.y, m_bend.x - from.x, m_bend.y - from.y, to.x, to.y, m_bend.x - to.x, m_bend.y - to.y)
{}

Opal::Vector2 GfxFluids::At(float t) const
{
    const Opal::PointF p = m_curve.Evaluate(t);
    return {p.x, p.y};
}

bool GfxFluids::Start(GfxLayer* layer)
{
    if (layer) {
        m_ribbon = layer->GetImage("GFX_FLUID");
        m_dot = layer->GetImage("GFX_FLUID_DOT");
    }
    m_strip = std::make_unique<MeshGridSurface>(kColumns, kRows);
    m_strip->SetImage(m_ribbon, true);
    UpdateStrip(m_tail, m_head);
    initialDelay = GfxLimits::Seconds(initialDelay);
    // A length of 750 at speed 2 takes 0.25 s. The test keeps a speed of 0 out of the division.
    m_runTime = speed > 0.0f ? GfxLimits::Seconds(m_curve.Length() / kPixelsPerSecond / speed) : 0.0f;
    m_tweener.TweenTo(&m_head, 1.0f, m_runTime, kLinear, kInOut, 0.0f);
    // The tail waits for as long as the head runs, so it sets off when the head arrives.
    m_tweener.TweenTo(&m_tail, 1.0f, m_runTime, kLinear, kInOut, m_runTime);
    return true;
}

int GfxFluids::Update(float dt)
{
    if (initialDelay > 0.0f) {
        initialDelay -= dt;
        return kRunning;
    }
    UpdateStrip(m_tail, m_head);
    if (m_head == 1.0f && m_callback) {
        // Emptied before the call, so it fires once although the head stays at 1 while the tail
        // catches up.
        GfxFunction f = std::exchange(m_callback, nullptr);
        f();
    }
    if (m_head == 1.0f && m_head - m_tail < 0.01f)
        return kFinished;
    m_tweener.Update(dt);
    return kRunning;
}

void GfxFluids::UpdateStrip(float tail, float head)
{
    if (!m_strip)
        return;
    const float span = head - tail;
    // Columns are even in the curve parameter: tail 0 and head 0.7 put them at 0, 0.1, 0.2 and so
    // on to 0.7.
    auto sample = [&](int i) { return At(tail + span * float(i) / float(kColumns - 1)); };
    Opal::Image* ribbon = m_ribbon.Get();
    const float h = ribbon ? float(ribbon->GetCelHeight()) : 0.0f;
    for (int i = 0; i < kColumns; ++i) {
        const bool end = i == 0 || i == kColumns - 1;
        const bool nextToEnd = i == 1 || i == kColumns - 2;
        const float w = end ? 0.2f : nextToEnd ? 0.6f : 1.0f;
        const float a = end ? 0.0f : nextToEnd ? 0.5f : 1.0f;
        const Opal::Vector2 d = i < 2 ? sample(1) - sample(0) : sample(i - 1) - sample(i - 2);
        float length = std::sqrt(d.x * d.x + d.y * d.y);
        // Tail and head coincide at the start, so there is no direction to normalise. The small
        // length avoids a division by zero, and the ribbon gets no width.
        if (!(length > 0.0f))
            length = 0.001f;
        const Opal::Vector2 n(-d.y / length, d.x / length);
        const Opal::Vector2 s = sample(i);
        const Opal::Vector2 side = n * (h * 0.5f * w);
        m_strip->SetPoint(i, 0, s.x + side.x, s.y + side.y, 1);
        m_strip->SetPoint(i, 1, s.x, s.y, 1);
        m_strip->SetPoint(i, 2, s.x - side.x, s.y - side.y, 1);
        const Opal::Color edge(1.0f, 1.0f, 1.0f, a * 0.6f);
        m_strip->SetPointColor(i, 0, edge);
        m_strip->SetPointColor(i, 1, Opal::Color(1.0f, 1.0f, 1.0f, a));
        m_strip->SetPointColor(i, 2, edge);
    }
    m_headPoint = At(head);
}

void GfxFluids::Draw(Opal::Graphics* graphics)
{
    if (!graphics || m_head == 0.0f || !m_strip)
        return;
    const GfxDrawState saved(*graphics);
    graphics->SetDrawMode(1);
    // Spreads the picture evenly over the whole grid again.
    m_strip->SetImage(m_ribbon, false);
    m_strip->Draw(*graphics, 0.0f, 0.0f);
    graphics->SetDrawMode(0);
    if (Opal::Image* dot = m_dot.Get())
        graphics->DrawImage(dot, m_headPoint.x, m_headPoint.y, true);
}
