#pragma once

// The easing curves as plain functions: each takes (t, begin, end, duration)
// and returns the value at time t, t and duration in one unit. Arithmetic is
// in floats; powers, roots and trigonometry are taken in double precision and
// rounded back, so stored animations replay the same values.
//
// Unless a curve says otherwise it first returns `end` when the span or the
// duration is below a hundredth (the guard): tiny movements jump to the end
// and no curve ever divides by a zero duration. `None` interpolates linearly
// without tolerance; `Step` has no guard.
//
// Sine and Elastic take their trigonometry from a policy: ExactTrig for the
// mutators and key frames, FastTrig (a cheap parabola fit) for the float
// tweener and the board effects.

#include <cmath>

namespace OpalTweener::Curves {

struct ExactTrig {
    static float Sin(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }
    static float Cos(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }
};

struct FastTrig {
    static float Sin(float a)
    {
        while (a < -3.1415927f)
            a += 6.2831855f;
        while (a > 3.1415927f)
            a -= 6.2831855f;
        const float y = 1.2732395f * a - 0.40528473f * a * std::fabs(a);
        return y + 0.225f * (y * std::fabs(y) - y);
    }
    static float Cos(float a) { return Sin(a + 1.5707964f); }
};

inline float Pow(float a, float p)
{
    return static_cast<float>(std::pow(static_cast<double>(a), static_cast<double>(p)));
}

// Below zero only outside 0..duration; clamped so such a time gives a number.
inline float Sqrt(float a)
{
    return a > 0.0f ? static_cast<float>(std::sqrt(static_cast<double>(a))) : 0.0f;
}

inline bool Tiny(float begin, float end, float duration)
{
    return std::fabs(end - begin) < 0.01f || std::fabs(duration) < 0.01f;
}

// The plain interpolation every family offers as its first curve.
inline float None(float t, float b, float e, float d)
{
    const float c = e - b;
    if (c == 0.0f || d == 0.0f)
        return e;
    return b + c * t / d;
}

inline float Step(float t, float b, float e, float d)
{
    return t >= d ? e : b;
}

struct Linear {
    static float In(float t, float b, float e, float d) { return Tiny(b, e, d) ? e : b + (e - b) * (t / d); }
    static float Out(float t, float b, float e, float d) { return In(t, b, e, d); }
    static float InOut(float t, float b, float e, float d) { return In(t, b, e, d); }
};

// x^n families. Quad's halves are written with the same shape as the others'.
template <int N>
struct Power {
    static float In(float t, float b, float e, float d)
    {
        if (Tiny(b, e, d))
            return e;
        return b + (e - b) * Pow(t / d, N);
    }
    static float Out(float t, float b, float e, float d)
    {
        if (Tiny(b, e, d))
            return e;
        const float c = e - b;
        const float x = t / d;
        if constexpr (N == 2)
            return b - c * x * (x - 2.0f);
        else if constexpr (N % 2 == 1)
            return b + c * (Pow(x - 1.0f, N) + 1.0f);
        else
            return b - c * (Pow(x - 1.0f, N) - 1.0f);
    }
    static float InOut(float t, float b, float e, float d)
    {
        if (Tiny(b, e, d))
            return e;
        const float half = (e - b) / 2.0f;
        const float u = t / (d / 2.0f);
        if (u < 1.0f)
            return b + half * Pow(u, N);
        if constexpr (N == 2)
            return b - half * ((u - 1.0f) * (u - 3.0f) - 1.0f);
        else if constexpr (N % 2 == 1)
            return b + half * (Pow(u - 2.0f, N) + 2.0f);
        else
            return b - half * (Pow(u - 2.0f, N) - 2.0f);
    }
};
using Quad = Power<2>;
using Cubic = Power<3>;
using Quart = Power<4>;
using Quint = Power<5>;

template <class Trig>
struct Sine {
    static float In(float t, float b, float e, float d)
    {
        if (Tiny(b, e, d))
            return e;
        const float c = e - b;
        return b + c - c * Trig::Cos(t / d * 1.5707964f);
    }
    static float Out(float t, float b, float e, float d)
    {
        if (Tiny(b, e, d))
            return e;
        return b + (e - b) * Trig::Sin(t / d * 1.5707964f);
    }
    static float InOut(float t, float b, float e, float d)
    {
        if (Tiny(b, e, d))
            return e;
        return b - (e - b) / 2.0f * (Trig::Cos(t / d * 3.1415927f) - 1.0f);
    }
};

struct Circ {
    static float In(float t, float b, float e, float d)
    {
        if (Tiny(b, e, d))
            return e;
        const float x = t / d;
        return b - (e - b) * (Sqrt(1.0f - x * x) - 1.0f);
    }
    static float Out(float t, float b, float e, float d)
    {
        if (Tiny(b, e, d))
            return e;
        const float w = t / d - 1.0f;
        return b + (e - b) * Sqrt(1.0f - w * w);
    }
    static float InOut(float t, float b, float e, float d)
    {
        if (Tiny(b, e, d))
            return e;
        const float half = (e - b) / 2.0f;
        const float u = t / (d / 2.0f);
        if (u < 1.0f)
            return b - half * (Sqrt(1.0f - u * u) - 1.0f);
        const float w = u - 2.0f;
        return b + half * (Sqrt(1.0f - w * w) + 1.0f);
    }
};

struct Back {
    static float In(float t, float b, float e, float d)
    {
        if (Tiny(b, e, d))
            return e;
        const float x = t / d;
        return b + (e - b) * x * x * (2.70158f * x - 1.70158f);
    }
    static float Out(float t, float b, float e, float d)
    {
        if (Tiny(b, e, d))
            return e;
        const float w = t / d - 1.0f;
        return b + (e - b) * (w * w * (2.70158f * w + 1.70158f) + 1.0f);
    }
    static float InOut(float t, float b, float e, float d)
    {
        if (Tiny(b, e, d))
            return e;
        const float half = (e - b) / 2.0f;
        const float u = t / (d / 2.0f);
        if (u < 1.0f)
            return b + half * u * u * (3.5949094f * u - 2.5949094f);
        const float w = u - 2.0f;
        return b + half * (w * w * (3.5949094f * w + 2.5949094f) + 2.0f);
    }
};

struct Expo {
    static float In(float t, float b, float e, float d)
    {
        if (Tiny(b, e, d))
            return e;
        if (std::fabs(t) < 0.01f)
            return b;
        return b + (e - b) * Pow(2.0f, 10.0f * (t / d - 1.0f));
    }
    static float Out(float t, float b, float e, float d)
    {
        if (Tiny(b, e, d) || std::fabs(t - d) < 0.01f)
            return e;
        return b + (e - b) * (1.0f - Pow(2.0f, -10.0f * (t / d)));
    }
    static float InOut(float t, float b, float e, float d)
    {
        if (Tiny(b, e, d))
            return e;
        if (std::fabs(t) < 0.01f)
            return b;
        if (std::fabs(t - d) < 0.01f)
            return e;
        const float half = (e - b) / 2.0f;
        const float u = t / (d / 2.0f);
        if (u < 1.0f)
            return b + half * Pow(2.0f, 10.0f * (u - 1.0f));
        return b + half * (2.0f - Pow(2.0f, -10.0f * (u - 1.0f)));
    }
};

// The amplitude is the change itself; the period is 0.3 of the duration
// (0.45 for the two-sided curve).
template <class Trig>
struct Elastic {
    static float In(float t, float b, float e, float d)
    {
        if (Tiny(b, e, d))
            return e;
        if (std::fabs(t) < 0.01f)
            return b;
        const float w = t / d - 1.0f;
        if (std::fabs(w) < 0.01f)
            return e;
        const float p = 0.3f * d;
        return b - (e - b) * Pow(2.0f, 10.0f * w) * Wave(w * d, p);
    }
    static float Out(float t, float b, float e, float d)
    {
        if (Tiny(b, e, d))
            return e;
        if (std::fabs(t) < 0.01f)
            return b;
        const float x = t / d;
        if (std::fabs(x - 1.0f) < 0.01f)
            return e;
        const float p = 0.3f * d;
        return e + (e - b) * Pow(2.0f, -10.0f * x) * Wave(x * d, p);
    }
    static float InOut(float t, float b, float e, float d)
    {
        if (Tiny(b, e, d))
            return e;
        if (std::fabs(t) < 0.01f)
            return b;
        const float u = t / (d / 2.0f);
        if (std::fabs(u - 2.0f) < 0.01f)
            return e;
        const float half = (e - b) / 2.0f;
        const float p = 0.45000002f * d;
        const float w = u - 1.0f;
        if (u < 1.0f)
            return b - half * Pow(2.0f, 10.0f * w) * Wave(w * d, p);
        return e + half * Pow(2.0f, -10.0f * w) * Wave(w * d, p);
    }

private:
    static float Wave(float time, float period) { return Trig::Sin((time - period / 4.0f) * 6.2831855f / period); }
};

struct Bounce {
    static float Out(float t, float b, float e, float d)
    {
        if (Tiny(b, e, d))
            return e;
        const float y = t / d;
        float f;
        if (y < 0.36363637f) {
            f = 7.5625f * y * y;
        } else if (y < 0.72727275f) {
            const float k = y - 0.54545456f;
            f = 7.5625f * k * k + 0.75f;
        } else if (static_cast<double>(y) < 0.9090909090909091) {
            const float k = y - 0.8181818f;
            f = 7.5625f * k * k + 0.9375f;
        } else {
            const float k = y - 0.95454544f;
            f = 7.5625f * k * k + 0.984375f;
        }
        return b + (e - b) * f;
    }
    static float In(float t, float b, float e, float d)
    {
        if (Tiny(b, e, d))
            return e;
        const float c = e - b;
        return b + c - Out(d - t, 0.0f, c, d);
    }
    static float InOut(float t, float b, float e, float d)
    {
        if (Tiny(b, e, d))
            return e;
        const float c = e - b;
        if (t < d / 2.0f)
            return b + 0.5f * In(2.0f * t, 0.0f, c, d);
        return b + 0.5f * Out(2.0f * t - d, 0.0f, c, d) + 0.5f * c;
    }
};

}  // namespace OpalTweener::Curves
