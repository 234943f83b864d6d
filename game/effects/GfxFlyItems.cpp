/*
 * Moves pictures, a trailed marker and butterflies from a start point to a target and paints them
 * on the way. Start has to succeed before the first Update, since it checks the flight time that
 * later serves as a divisor and builds the trail, the renderer and the splines. Update then
 * advances a clock or a progress value, and Draw derives scale, turn and fade from it. The picture
 * and the butterfly deliver their arrival callback from the destructor, so their Update just
 * reports kFinished; the wave calls back inside its update and lives on until its trail is gone.
 */
#include "game/effects/GfxFlyItems.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "engine/math/FastMath.h"
#include "engine/math/Transform.h"
#include "game/boardview/MatchBrickRenderer.h"
#include "game/effects/GfxDrawState.h"
#include "game/effects/GfxFlyBezier.h"
#include "game/effects/GfxLayer.h"
#include "game/effects/GfxLimits.h"
#include "game/effects/GfxRandom.h"
#include "game/effects/GfxUtility.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/tweener/TweenEasing.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/graphics/Image.h"

namespace {

constexpr float kPi = FastMathConstants::kPi;
constexpr float kTrailJitter = 5.0f;
// The butterfly waits on the spot, then first rises this far.
constexpr float kButterflyWait = 0.2f;
constexpr float kButterflyRise = 30.0f;

// The sign decides whether the random part lengthens or shortens the basic one second.
float FlightDuration(float sign)
{
    return 1.0f + sign * GfxRandFloat(0.2f);
}

// Full opacity up to the fraction `from` of the flight, then a straight line down to 0 at its end.
// With duration 1 and from 0.95, elapsed 0.975 gives 0.5. `from` must stay below 1 and duration
// above 0, or the division breaks.
float FadeOut(float elapsed, float duration, float from)
{
    const float start = from * duration;
    return elapsed >= start ? 1.0f - (elapsed - start) / ((1.0f - from) * duration) : 1.0f;
}

}  // namespace

// --- GfxFlyItem -----------------------------------------------------------------------

GfxFlyItem::GfxFlyItem(GfxImage image, Opal::Vector2 start, Opal::Vector2 target, GfxFunction onArrival)
    : m_onArrival(std::move(onArrival)), m_position(start), m_start(start), m_target(target), m_image(std::move(image))
{
    // The same sign picks the side of the wobble in Draw and the direction in which the duration
    // varies.
    m_sign = GfxRandSign();
    duration = FlightDuration(m_sign);
}

// The start doubles as a provisional target until the first Update reads the object's position, so
// a null object leaves the item flying on the spot.
GfxFlyItem::GfxFlyItem(GfxImage image, Opal::Vector2 start, OpalAnimation::DisplayObject* target, GfxFunction onArrival)
    : GfxFlyItem(std::move(image), start, start, std::move(onArrival))
{
    if (target) {
        m_targetObject = target->GetWeakRef();
        m_hasTargetObject = true;
    }
}

GfxFlyItem::~GfxFlyItem()
{
    // This is the normal arrival path as well as the one for early deletion. The member is emptied
    // before the call, so the callback cannot run a second time from here.
    if (GfxFunction f = std::exchange(m_onArrival, nullptr))
        f();
}

bool GfxFlyItem::Start(GfxLayer* /*layer*/)
{
    if (!GfxLimits::IsTime(duration))
        return false;
    duration = GfxLimits::Seconds(duration);
    // Without a picture the start fails too, and the callback still runs once the item is
    // destroyed.
    return m_image.Get() != nullptr;
}

int GfxFlyItem::Update(float dt)
{
    m_elapsed += dt;
    // The last update returns before moving, so the position stays where the previous frame left
    // it.
    if (duration <= m_elapsed)
        return kFinished;
    // When the object is gone the lock fails and m_target keeps its last value.
    if (m_hasTargetObject)
        if (auto target = m_targetObject.lock())
            m_target = target->GetPosition(true);
    // The whole curve is evaluated anew from the fixed start, so a moving target bends the path
    // and the item still ends on it. The back easing overshoots near both ends.
    m_position = {Tween::Back::InOut(m_elapsed, m_start.x, m_target.x, duration),
                  Tween::Back::InOut(m_elapsed, m_start.y, m_target.y, duration)};
    return kRunning;
}

