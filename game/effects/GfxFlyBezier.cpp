/*
 * Moves pictures along quadratic curves to a fixed or moving target and draws them, some with a
 * trail or particles. StartFrame picks the control point once; Move then advances the clock,
 * rereads the target and places the item, and the Draw methods turn the same clock into scale,
 * turn and fade. A clock below 0 is a wait before the flight. The arrival callback runs at most
 * once, from an Update on arrival or from the base destructor, unless a derived destructor has
 * cleared it first. Kinds with a trail make it in Start, so their Update may run only after a
 * Start that returned true.
 */
#include "game/effects/GfxFlyBezier.h"

#include <algorithm>
#include <utility>

#include "engine/math/FastMath.h"
#include "engine/math/Transform.h"
#include "game/effects/GfxDrawState.h"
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
// Seconds. A flight's clock starts at up to this much below 0, so items launched together do not
// leave in step.
constexpr float kMaxWait = 0.15f;
// A share of the flight time, not seconds: a flight of 1.2 s fades in over 0.24 s.
constexpr float kFadeIn = 0.2f;
constexpr float kTrailWidth = 6.0f;
constexpr float kTrailSegment = 200.0f;
constexpr float kTrailJitter = 5.0f;

// 1 ± rand(0.2) with the item's sign: 0.8 to 1.2 s.
float FlightDuration(float sign)
{
    return 1.0f + sign * GfxRandFloat(0.2f);
}

Opal::RectF CelRect(Opal::Image& image, int cel)
{
    const Opal::RectD r = image.GetCelRect(cel);
    return {float(r.x), float(r.y), float(r.width), float(r.height)};
}

}  // namespace

const Opal::Color kFlightTrailColour(1.0f, 1.0f, 0.6f, 0.35f);

// The trail calls the source later, whenever it needs a point, so whatever the source captures
// must live as long as the trail.
std::unique_ptr<TrailStrip> MakeFlightTrail(int maxPoints, float emitInterval, float randomSpread, float fadeDelay,
                                            float fadeTime, TrailStrip::Source source)
{
    auto trail = std::make_unique<TrailStrip>();
    trail->maxPoints = maxPoints;
    trail->width = kTrailWidth;
    trail->segmentLength = kTrailSegment;
    trail->emitInterval = emitInterval;
    trail->randomSpread = randomSpread;
    trail->fadeDelay = fadeDelay;
    trail->fadeTime = fadeTime;
    trail->SetSource(std::move(source));
    return trail;
}

void DrawFlightTrail(Opal::Graphics& g, TrailStrip& trail, Opal::Image* image, const Opal::Color& colour)
{
    const GfxDrawState saved(g);
    Opal::Color c = colour;
    // The trail fades along with whatever is drawn around it: an alpha of 0.35 under a saved alpha
    // of 0.5 gives 0.175.
    c.a *= saved.SavedAlpha();
    g.SetColor(c);
    g.SetColorizeImages(true);
    trail.Draw(g, image);
}

// --- GfxFlyItem2 ----------------------------------------------------------------------

GfxFlyItem2::GfxFlyItem2(GfxImage image, Opal::Vector2 start, Opal::Vector2 target, GfxFunction onArrival)
    : m_onArrival(std::move(onArrival)),
      m_start(start),
      m_position(start),
      m_target(target),
      m_elapsed(-GfxRandFloat(kMaxWait)),
      m_image(std::move(image))
{
    // The sign is drawn first; the wait above does not depend on it.
    m_sign = GfxRandSign();
    // One sign sets both the side of the swing and the pace: +1 flies for 1 to 1.2 s, -1 for 0.8
    // to 1 s.
    duration = FlightDuration(m_sign);
}

GfxFlyItem2::GfxFlyItem2(GfxImage image, Opal::Vector2 start, OpalAnimation::DisplayObject* target,
                         GfxFunction onArrival)
    : GfxFlyItem2(std::move(image), start, start, std::move(onArrival))
{
    if (target) {
        // Held weakly: if the object goes during the flight, the item flies on to the last
        // position read from it.
        m_targetObject = target->GetWeakRef();
        m_hasTargetObject = true;
    }
}

GfxFlyItem2::~GfxFlyItem2()
{
    // Runs after the destructors of derived kinds, so a kind that clears m_onArrival in its own
    // destructor keeps this call from doing anything.
    CallArrival();
}

void GfxFlyItem2::CallArrival()
{
    // Taken out of the member before the call, so a later call, such as the destructor's after an
    // arrival, finds nothing to run.
    if (GfxFunction f = std::exchange(m_onArrival, nullptr))
        f();
}

