/*
 * Samples curves and gradients by walking to the two neighbouring entries around a position and
 * blending them. Both walks expect entries in ascending order; nothing here sorts them. Evaluation
 * changes no state, so equal input gives equal output.
 */
#include "platform/particles/PyroCurve.h"

#include <cmath>

namespace PyroParticles {

float PyroCurve::Evaluate(float x) const
{
    const std::size_t n = keys.size();
    if (n == 0)
        return 0.0f;
    // Past these end checks there are at least two keys and x lies between the first and last.
    if (n == 1 || x <= keys.front().time)
        return keys.front().value;
    if (x >= keys.back().time)
        return keys.back().value;
    // Curves hold a handful of keys: a walk beats a search.
    std::size_t b = 1;
    while (b < n - 1 && keys[b].time < x)
        ++b;
    const PyroKey& ka = keys[b - 1];
    const PyroKey& kb = keys[b];
    const float span = kb.time - ka.time;
    float s = x - ka.time;
    // Two keys at the same time give a zero span; s is then 0 and the earlier value wins.
    if (span != 1.0f)
        s = span != 0.0f ? s / span : 0.0f;
    // With keys (0, 0) and (2, 10), x = 0.5 gives s = 0.25 and 2.5, or s = 0.15625 and 1.5625 when
    // smooth.
    if (smooth)
        s = s * s * (3.0f - 2.0f * s);
    return ka.value + (kb.value - ka.value) * s;
}

PyroCurve PyroCurve::Constant(float value)
{
    PyroCurve c;
    c.keys.push_back(PyroKey{0.0f, value, {}});
    return c;
}

PyroCurve PyroCurve::Linear(std::initializer_list<std::array<float, 2>> points, bool smooth)
{
    PyroCurve c;
    c.smooth = smooth;
    for (const auto& p : points)
        c.keys.push_back(PyroKey{p[0], p[1], {}});
    return c;
}

std::array<float, 4> PyroGradient::Evaluate(float x) const
{
    const std::size_t n = entries.size();
    if (n == 0)
        return {1.0f, 1.0f, 1.0f, 1.0f};
    const float first = entries.front().position;
    const float last = entries.back().position;
    if (repeat > 1.0f && last > first) {
        const float length = last - first;
        // Over positions 0 to 1 with repeat 3, x = 0.5 becomes 1.5 and wraps to 0.5.
        x = std::fmod(repeat * x, length);
        // fmod keeps the sign of its input, so a negative remainder moves up one length.
        if (x < 0.0f)
            x += length;
        x += first;
    }
    if (n == 1 || x <= first)
        return entries.front().color;
    if (x >= last)
        return entries.back().color;
    std::size_t b = 1;
    while (b < n - 1 && entries[b].position < x)
        ++b;
    const PyroGradientEntry& a = entries[b - 1];
    const PyroGradientEntry& c = entries[b];
    const float span = c.position - a.position;
    const float s = span > 0.0f ? (x - a.position) / span : 0.0f;
    std::array<float, 4> out;
    for (int i = 0; i < 4; ++i)
        out[i] = a.color[i] + (c.color[i] - a.color[i]) * s;
    return out;
}

}  // namespace PyroParticles
