#include "engine/math/FastMath.h"

namespace {

// The permutation of the improved gradient noise reference (indices are
// taken modulo 256, so one copy is enough).
constexpr unsigned char kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

float Grad(int h, float d)
{
    const float g = static_cast<float>((h & 7) + 1) * d;
    return (h & 8) ? -g : g;
}

float Falloff(float d)
{
    const float f = 1.0f - d * d;
    const float f2 = f * f;
    return f2 * f2;
}

}  // namespace

float Noise1D(float x)
{
    // Beyond 2^24 every float is a whole number, where the noise is 0; this
    // also keeps huge values and NaN away from the integer conversion.
    if (!(FastAbs(x) < 16777216.0f))
        return 0.0f;
    // Lattice point below x; a whole number x <= 0 takes the one below it.
    const int i0 = x > 0.0f ? static_cast<int>(x) : static_cast<int>(x) - 1;
    const float t = x - static_cast<float>(i0);
    const int h0 = kPermutation[i0 & 255];
    const int h1 = kPermutation[(i0 + 1) & 255];
    const float g0 = Falloff(t) * Grad(h0, t);
    const float g1 = Falloff(t - 1.0f) * Grad(h1, t - 1.0f);
    return 0.25f * (g0 + g1);
}
