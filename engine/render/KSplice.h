#pragma once

// One placed piece of a picture that is split over several textures.

#include <cstdint>

struct KSplice {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // source rectangle in picture pixels (x2, y2 exclusive)
    int32_t texture = 0;                   // texture index 0..31
    float tx = 0, ty = 0;                  // where (x1, y1) lies in that texture, in texels
};

static_assert(sizeof(KSplice) == 28, "a splice is seven 32-bit values");

constexpr int32_t K_MAX_SPLICES = 32;
constexpr int32_t K_MAX_PICTURE_TEXTURES = 32;