float GfxFlyItem2::GetFlightTime() const
{
    // The wait counts too: a clock at -0.1 and a duration of 1.1 give 1.2 s.
    return std::max(duration - m_elapsed, 0.0f);
}

bool GfxFlyItem2::StartFrame()
{
    // A flight time from data that is no positive number flies nothing.
    if (!GfxLimits::IsTime(duration))
        return false;
    duration = GfxLimits::Seconds(duration);
    if (m_hasTargetObject)
        if (auto target = m_targetObject.lock())
            m_target = target->GetPosition(true) + targetOffset;
    // The control point lies 280 to 330 pixels behind the start, seen from the target, and is then
    // turned by up to 1.5 radians to the item's side, so the item backs off before it sweeps in.
    // Unturned, from (0, 0) to (300, 0) with the control at (-280, 0), it is at x = -86 after a
    // quarter of the flight.
    const Opal::Vector2 away = (m_start - m_target).Normalized() * (280.0f + 50.0f * GfxRandFloat(1.0f));
    m_control = m_start + away.Rotated(GfxRandFloat(1.5f) * m_sign);
    return m_image.Get() != nullptr;
}

bool GfxFlyItem2::Start(GfxLayer* layer)
{
    m_layer = layer;
    return StartFrame();
}

void GfxFlyItem2::Move(float dt)
{
    m_elapsed += dt;
    // Not floored: during the wait u is below 0 (nothing is drawn then).
    const float u = std::min(m_elapsed / duration, 1.0f);
    // Only the curve's end follows the target; start and control point stay, so the path bends
    // smoothly towards an object that moves.
    if (m_hasTargetObject)
        if (auto target = m_targetObject.lock())
            m_target = target->GetPosition(true) + targetOffset;
    m_position = {QuadraticBezier(m_start.x, m_control.x, m_target.x, u),
                  QuadraticBezier(m_start.y, m_control.y, m_target.y, u)};
}

int GfxFlyItem2::Update(float dt)
{
    Move(dt);
    // Arrival is not announced here: the callback runs when the finished effect is deleted.
    return HasArrived() ? kFinished : kRunning;
}

int GfxFlyItem2::GetCel(float u) const
{
    const int n = m_image ? m_image->GetCelCount() : 0;
    if (n <= 1)
        return 0;
    // Plays the cels twice per flight: with 8 cels, u = 0.25 shows cel 4 and u = 0.5 is back at
    // cel 0. The remainder also keeps u = 1 in range.
    return int(float(n) * u * 2.0f) % n;
}

float GfxFlyItem2::Fade(float fadeIn, float fadeOut) const
{
    const float in = fadeIn * duration;
    const float out = (1.0f - fadeOut) * duration;
    if (fadeIn > 0.0f && m_elapsed < in)
        return 1.0f - (in - m_elapsed) / in;
    if (fadeOut > 0.0f && m_elapsed > out)
        return 1.0f - (m_elapsed - out) / (fadeOut * duration);
    return 1.0f;
}

void GfxFlyItem2::DrawItem(Opal::Graphics& g, float scale, float rotation, int cel, float fadeIn, float fadeOut) const
{
    Opal::Image* image = m_image.Get();
    if (!image)
        return;
    const float u = m_elapsed / duration;
    const float fade = Fade(fadeIn, fadeOut);
    const GfxDrawState saved(g);
    Opal::Transform t;
    t.ScaleUniform(scale);
    if (rotation != 0.0f)
        t.RotateRadFast(rotation);
    g.SetColorizeImages(true);
    const Opal::RectF source = CelRect(*image, cel);
    if (shadow) {
        // The shadow is furthest away and darkest in mid-flight and merges with the item at both
        // ends, as if the item rose and landed. It is drawn first to lie beneath.
        const float s = FastSin(kPi * u);
        g.SetColor(Opal::Color(0.0f, 0.0f, 0.0f, s * saved.SavedAlpha() * fade * 0.15f));
        g.DrawImageTransformedRect(image, t, source, m_position.x + 15.0f * s, m_position.y + 30.0f * s, true);
    }
    g.SetColor(Opal::Color(1.0f, 1.0f, 1.0f, saved.SavedAlpha() * fade));
    g.DrawImageTransformedRect(image, t, source, m_position.x, m_position.y, true);
}

void GfxFlyItem2::Draw(Opal::Graphics* graphics)
{
    if (!graphics || !IsFlying())
        return;
    const float u = m_elapsed / duration;
    // The quartic ease keeps the size change for the end: half-way through the flight only a
    // sixteenth of it is done.
    const float scale = Tween::Quart::In(m_elapsed, startScale, endScale, duration);
    // The turn swings out to 2 radians in mid-flight and is back at 0 on arrival, so the picture
    // lands upright.
    DrawItem(*graphics, scale, 2.0f * FastSin(kPi * u) * m_sign, GetCel(u), kFadeIn, 0.03f);
}

