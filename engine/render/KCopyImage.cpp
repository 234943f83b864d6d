#include <cstring>

#include "engine/render/KGraphic.h"
#include "engine/system/KLog.h"

uint32_t nextPowerOfTwo(uint32_t n)
{
    if (n == 0)
        return 0;
    n -= 1;
    n |= n >> 1;
    n |= n >> 2;
    n |= n >> 4;
    n |= n >> 8;
    n |= n >> 16;
    return n + 1;
}

namespace {

bool bleeds(int32_t format)
{
    return format == K_COPY_BGRA_BLEED || format == K_COPY_RGBA_BLEED || format == K_COPY_ARGB4444_BLEED ||
           format == K_COPY_ARGB1555_BLEED;
}

// The colour of the first opaque neighbour, in the order below, above,
// above-left, above-right, below-left, below-right, left, right; the pixel
// keeps alpha 0. Neighbours are read from the source picture.
uint32_t bleed(const uint32_t* source, int32_t width, int32_t height, int32_t x, int32_t y, uint32_t pixel)
{
    static constexpr int offsets[8][2] = {{0, 1}, {0, -1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {-1, 0}, {1, 0}};
    for (const auto& o : offsets) {
        const int32_t nx = x + o[0];
        const int32_t ny = y + o[1];
        if (nx < 0 || ny < 0 || nx >= width || ny >= height)
            continue;
        const uint32_t neighbour = source[static_cast<size_t>(ny) * static_cast<size_t>(width) + nx];
        if ((neighbour >> 24) != 0)
            return neighbour & 0x00FFFFFFu;
    }
    return pixel;
}

uint32_t swapRedBlue(uint32_t p)
{
    return (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
}

}  // namespace

bool copyImage(const uint32_t* source, int32_t sourceWidth, int32_t sourceHeight, void* destination,
               int32_t destinationPitch, int32_t format, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t dx,
               int32_t dy)
{
    if (format < K_COPY_BGRA_BLEED || format > K_COPY_XRGB1555) {
        KLog::print("KGraphics: unsupported texture format %d for copyImage, ERROR", format);
        return false;
    }
    if (source == nullptr || destination == nullptr)
        return true;
    // Only rows and columns inside the source picture are read.
    if (x1 < 0) {
        dx -= x1;
        x1 = 0;
    }
    if (y1 < 0) {
        dy -= y1;
        y1 = 0;
    }
    if (x2 > sourceWidth)
        x2 = sourceWidth;
    if (y2 > sourceHeight)
        y2 = sourceHeight;
    const bool bleeding = bleeds(format);
    uint8_t* dest = static_cast<uint8_t*>(destination);
    for (int32_t y = y1; y < y2; ++y) {
        const uint32_t* row = source + static_cast<size_t>(y) * static_cast<size_t>(sourceWidth);
        uint8_t* out = dest + static_cast<size_t>(dy + y - y1) * static_cast<size_t>(destinationPitch);
        for (int32_t x = x1; x < x2; ++x) {
            uint32_t p = row[x];
            if (bleeding && (p >> 24) == 0)
                p = bleed(source, sourceWidth, sourceHeight, x, y, p);
            const uint32_t r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF, a = p >> 24;
            const int32_t column = dx + x - x1;
            if (format <= K_COPY_RGBA) {
                const uint32_t value = (format == K_COPY_BGRA_BLEED || format == K_COPY_BGRA) ? swapRedBlue(p) : p;
                std::memcpy(out + static_cast<size_t>(column) * 4, &value, 4);
            } else {
                uint16_t value = 0;
                switch (format) {
                case K_COPY_ARGB4444_BLEED:
                    value = static_cast<uint16_t>(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
                    break;
                case K_COPY_ARGB1555_BLEED:
                    value = static_cast<uint16_t>(((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
                    break;
                case K_COPY_RGB565: value = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); break;
                default: value = static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)); break;
                }
                std::memcpy(out + static_cast<size_t>(column) * 2, &value, 2);
            }
        }
    }
    return true;
}
