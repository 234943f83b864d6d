/*
 * Turns a list of points into segments with headings, then derives arrow places from a running
 * clock. The constructor fixes the segments and makes neighbouring headings comparable, Update
 * only moves the clock, and GetArrows works out the places anew from that clock through ArrowAt,
 * so no arrow has a state of its own.
 */
#include "game/board/PathArrows.h"

#include <algorithm>
#include <cmath>

#include "engine/math/FastMath.h"

namespace {

constexpr float kPi = 3.1415925f;
constexpr float kTwoPi = 6.283185f;

// Cubic easing from `from` to `to` over `duration`.
float CubicEaseOut(float t, float from, float to, float duration)
{
    const float s = t / duration - 1.0f;
    return from + (to - from) * (s * s * s + 1.0f);
}

float CubicEaseIn(float t, float from, float to, float duration)
{
    const float s = t / duration;
    return from + (to - from) * s * s * s;
}

}  // namespace

PathArrows::PathArrows(const std::vector<Opal::Vector2>& points, bool closed) : m_closed(closed)
{
    if (points.size() < 2)
        return;
    for (size_t i = 0; i + 1 < points.size(); ++i)
        m_segments.push_back({points[i], points[i + 1]});
    if (closed)
        m_segments.push_back({points.back(), points.front()});
    for (Segment& s : m_segments) {
        const Opal::Vector2 d = s.end - s.start;
        s.angle = FastAtan2(d.y, d.x);
    }
    const size_t n = m_segments.size();
    for (size_t i = 0; i < n; ++i) {
        Segment& s = m_segments[i];
        if (i + 1 < n)
            s.next = m_segments[i + 1].angle;
        else
            s.next = closed ? m_segments.front().angle : s.angle;
        if (i > 0)
            s.previous = m_segments[i - 1].angle;
        else
            s.previous = closed ? m_segments.back().angle : s.angle;
    }
    // Brings neighbouring headings within half a turn, so that arrows turn the short way. With
    // angle 3.0 and next -3.0 the angle becomes -3.28, a turn of 0.28 instead of 6. Since the
    // angle itself may shift, previous must be compared after next. Neighbours already hold
    // copies, so the shift stays in this segment.
    for (Segment& s : m_segments) {
        if (s.next - s.angle > kPi)
            s.next -= kTwoPi;
        else if (s.angle - s.next > kPi)
            s.angle -= kTwoPi;
        if (s.previous - s.angle > kPi)
            s.previous -= kTwoPi;
        else if (s.previous - s.angle < -kPi)
            s.previous += kTwoPi;
    }
}

void PathArrows::Update(float dt)
{
    if (stopped)
        return;
    m_clock += dt;
    if (m_boost > 0.0f) {
        m_boost = std::max(m_boost - dt, 0.0f);
        m_clock += 50.0f * dt;
    }
}

PathArrows::Arrow PathArrows::ArrowAt(float position, float alpha) const
{
    const int count = int(m_segments.size());
    // The modulo wraps a position past the end back to the start and needs at least one segment.
    const int k = ((int(position) % count) + count) % count;
    const float u = position - std::floor(position);
    const Segment& s = m_segments[size_t(k)];
    // Each half of the segment blends towards its neighbour by at most half the difference, so
    // both sides of a joint meet at the middle heading: from 0 to a quarter turn, both give an
    // eighth at the joint.
    float direction = s.angle;
    if (u < 0.5f)
        direction = s.angle - (s.angle - s.previous) * CubicEaseOut(u, 0.5f, 0.0f, 0.5f);
    else
        direction = s.angle + (s.next - s.angle) * CubicEaseIn(u - 0.5f, 0.0f, 0.5f, 0.5f);
    return {s.start + (s.end - s.start) * u, direction + kPi / 2.0f, alpha};
}

std::vector<PathArrows::Arrow> PathArrows::GetArrows() const
{
    std::vector<Arrow> arrows;
    if (m_segments.empty())
        return arrows;
    const float count = float(m_segments.size());
    const float f = std::fmod(m_clock * 0.1f, 1.0f);
    if (m_closed) {
        for (float p = f; p < count; p += 1.0f)
            arrows.push_back(ArrowAt(p, 1.0f));
        for (float p = f + 0.5f; p < count; p += 1.0f)
            arrows.push_back(ArrowAt(p, 1.0f));
        return arrows;
    }
    for (float o = 0.5f; o < count - 1.0f; o += 0.5f)
        arrows.push_back(ArrowAt(f + o, 1.0f));
    // The arrow leaving the end fades out and, wrapped round, fades in at the
    // start; the last and the first segment fade their own arrows.
    arrows.push_back(ArrowAt(count - 0.5f + f, 2.0f * std::fabs(f - 0.5f)));
    // With three segments and f = 0.75 this arrow stands at 2.75 with alpha 0.5.
    arrows.push_back(ArrowAt(count - 1.0f + f, f >= 0.5f ? 1.0f - 2.0f * (f - 0.5f) : 1.0f));
    arrows.push_back(ArrowAt(f, f < 0.5f ? 1.0f - 2.0f * (0.5f - f) : 1.0f));
    return arrows;
}
