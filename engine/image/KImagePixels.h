#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/image/KImageBuffer.h"

// Largest pixel array any decoder or pixel operation makes by default (1 GiB
// of pixels): image headers are outside data, and their sizes are not trusted
// beyond this.
constexpr uint64_t kMaxImagePixels = uint64_t(1) << 28;

// The limit in force (kMaxImagePixels unless set lower, e.g. on a small device
// or where many decodes run at once); values above kMaxImagePixels are capped.
uint64_t imagePixelLimit();
void setImagePixelLimit(uint64_t pixels);

// Allocates width × height uninitialised pixels into `pixels`. Sizes of 0 or
// less fail silently; a size above the limit or an allocation that fails is
// logged as "<who>: ..." and fails. On failure `pixels` is empty.
bool allocateImagePixels(KPixelArray& pixels, int64_t width, int64_t height, const char* who);

// Some pixel's alpha is below 255.
bool anyPixelTransparent(const uint32_t* pixels, std::size_t count);

// Packs channels into the buffer's pixel layout.
constexpr uint32_t packPixel(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return r | (g << 8) | (b << 16) | (a << 24);
}

// 5-5-5 value (bit 15 ignored): each channel shifted left by 3, opaque.
constexpr uint32_t pixelFrom555(uint32_t v)
{
    return packPixel(((v >> 10) & 31) << 3, ((v >> 5) & 31) << 3, (v & 31) << 3, 255);
}

// Little- and big-endian readers; the caller has checked the bounds.
inline uint32_t readLE16(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}
inline uint32_t readLE32(const unsigned char* p)
{
    return readLE16(p) | (readLE16(p + 2) << 16);
}
inline uint32_t readBE16(const unsigned char* p)
{
    return (uint32_t(p[0]) << 8) | uint32_t(p[1]);
}
inline uint32_t readBE32(const unsigned char* p)
{
    return (readBE16(p) << 16) | readBE16(p + 2);
}
inline void writeLE16(unsigned char* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void writeLE32(unsigned char* p, uint32_t v)
{
    writeLE16(p, v & 0xFFFF);
    writeLE16(p + 2, v >> 16);
}