// --- GfxFlyCoin -----------------------------------------------------------------------

GfxFlyCoin::GfxFlyCoin(GfxImage image, Opal::Vector2 start, Opal::Vector2 target, GfxFunction onArrival)
    : GfxFlyItem2(std::move(image), start, target, std::move(onArrival))
{}

GfxFlyCoin::GfxFlyCoin(GfxImage image, Opal::Vector2 start, OpalAnimation::DisplayObject* target, GfxFunction onArrival)
    : GfxFlyItem2(std::move(image), start, target, std::move(onArrival))
{}

GfxFlyCoin::~GfxFlyCoin()
{
    // Cleared before the base destructor runs, which would otherwise report an arrival for a coin
    // deleted on its way.
    m_onArrival = nullptr;
    // Cleared early, its particles must not go on at the point it left.
    m_particle.Stop(false);
}

bool GfxFlyCoin::Start(GfxLayer* layer)
{
    m_layer = layer;
    const bool flying = StartFrame();
    if (!flying)
        return false;
    // The source captures this and reads the position at the moment a point is emitted. The coin
    // owns the trail, so the pointer stays valid as long as the coin is not moved in memory.
    m_trail = MakeFlightTrail(15, 1.0f / 30.0f, 350.0f, 0.14f, 0.05f, [this] {
        return m_position + Opal::Vector2(GfxRandFloat(kTrailJitter), GfxRandFloat(kTrailJitter));
    });
    // Switched on once the coin starts moving.
    m_trail->StopEmitting(false);
    if (layer) {
        m_trailImage = layer->GetImage("GFX_TRAIL");
        m_particle = layer->KeepPyro("coin_fly", m_position.x, m_position.y);
    }
    return true;
}

int GfxFlyCoin::Update(float dt)
{
    Move(dt);
    // Follows Move, so that trail and particles take this update's position.
    m_trail->Update(dt);
    m_particle.SetPosition(m_position.x, m_position.y);
    if (HasArrived()) {
        // The coin stays alive after arrival until its trail has faded, so this block would
        // otherwise repeat on each later update.
        if (!m_arrived) {
            m_arrived = true;
            m_trail->StopEmitting(false);
            CallArrival();
            m_particle.Stop(false);
            AddFollowUp(std::make_unique<GfxPyroSystem>("coin_flash", m_position.x, m_position.y));
        }
        return m_trail->IsFinished() ? kFinished : kRunning;
    }
    if (m_elapsed > 0.0f)
        m_trail->StartEmitting(false);
    return kRunning;
}

int GfxFlyCoin::GetCel(float u) const
{
    const int n = m_image ? m_image->GetCelCount() : 0;
    if (n <= 1)
        return 0;
    // Four runs through the cels per flight, twice the base's rate: with 8 cels, u = 0.125 already
    // shows cel 4.
    return int(float(n) * u * 4.0f) % n;
}

void GfxFlyCoin::DrawTrail(Opal::Graphics& g) const
{
    if (m_trail)
        DrawFlightTrail(g, *m_trail, m_trailImage.Get());
}

void GfxFlyCoin::Draw(Opal::Graphics* graphics)
{
    if (!graphics)
        return;
    GfxFlyItem2::Draw(graphics);
    // Also after arrival, while it fades.
    DrawTrail(*graphics);
}

// --- GfxFlyBonusBrick -----------------------------------------------------------------

bool GfxFlyBonusBrick::Start(GfxLayer* layer)
{
    const bool flying = GfxFlyCoin::Start(layer);
    // Drops the random wait the base constructor set, so the icon leaves at once. The random
    // duration stays.
    m_elapsed = 0.0f;
    return flying;
}

void GfxFlyBonusBrick::Draw(Opal::Graphics* graphics)
{
    // Returns before the trail as well, so unlike a coin's, this trail is no longer drawn after
    // arrival.
    if (!graphics || !IsFlying())
        return;
    DrawItem(*graphics, Tween::Quart::In(m_elapsed, startScale, endScale, duration), 0.0f, 0, kFadeIn, 0.03f);
    DrawTrail(*graphics);
}

// --- GfxFlyBonusFluid -----------------------------------------------------------------

