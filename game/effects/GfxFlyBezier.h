#pragma once

// Items that fly on a quadratic Bézier curve from a start point into a
// target: the control point lies 280 to 330 px behind the start, turned up
// to 1.5 rad to one side, so the item first swings away and then sweeps in,
// growing (quartic ease from start to end scale), turning and fading in over
// its first fifth. Each waits up to 0.15 s and flies 0.8 to 1.2 s unless
// its creator sets otherwise before handing it to a layer.
// - GfxFlyItem2: the frame; its picture's cels run twice over the flight.
// - GfxFlyCoin: cels four times, a glowing trail switched on as it starts
//   moving, the "coin_fly" particles along and "coin_flash" on arrival; it
//   stays in the layer, drawing its fading trail, until the trail is gone.
// - GfxFlyBonusBrick: a coin without the wait, cel 0, no turn; neither it
//   nor its trail is drawn after arrival.
// - GfxFlyBonusFluid: a dot that bows out sideways (150 to 170 px) in 0.5 s
//   with a trail from the start; its start callback runs as the layer
//   starts it.
// - GfxFlyOneStar: the won star, no wait, size 1, eased in and out, with
//   "completed_star_fly" particles.
//
// Arrival callbacks run exactly once. The frame, the star and the bonus
// fluid promise theirs: deleted before arrival (a cleared layer, a failed
// start) they call it from the destructor. A coin, a bonus brick (and a
// wave, GfxFlyItems.h) deleted before arrival never call back.
//
// A target display object is followed: its global position plus the target
// offset is read on every update. It is watched, not owned: once it is gone
// the item flies on to where it last was. A flight time that is no positive
// number gives no flight (Start fails); a huge one is capped.

#include <memory>

#include "engine/math/Color.h"
#include "engine/math/Vector.h"
#include "game/effects/GfxFactory.h"
#include "game/effects/GfxParticleRef.h"
#include "game/effects/TrailStrip.h"

namespace OpalAnimation {
class DisplayObject;
}

class GfxFlyItem2 : public GfxBase {
public:
    GfxFlyItem2(GfxImage image, Opal::Vector2 start, Opal::Vector2 target, GfxFunction onArrival);
    GfxFlyItem2(GfxImage image, Opal::Vector2 start, OpalAnimation::DisplayObject* target, GfxFunction onArrival);
    // Calls the arrival callback when it has not run yet.
    ~GfxFlyItem2() override;

    bool Start(GfxLayer* layer) override;
    int Update(float dt) override;
    void Draw(Opal::Graphics* graphics) override;
    // The picture's cel at progress u (0..1): ⌊n·u·2⌋ mod n of n cels.
    virtual int GetCel(float u) const;

    // Settings a creator may change before the layer starts the item.
    float startScale = 0.5f;
    float endScale = 1.0f;
    bool shadow = false;
    float duration;
    Opal::Vector2 targetOffset;

    Opal::Vector2 GetPosition() const { return m_position; }
    Opal::Vector2 GetControlPoint() const { return m_control; }
    Opal::Vector2 GetTargetPoint() const { return m_target; }
    float GetElapsed() const { return m_elapsed; }
    float GetSign() const { return m_sign; }
    // Seconds from now until it arrives (its wait and its flight).
    float GetFlightTime() const;

protected:
    // The frame's Start steps; false without a picture or a flight time.
    bool StartFrame();
    // Advances the clock and moves along the curve to the target.
    void Move(float dt);
    bool HasArrived() const { return m_elapsed >= duration; }
    bool IsFlying() const { return m_elapsed >= 0.0f && m_elapsed <= duration; }
    // The picture at the current position, scaled and turned, faded in over
    // the first `fadeIn` and out over the last `fadeOut` part of the flight,
    // with its shadow when asked.
    void DrawItem(Opal::Graphics& g, float scale, float rotation, int cel, float fadeIn, float fadeOut) const;
    float Fade(float fadeIn, float fadeOut) const;
    void CallArrival();