void GfxFlyItem::Draw(Opal::Graphics* graphics)
{
    Opal::Image* image = m_image.Get();
    // Written as a negated comparison so that a NaN duration is turned away as well as zero.
    if (!graphics || !image || !(duration > 0.0f))
        return;
    const float u = m_elapsed / duration;
    // Zero at both ends and 1 halfway, this drives the wobble, the stretch, the extra size and the
    // shadow, so all of them vanish at start and arrival.
    const float s = FastSin(kPi * u);
    const float scale = Tween::Quart::In(m_elapsed, startScale, endScale, duration) + 0.1f * s;
    const float r = s * m_sign;
    const float fade = FadeOut(m_elapsed, duration, 0.95f);
    const float heading = FastAtan2(m_position.y - m_target.y, m_position.x - m_target.x);
    // Squashed across and stretched along the flight.
    Opal::Transform t;
    // The wobble r is taken off the axis here because the rotation below adds it again; the
    // stretch thus stays on the heading while the picture turns.
    t.ScaleRotated(1.0f - 0.1f * s, 1.0f + 0.2f * s, heading - r);
    t.ScaleUniform(scale);
    t.RotateRadFast(r);
    const Opal::RectD cel = image->GetAnimCelRect(0);
    const Opal::RectF source(float(cel.x), float(cel.y), float(cel.width), float(cel.height));
    const GfxDrawState saved(*graphics);
    graphics->SetColorizeImages(true);
    // Drawn first so that it lies under the picture. Halfway it is 15 px right, 30 px down and 15
    // % opaque, as if the item had risen.
    if (shadow) {
        graphics->SetColor(Opal::Color(0.0f, 0.0f, 0.0f, s * saved.SavedAlpha() * fade * 0.15f));
        graphics->DrawImageTransformedRect(image, t, source, m_position.x + 15.0f * s, m_position.y + 30.0f * s, true);
    }
    graphics->SetColor(Opal::Color(1.0f, 1.0f, 1.0f, saved.SavedAlpha() * fade));
    graphics->DrawImageTransformedRect(image, t, source, m_position.x, m_position.y, true);
}

// --- GfxFlyWave -----------------------------------------------------------------------

const Opal::Color GfxFlyWave::kTrailColour(0.75f, 0.95f, 1.0f, 0.8f);

GfxFlyWave::GfxFlyWave(GfxImage image, Opal::Vector2 start, Opal::Vector2 target, GfxFunction onArrival)
    : m_start(start), m_position(start), m_target(target), m_image(std::move(image)), m_onArrival(std::move(onArrival))
{}

GfxFlyWave::~GfxFlyWave()
{
    m_trail.reset();
    m_onArrival = nullptr;
}

bool GfxFlyWave::Start(GfxLayer* layer)
{
    if (!GfxLimits::IsTime(duration))
        return false;
    duration = GfxLimits::Seconds(duration);
    // The source captures this and reads m_position whenever the trail asks, so the trail must not
    // outlive the wave; m_trail owns it.
    m_trail = MakeFlightTrail(kTrailPoints, kTrailInterval, 250.0f, kTrailFadeDelay, kTrailFadeTime, [this] {
        return m_position + Opal::Vector2(GfxRandFloat(kTrailJitter), GfxRandFloat(kTrailJitter));
    });
    m_trail->width = kTrailWidth;
    if (layer)
        m_trailImage = layer->GetImage("GFX_TRAIL");
    // It flies without a picture too: the trail shows the way.
    return true;
}

int GfxFlyWave::Update(float dt)
{
    // The trail takes at most one point per update, and the wave crosses
    // the screen in a quarter second: a long frame is flown in steps a
    // little longer than the trail's interval, each of which gives the
    // trail its point, so that a slow renderer still shows a ribbon behind
    // the wave.
    const int steps =
        dt >= 2.0f * kFlightStep ? static_cast<int>(std::min(std::floor(dt / kFlightStep), float(kMaxFlightSteps))) : 1;
    // A frame of 0.1 s holds 4.8 flight steps, so it is flown as 4 steps of 0.025 s. Beyond 12
    // steps the steps grow longer instead; the limit is applied before the cast, which keeps a
    // huge dt within int range.
    const float step = dt / static_cast<float>(steps);
    for (int i = 0; i < steps; ++i)
        if (Step(step) == kFinished)
            return kFinished;
    return kRunning;
}

int GfxFlyWave::Step(float dt)
{
    // The trail is updated before the wave moves, so a point it takes now lies where the previous
    // step ended.
    m_trail->Update(dt);
    m_progress += dt / duration;
    if (m_progress > 1.0f) {
        m_progress = 1.0f;
        // Later steps come through here again while the trail fades, and the flag keeps arrival to
        // a single time. The callback must not delete the wave, because m_trail is read right
        // after it.
        if (!m_arrived) {
            m_arrived = true;
            m_trail->StopEmitting(false);
            if (GfxFunction f = std::exchange(m_onArrival, nullptr))
                f();
        }
        if (m_trail->IsFinished())
            return kFinished;
    }
    m_position = m_start + (m_target - m_start) * m_progress;
    return kRunning;
}

void GfxFlyWave::Draw(Opal::Graphics* graphics)
{
    if (!graphics)
        return;
    // Fades in over the first fifth and out over the last: progress 0.1 and 0.9 both give 0.5. At
    // progress 1 the picture is invisible, which leaves just the trail after arrival.
    float fade = 1.0f;
    if (m_progress < 0.2f)
        fade = m_progress / 0.2f;
    else if (m_progress > 0.8f)
        fade = 1.0f - (m_progress - 0.8f) / 0.2f;
    {
        // The inner block ends this saved state before the trail is drawn, so the picture's fade
        // does not carry over to the trail.
        const GfxDrawState saved(*graphics);
        graphics->SetColorizeImages(true);
        graphics->SetColor(Opal::Color(1.0f, 1.0f, 1.0f, fade));
        if (Opal::Image* image = m_image.Get())
            graphics->DrawImage(image, m_position.x, m_position.y, true);
    }
    if (m_trail)
        DrawFlightTrail(*graphics, *m_trail, m_trailImage.Get(), kTrailColour);
}

