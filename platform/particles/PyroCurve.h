#pragma once

// The two value shapes of a particle file: a curve of keys, evaluated at a
// time or an age, and a colour gradient.
//
// Curve: the first key's value at or before the first key, the last key's
// value at or after the last, else between the neighbouring keys (ta, va) and
// (tb, vb): u = x - ta, divided by tb - ta unless that difference is exactly 1,
// and va + (vb - va) * s with s = u, or u * u * (3 - 2u) when smooth. An empty
// curve is 0.
//
// Gradient: the four components interpolated linearly between neighbouring
// positions, the first or last entry outside them; with repeat above 1 the
// position is first wrapped into the range (fmod of repeat * x by the range
// length, plus the first position). With random set the caller passes a
// random position instead of the particle's age.

#include <array>
#include <cstdint>
#include <vector>

namespace PyroParticles {

struct PyroKey {
    float time = 0.0f;
    float value = 0.0f;
    // The five further values of the key, in memory order (the file's third
    // and fourth are swapped). Kept for writing back; evaluation reads none.
    std::array<uint32_t, 5> extra{};
};

struct PyroCurve {
    std::vector<PyroKey> keys;
    bool smooth = false;

    float Evaluate(float x) const;
    bool IsConstant() const { return keys.size() <= 1; }
    // One key at time 0.
    static PyroCurve Constant(float value);
    // Keys (time, value) in order.
    static PyroCurve Linear(std::initializer_list<std::array<float, 2>> points, bool smooth = false);
};

struct PyroGradientEntry {
    float position = 0.0f;
    std::array<float, 4> color{};  // red, green, blue, alpha, 0..1
};

struct PyroGradient {
    std::vector<PyroGradientEntry> entries;
    float repeat = 1.0f;
    bool random = false;

    // Opaque white without entries.
    std::array<float, 4> Evaluate(float x) const;
};

}  // namespace PyroParticles
