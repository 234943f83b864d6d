#pragma once

// A glowing ribbon of fluid sent along a randomly bent curve: after its
// initial delay the head runs from the start to the target (D seconds, D =
// the straight distance / 1500 / speed), a bright dot marking it; the
// callback fires in the update after the head arrived; then the tail
// follows in D seconds and the ribbon vanishes. The ribbon is one 8 x 3
// mesh grid laid along the curve every frame, fading to nothing at both
// ends. Deleted before its head arrives, it never calls back.

#include <memory>

#include "engine/math/Vector.h"
#include "game/effects/GfxFactory.h"
#include "game/effects/MeshGridSurface.h"
#include "sources/opal/Animation/curves/BezierCurve.h"
#include "sources/opal/Animation/tweener/ValueTweener.h"

class GfxFluids : public GfxBase {
public:
    static constexpr int kColumns = 8;
    static constexpr int kRows = 3;
    // Pixels per second at speed 1.
    static constexpr float kPixelsPerSecond = 1500.0f;

    // The bend point lies beside the chord's middle by a random part (-1..1)
    // of half the chord.
    GfxFluids(Opal::Vector2 from, Opal::Vector2 to, GfxFunction onArrival);

    bool Start(GfxLayer* layer) override;
    int Update(float dt) override;
    void Draw(Opal::Graphics* graphics) override;

    // Settings a creator may change before handing the effect over. A speed
    // that is no positive number runs head and tail at once.
    float initialDelay = 0.0f;
    float speed = 1.0f;

    float GetHead() const { return m_head; }
    float GetTail() const { return m_tail; }
    Opal::Vector2 GetHeadPoint() const { return m_headPoint; }
    Opal::Vector2 GetBendPoint() const { return m_bend; }
    float GetRunTime() const { return m_runTime; }
    const MeshGridSurface* GetStrip() const { return m_strip.get(); }

private:
    void UpdateStrip(float tail, float head);
    Opal::Vector2 At(float t) const;

    GfxFunction m_callback;
    Opal::Vector2 m_bend;
    BezierCurve m_curve;
    std::unique_ptr<MeshGridSurface> m_strip;
    float m_tail = 0.0f;
    float m_head = 0.0f;
    float m_runTime = 0.0f;
    ValueTweener m_tweener;
    Opal::Vector2 m_headPoint;
    GfxImage m_ribbon;
    GfxImage m_dot;
};
