#pragma once

// Flights with paths of their own (the Bézier family is GfxFlyBezier.h):
// - GfxFlyItem: a picture that moves along each axis with a back-eased
//   in-out tween (0.8 to 1.2 s), squashed across and stretched along its
//   heading, wobbling; it follows a target display object (watched, not
//   owned; once gone the item flies on to where it last was) or flies to a
//   fixed point. Calls back on arrival and when deleted earlier.
// - GfxFlyWave: the town's marker, a straight line in a quarter second with
//   a trail, flown in steps of the trail's interval when a frame is longer;
//   calls back on arrival only.
// - GfxFlyButterfly: a butterfly that waits 0.2 s, rises 30 px and curves
//   through a point beside the chord to its target (two cubic splines),
//   beating its wings; calls back on arrival and when deleted earlier.
// Each arrival callback runs at most once. A flight time that is no
// positive number gives no flight (Start fails); a huge one is capped.

#include <memory>

#include "engine/math/Color.h"
#include "engine/math/Vector.h"
#include "game/effects/GfxFactory.h"
#include "game/effects/TrailStrip.h"
#include "sources/opal/Animation/curves/CubicSpline.h"

class MatchBrickRendererButterfly;

namespace OpalAnimation {
class DisplayObject;
}

class GfxFlyItem : public GfxBase {
public:
    GfxFlyItem(GfxImage image, Opal::Vector2 start, OpalAnimation::DisplayObject* target, GfxFunction onArrival);
    GfxFlyItem(GfxImage image, Opal::Vector2 start, Opal::Vector2 target, GfxFunction onArrival);
    // Calls the arrival callback when it has not run yet.
    ~GfxFlyItem() override;

    bool Start(GfxLayer* layer) override;
    int Update(float dt) override;
    void Draw(Opal::Graphics* graphics) override;

    // Settings a creator may change before the layer starts the item.
    float startScale = 1.0f;
    float endScale = 1.0f;
    bool shadow = false;
    float duration;

    Opal::Vector2 GetPosition() const { return m_position; }
    float GetFlightTime() const { return duration > m_elapsed ? duration - m_elapsed : 0.0f; }

private:
    GfxFunction m_onArrival;
    Opal::Vector2 m_position;
    Opal::Vector2 m_start;
    Opal::Vector2 m_target;
    std::weak_ptr<OpalAnimation::DisplayObject> m_targetObject;
    bool m_hasTargetObject = false;
    float m_elapsed = 0.0f;
    float m_sign;
    GfxImage m_image;
};

class GfxFlyWave : public GfxBase {
public:
    // Seconds between two points of the trail. A frame of two flight steps
    // or more is flown in steps of at least kFlightStep (at most
    // kMaxFlightSteps of them), each a point of the trail, so the trail has
    // its points at any frame rate.
    static constexpr float kTrailInterval = 1.0f / 60.0f;
    static constexpr float kFlightStep = 1.25f * kTrailInterval;
    static constexpr int kMaxFlightSteps = 12;
    // The tail reaches back over most of the flight and is as wide as the
    // picture's core: a frame of a slow renderer, a tenth of a second or
    // more, still finds it standing behind the wave.
    static constexpr int kTrailPoints = 12;
    static constexpr float kTrailFadeDelay = 0.1f;
    static constexpr float kTrailFadeTime = 0.1f;
    static constexpr float kTrailWidth = 14.0f;
    // The tail takes the orb's glow: pale cyan, 80 % opaque.
    static const Opal::Color kTrailColour;

    GfxFlyWave(GfxImage image, Opal::Vector2 start, Opal::Vector2 target, GfxFunction onArrival);
    // Never calls back.
    ~GfxFlyWave() override;

    bool Start(GfxLayer* layer) override;
    int Update(float dt) override;
    void Draw(Opal::Graphics* graphics) override;

    // Seconds of flight whatever the distance.
    float duration = 0.25f;

    Opal::Vector2 GetPosition() const { return m_position; }
    float GetProgress() const { return m_progress; }
    float GetFlightTime() const { return (1.0f - m_progress) * duration; }
    const TrailStrip* GetTrail() const { return m_trail.get(); }

private:
    // One step of the flight and of the trail.
    int Step(float dt);

    Opal::Vector2 m_start;
    Opal::Vector2 m_position;
    Opal::Vector2 m_target;
    float m_progress = 0.0f;
    GfxImage m_image;
    GfxImage m_trailImage;
    std::unique_ptr<TrailStrip> m_trail;
    bool m_arrived = false;
    GfxFunction m_onArrival;
};

class GfxFlyButterfly : public GfxBase {
public:
    // `kind` 10..18; `rendererTime` is where the wings' clock goes on from.
    GfxFlyButterfly(int kind, Opal::Vector2 start, Opal::Vector2 target, GfxFunction onArrival,
                    float rendererTime = 0.0f);
    // Calls the arrival callback when it has not run yet.
    ~GfxFlyButterfly() override;

    bool Start(GfxLayer* layer) override;
    int Update(float dt) override;
    void Draw(Opal::Graphics* graphics) override;

    float startScale = 1.0f;
    float endScale = 1.0f;
    float duration;

    float GetElapsed() const { return m_elapsed; }
    // Where the wings' clock starts.
    float GetStartClock() const { return m_rendererTime; }
    float GetFlightTime() const { return duration > m_elapsed ? duration - m_elapsed : 0.0f; }
    // The point on the path at progress u (0..1); the start before Start.
    Opal::Vector2 PathAt(float u);

private:
    int m_kind;
    float m_rendererTime;
    std::unique_ptr<MatchBrickRendererButterfly> m_renderer;
    Opal::Vector2 m_start;
    Opal::Vector2 m_target;
    GfxFunction m_onArrival;
    float m_elapsed = 0.0f;
    CubicSpline m_x;
    CubicSpline m_y;
    bool m_started = false;
};
