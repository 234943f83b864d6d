#pragma once

// A jagged, flickering bolt grown from one point to another: after its
// delay the tip travels to the target in `travel` seconds, the full bolt
// holds, and in its last 0.2 s it flashes out twice; it lives delay +
// travel + hold seconds. The bolt's shape is a LightningPath, a polyline
// that puts random kinks one segment length apart as it grows; each segment
// is drawn as one cel of the animation picture stretched along it, with the
// dot picture at its end. A travel that is no positive number gives no bolt.

#include <vector>

#include "engine/math/Vector.h"
#include "game/effects/GfxFactory.h"

class LightningPath {
public:
    // A segment length that is no positive number puts no kinks in.
    LightningPath(Opal::Vector2 start, float segmentLength, float jitter);

    // Grows the path to a new tip: the previous tip (from the third point
    // on) gives way, random kinks lead from the last point towards the tip
    // while it is more than two segments away, then the tip is appended. The
    // same tip twice changes nothing. At most GfxLimits::kMaxPathPoints
    // points.
    void AddPoint(Opal::Vector2 tip);
    // One stretched cel of `animation` per segment (cel (i + frame) mod the
    // cel count, so the animation runs along the bolt) and the dot's cel at
    // its end; nothing with fewer than two points or without `animation`.
    void Draw(Opal::Graphics* g, Opal::Image* animation, Opal::Image* dot, int frame) const;

    const std::vector<Opal::Vector2>& GetPoints() const { return m_points; }

private:
    std::vector<Opal::Vector2> m_points;
    float m_jitter;
    float m_segmentLength;
};

class GfxLightningLine : public GfxBase {
public:
    static constexpr float kSegmentLength = 60.0f;
    static constexpr float kJitter = 0.5f;
    static constexpr float kFadeOut = 0.2f;

    GfxLightningLine(Opal::Vector2 from, Opal::Vector2 to, float travel, float delay, float hold);

    bool Start(GfxLayer* layer) override;
    int Update(float dt) override;
    void Draw(Opal::Graphics* graphics) override;

    float GetAlpha() const { return m_alpha; }
    const LightningPath& GetPath() const { return m_path; }

private:
    Opal::Vector2 m_from;
    Opal::Vector2 m_to;
    float m_travel;
    float m_delay;
    float m_hold;
    float m_elapsed = 0.0f;
    float m_alpha = 0.0f;
    GfxImage m_animation;
    GfxImage m_dot;
    LightningPath m_path;
};
