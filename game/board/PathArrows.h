#pragma once

// The arrows that travel along one conveyor path through its cells' centres:
// one segment in ten seconds, 51 times as fast for 0.2 s after each Boost,
// turning smoothly at the joints and fading at the ends of an open path.
// This object keeps the path and the clock and says where each arrow is;
// the board's mark pass draws the arrow image at those places.
//
// A path needs two points to have a segment: with fewer it shows no arrows.

#include <vector>

#include "engine/math/Vector.h"

class PathArrows {
public:
    struct Segment {
        Opal::Vector2 start;
        Opal::Vector2 end;
        float angle = 0.0f;
        float next = 0.0f;
        float previous = 0.0f;
    };

    // Where and how one arrow is drawn: centre, rotation (radians) and alpha
    // factor.
    struct Arrow {
        Opal::Vector2 position;
        float rotation = 0.0f;
        float alpha = 1.0f;
    };

    PathArrows(const std::vector<Opal::Vector2>& points, bool closed);

    void Update(float dt);
    void Boost() { m_boost += 0.2f; }
    // While stopped the clock stands still (also during a boost).
    bool stopped = false;

    const std::vector<Segment>& GetSegments() const { return m_segments; }
    float GetClock() const { return m_clock; }
    bool IsClosed() const { return m_closed; }
    // The arrows of the current frame, in drawing order.
    std::vector<Arrow> GetArrows() const;
    // The arrow at a path position counted in segments from the start.
    Arrow ArrowAt(float position, float alpha) const;

private:
    std::vector<Segment> m_segments;
    float m_clock = 0.0f;
    float m_boost = 0.0f;
    bool m_closed;
};