GfxFlyBonusFluid::GfxFlyBonusFluid(GfxImage image, Opal::Vector2 start, Opal::Vector2 target, GfxFunction onStart,
                                   GfxFunction onArrival)
    : GfxFlyItem2(std::move(image), start, target, std::move(onArrival)), m_onStart(std::move(onStart))
{
    // Replaces the random wait and duration from the base constructor: a dot leaves at once and
    // takes a fixed time.
    m_elapsed = 0.0f;
    duration = kFlightTime;
}

// Takes the arrival callback before the start callback, the reverse of the constructor above. Both
// have the same type, so the compiler does not notice a swap.
GfxFlyBonusFluid::GfxFlyBonusFluid(GfxImage image, Opal::Vector2 start, OpalAnimation::DisplayObject* target,
                                   GfxFunction onArrival, GfxFunction onStart)
    : GfxFlyItem2(std::move(image), start, target, std::move(onArrival)), m_onStart(std::move(onStart))
{
    m_elapsed = 0.0f;
    duration = kFlightTime;
}

GfxFlyBonusFluid::~GfxFlyBonusFluid()
{
    m_trail.reset();
    // A departure that never happened is dropped, but m_onArrival is left alone, so the base
    // destructor still reports the arrival.
    m_onStart = nullptr;
}

bool GfxFlyBonusFluid::Start(GfxLayer* layer)
{
    m_layer = layer;
    const bool flying = StartFrame();
    if (flying) {
        // Bows out sideways instead of swinging back.
        const Opal::Vector2 d = (m_start - m_target).Normalized() * (150.0f + 20.0f * GfxRandFloat(1.0f));
        // Replaces the control point from StartFrame with one 150 to 170 pixels beside the start.
        // From (0, 0) to (300, 0), a control at (0, 150) bows the path out by 75 pixels at most,
        // half-way through the flight.
        m_control = m_start + d.Perp() * m_sign;
        m_trail = MakeFlightTrail(10, 1.0f / 30.0f, 250.0f, 0.08f, 0.05f, [this] {
            return m_position + Opal::Vector2(GfxRandFloat(kTrailJitter), GfxRandFloat(kTrailJitter));
        });
        if (layer)
            m_trailImage = layer->GetImage("GFX_TRAIL");
    }
    // Its creator counts on the departure even when nothing flies.
    if (GfxFunction f = std::exchange(m_onStart, nullptr))
        f();
    return flying;
}

int GfxFlyBonusFluid::Update(float dt)
{
    Move(dt);
    m_trail->Update(dt);
    if (!HasArrived())
        return kRunning;
    // Reports the arrival once, while the effect lives on until the trail has faded.
    if (!m_arrived) {
        m_arrived = true;
        m_trail->StopEmitting(false);
        CallArrival();
    }
    return m_trail->IsFinished() ? kFinished : kRunning;
}

void GfxFlyBonusFluid::Draw(Opal::Graphics* graphics)
{
    if (!graphics)
        return;
    GfxFlyItem2::Draw(graphics);
    if (m_trail)
        DrawFlightTrail(*graphics, *m_trail, m_trailImage.Get());
}

// --- GfxFlyOneStar --------------------------------------------------------------------

GfxFlyOneStar::GfxFlyOneStar(GfxImage image, Opal::Vector2 start, Opal::Vector2 target, GfxFunction onArrival)
    : GfxFlyItem2(std::move(image), start, target, std::move(onArrival))
{
    startScale = 1.0f;
    endScale = 1.0f;
}

GfxFlyOneStar::~GfxFlyOneStar()
{
    // Ends the particles of a star deleted on its way; the base destructor then runs the arrival
    // callback.
    m_particle.Stop(false);
}

bool GfxFlyOneStar::Start(GfxLayer* layer)
{
    m_layer = layer;
    const bool flying = StartFrame();
    // The star sets off without the random wait, and its particles start at its window.
    m_elapsed = 0.0f;
    if (flying && layer)
        m_particle = layer->KeepPyro("completed_star_fly", m_position.x, m_position.y);
    return flying;
}

int GfxFlyOneStar::Update(float dt)
{
    Move(dt);
    m_particle.SetPosition(m_position.x, m_position.y);
    if (!HasArrived())
        return kRunning;
    // The arrival callback is left to the base destructor, so it runs when the layer deletes the
    // finished star.
    m_particle.Stop(false);
    return kFinished;
}

void GfxFlyOneStar::Draw(Opal::Graphics* graphics)
{
    if (!graphics || !IsFlying())
        return;
    const float u = m_elapsed / duration;
    const float scale = Tween::Sine::InOut(m_elapsed, startScale, endScale, duration);
    // No fade-in: the star leaves its window at full strength.
    DrawItem(*graphics, scale, 2.0f * FastSin(kPi * u) * m_sign, 0, 0.0f, 0.02f);
}
