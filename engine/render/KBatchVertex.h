#pragma once

// The interleaved 2D vertex read directly by the device (36 bytes; the field
// offsets are part of the format).
//
// Position convention for every producer: a screen point (x, y), y growing
// downward, is written as x' = x + KRenderSystem::pixelOffset,
// y' = -(y + KRenderSystem::pixelOffset), z = 0. u and v are normalised
// texture coordinates, colours are floats 0..1.
struct KBatchVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
};

static_assert(sizeof(KBatchVertex) == 36, "KBatchVertex is read by the device as 36 bytes");