// --- GfxFlyButterfly ------------------------------------------------------------------

GfxFlyButterfly::GfxFlyButterfly(int kind, Opal::Vector2 start, Opal::Vector2 target, GfxFunction onArrival,
                                 float rendererTime)
    : m_kind(kind), m_rendererTime(rendererTime), m_start(start), m_target(target), m_onArrival(std::move(onArrival))
{
    duration = FlightDuration(GfxRandSign());
}

GfxFlyButterfly::~GfxFlyButterfly()
{
    // The renderer is released before the callback runs.
    m_renderer.reset();
    if (GfxFunction f = std::exchange(m_onArrival, nullptr))
        f();
}

bool GfxFlyButterfly::Start(GfxLayer* layer)
{
    if (!GfxLimits::IsTime(duration))
        return false;
    duration = GfxLimits::Seconds(duration);
    m_renderer = std::make_unique<MatchBrickRendererButterfly>(nullptr, layer ? &layer->GetBoardImages() : nullptr);
    m_renderer->SetKind(m_kind);
    m_renderer->SetTime(m_rendererTime);
    m_renderer->wings.requestedMode = ButterflyMode::Flying;

    const Opal::Vector2 d = m_target - m_start;
    // A perpendicular to the chord, 15 % of its length, on a random side. For a chord of (100, 0)
    // the curve passes near (50, 15) or (50, -15) from the start, before the small random turn.
    const Opal::Vector2 side = Opal::Vector2(-0.15f * d.y, 0.15f * d.x) * GfxRandSign();
    const Opal::Vector2 c = m_start + d * 0.5f + side.Rotated(GfxRandSign() * GfxRandFloat(0.2f));
    m_x.Reset();
    m_y.Reset();
    // Both splines share these knots in rising u: the first tenth of the flight goes straight up,
    // and the side point is reached at 0.6.
    for (const auto& [u, x, y] : {std::tuple{0.0f, m_start.x, m_start.y},
                                  {0.1f, m_start.x, m_start.y - kButterflyRise},
                                  {0.6f, c.x, c.y},
                                  {1.0f, m_target.x, m_target.y}}) {
        m_x.AddPoint(u, x);
        m_y.AddPoint(u, y);
    }
    m_x.Prepare();
    m_y.Prepare();
    // Set after both splines are prepared, so PathAt does not evaluate them earlier.
    m_started = true;
    // A negative clock is the wait: Update simply counts up, the flight begins at 0, and
    // GetFlightTime includes the wait.
    m_elapsed = -kButterflyWait;
    if (layer)
        layer->AddGfx(std::make_unique<GfxPyroSystem>("brick_explode", m_start.x, m_start.y));
    return true;
}

Opal::Vector2 GfxFlyButterfly::PathAt(float u)
{
    if (!m_started)
        return m_start;
    return {m_x.Evaluate(u), m_y.Evaluate(u)};
}

int GfxFlyButterfly::Update(float dt)
{
    // The renderer also runs during the wait, so the wings already beat on the spot.
    if (m_renderer)
        m_renderer->Update(dt);
    m_elapsed += dt;
    return duration <= m_elapsed ? kFinished : kRunning;
}

void GfxFlyButterfly::Draw(Opal::Graphics* graphics)
{
    if (!graphics || !m_renderer)
        return;
    const GfxDrawState saved(*graphics);
    graphics->SetColorizeImages(true);
    // During the wait the butterfly stands unturned at the start; returning here also keeps
    // negative progress out of the splines.
    if (m_elapsed <= 0.0f) {
        Opal::Transform t;
        t.ScaleUniform(startScale);
        graphics->SetColor(Opal::Color(1.0f, 1.0f, 1.0f, saved.SavedAlpha()));
        m_renderer->Draw(*graphics, t, m_start.x, m_start.y);
        return;
    }
    const float u = std::min(m_elapsed / duration, 1.0f);
    // The sine adds up to 0.3 halfway, so with both scales at 1 the butterfly swells to 1.3 and
    // shrinks back.
    const float scale = Tween::Quart::In(m_elapsed, startScale, endScale, duration) + 0.3f * FastSin(kPi * u);
    const float fade = FadeOut(m_elapsed, duration, 0.95f);
    const Opal::Vector2 position = PathAt(u);
    // The body's up axis along the flight.
    const float angle = FastAtan2(-m_x.Derivative(u), -m_y.Derivative(u));
    Opal::Transform t;
    t.ScaleUniform(scale);
    t.RotateRadFast(angle);
    graphics->SetColor(Opal::Color(1.0f, 1.0f, 1.0f, saved.SavedAlpha() * fade));
    m_renderer->Draw(*graphics, t, position.x, position.y);
}