    GfxFunction m_onArrival;
    Opal::Vector2 m_start;
    Opal::Vector2 m_control;
    Opal::Vector2 m_position;
    Opal::Vector2 m_target;
    // Watched, not owned.
    std::weak_ptr<OpalAnimation::DisplayObject> m_targetObject;
    bool m_hasTargetObject = false;
    float m_elapsed;
    float m_sign;
    GfxImage m_image;
    GfxLayer* m_layer = nullptr;
};

class GfxFlyCoin : public GfxFlyItem2 {
public:
    GfxFlyCoin(GfxImage image, Opal::Vector2 start, Opal::Vector2 target, GfxFunction onArrival);
    GfxFlyCoin(GfxImage image, Opal::Vector2 start, OpalAnimation::DisplayObject* target, GfxFunction onArrival);
    // Never calls back; stops its flight particles.
    ~GfxFlyCoin() override;

    bool Start(GfxLayer* layer) override;
    int Update(float dt) override;
    void Draw(Opal::Graphics* graphics) override;
    int GetCel(float u) const override;

    const TrailStrip* GetTrail() const { return m_trail.get(); }

protected:
    void DrawTrail(Opal::Graphics& g) const;

    std::unique_ptr<TrailStrip> m_trail;
    GfxParticleRef m_particle;
    GfxImage m_trailImage;
    bool m_arrived = false;
};

class GfxFlyBonusBrick : public GfxFlyCoin {
public:
    using GfxFlyCoin::GfxFlyCoin;

    bool Start(GfxLayer* layer) override;
    void Draw(Opal::Graphics* graphics) override;
};

class GfxFlyBonusFluid : public GfxFlyItem2 {
public:
    // Seconds a dot flies unless its creator sets otherwise.
    static constexpr float kFlightTime = 0.5f;

    GfxFlyBonusFluid(GfxImage image, Opal::Vector2 start, Opal::Vector2 target, GfxFunction onStart,
                     GfxFunction onArrival);
    GfxFlyBonusFluid(GfxImage image, Opal::Vector2 start, OpalAnimation::DisplayObject* target, GfxFunction onArrival,
                     GfxFunction onStart = {});
    // Drops the start callback unrun; the frame calls the arrival callback
    // when it has not run.
    ~GfxFlyBonusFluid() override;

    bool Start(GfxLayer* layer) override;
    int Update(float dt) override;
    void Draw(Opal::Graphics* graphics) override;

    const TrailStrip* GetTrail() const { return m_trail.get(); }

private:
    std::unique_ptr<TrailStrip> m_trail;
    GfxImage m_trailImage;
    GfxFunction m_onStart;
    bool m_arrived = false;
};

class GfxFlyOneStar : public GfxFlyItem2 {
public:
    GfxFlyOneStar(GfxImage image, Opal::Vector2 start, Opal::Vector2 target, GfxFunction onArrival);
    // Stops its particles; the frame calls the arrival callback when it has
    // not run.
    ~GfxFlyOneStar() override;

    bool Start(GfxLayer* layer) override;
    int Update(float dt) override;
    void Draw(Opal::Graphics* graphics) override;

private:
    GfxParticleRef m_particle;
};

// Makes a trail with the settings of a flight kind, following `source`.
std::unique_ptr<TrailStrip> MakeFlightTrail(int maxPoints, float emitInterval, float randomSpread, float fadeDelay,
                                            float fadeTime, TrailStrip::Source source);
// The colour of the flights' trails: pale yellow, 35 % opaque.
extern const Opal::Color kFlightTrailColour;
// Draws a flight's trail in a colour (times the graphics' alpha), colourised.
void DrawFlightTrail(Opal::Graphics& g, TrailStrip& trail, Opal::Image* image,
                     const Opal::Color& colour = kFlightTrailColour);
