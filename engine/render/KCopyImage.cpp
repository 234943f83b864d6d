#include <algorithm>
#include <cstring>
#include <tuple>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Neighbour offsets in the order bleeding looks at them: below, above,
// above-left, above-right, below-left, below-right, left, right.
constexpr int kNeighbours[8][2] = {{0, 1}, {0, -1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {-1, 0}, {1, 0}};

// The colour of the first opaque neighbour in the order above; the pixel
// keeps alpha 0. Neighbours are read from the source picture.
uint32_t bleedAtBorder(const uint32_t* source, int32_t width, int32_t height, int32_t x, int32_t y, uint32_t pixel)
{
    for (const auto& o : kNeighbours) {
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

// The same for a pixel with all eight neighbours inside the picture. Most
// transparent pixels lie inside transparent areas, so one test of all eight
// alphas at once settles them before the ordered search.
inline uint32_t bleedInside(const uint32_t* at, size_t width, uint32_t pixel)
{
    const uint32_t* above = at - width;
    const uint32_t* below = at + width;
    const uint32_t candidates[8] = {below[0], above[0], above[-1], above[1], below[-1], below[1], at[-1], at[1]};
    uint32_t any = 0;
    for (uint32_t c : candidates)
        any |= c;
    if ((any >> 24) == 0)
        return pixel;
    for (uint32_t c : candidates)
        if ((c >> 24) != 0)
            return c & 0x00FFFFFFu;
    return pixel;
}

uint32_t swapRedBlue(uint32_t p)
{
    return (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
}

// One converter per destination format, so that the pixel loop below is made
// once per format and tests no format per pixel.
struct ToRGBA {
    using Out = uint32_t;
    static Out convert(uint32_t p) { return p; }
};
struct ToBGRA {
    using Out = uint32_t;
    static Out convert(uint32_t p) { return swapRedBlue(p); }
};
struct ToARGB4444 {
    using Out = uint16_t;
    static Out convert(uint32_t p)
    {
        const uint32_t r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF, a = p >> 24;
        return static_cast<Out>(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
    }
};
struct ToARGB1555 {
    using Out = uint16_t;
    static Out convert(uint32_t p)
    {
        const uint32_t r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF, a = p >> 24;
        return static_cast<Out>(((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    }
};
struct ToRGB565 {
    using Out = uint16_t;
    static Out convert(uint32_t p)
    {
        const uint32_t r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
        return static_cast<Out>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    }
};
struct ToXRGB1555 {
    using Out = uint16_t;
    static Out convert(uint32_t p)
    {
        const uint32_t r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
        return static_cast<Out>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    }
};

// Bleeds four pixels inside the picture (rows above and below, columns left
// and right exist) into `pixels`; false when none of them changes, which is
// the case inside transparent areas and opaque ones, so most of a picture is
// passed over four pixels at a time.
inline bool bleedFour(const uint32_t* at, size_t width, uint32_t pixels[4])
{
#if defined(__SSE2__)
    const auto load = [](const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const __m128i zero = _mm_setzero_si128();
    const __m128i here = load(at);
    const __m128i transparent = _mm_cmpeq_epi32(_mm_srli_epi32(here, 24), zero);
    if (_mm_movemask_epi8(transparent) == 0)
        return false;
    const uint32_t* above = at - width;
    const uint32_t* below = at + width;
    // In the order bleeding looks at them.
    const __m128i neighbours[8] = {load(below),     load(above),     load(above - 1), load(above + 1),
                                   load(below - 1), load(below + 1), load(at - 1),    load(at + 1)};
    __m128i any = zero;
    for (const __m128i& n : neighbours)
        any = _mm_or_si128(any, n);
    const __m128i lonely = _mm_cmpeq_epi32(_mm_srli_epi32(any, 24), zero);
    const __m128i bleed = _mm_andnot_si128(lonely, transparent);
    if (_mm_movemask_epi8(bleed) == 0)
        return false;
    // Per lane, the first opaque neighbour: going from the last to the first,
    // each opaque one replaces what a later one gave.
    __m128i colour = zero;
    for (int k = 7; k >= 0; --k) {
        const __m128i isClear = _mm_cmpeq_epi32(_mm_srli_epi32(neighbours[k], 24), zero);
        colour = _mm_or_si128(_mm_and_si128(isClear, colour), _mm_andnot_si128(isClear, neighbours[k]));
    }
    const __m128i bled = _mm_and_si128(colour, _mm_set1_epi32(0x00FFFFFF));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels),
                     _mm_or_si128(_mm_and_si128(bleed, bled), _mm_andnot_si128(bleed, here)));
    return true;
#else
    bool changed = false;
    for (int k = 0; k < 4; ++k) {
        pixels[k] = at[k];
        if ((at[k] >> 24) == 0) {
            pixels[k] = bleedInside(at + k, width, at[k]);
            changed = changed || pixels[k] != at[k];
        }
    }
    return changed;
#endif
}

template <typename To>
void store(uint8_t* out, int32_t column, uint32_t pixel)
{
    const typename To::Out value = To::convert(pixel);
    std::memcpy(out + static_cast<size_t>(column) * sizeof(value), &value, sizeof(value));
}

// Four pixels at once; the 32-bit formats in one move of 16 bytes.
template <typename To>
inline void storeFour(uint8_t* out, int32_t column, const uint32_t* pixels)
{
    if constexpr (std::is_same_v<To, ToRGBA>) {
        std::memcpy(out + static_cast<size_t>(column) * 4, pixels, 16);
    } else {
        typename To::Out values[4];
        for (int k = 0; k < 4; ++k)
            values[k] = To::convert(pixels[k]);
        std::memcpy(out + static_cast<size_t>(column) * sizeof(values[0]), values, sizeof(values));
    }
}

// Columns x1..x2-1 of source row y into `out` (the destination row at column
// dx), converted; when bleeding, transparent pixels take their neighbour's
// colour. Inside the picture four pixels are converted and tested at once.
template <typename To>
void copyRow(const uint32_t* source, int32_t width, int32_t height, int32_t y, int32_t x1, int32_t x2, bool bleeding,
             uint8_t* out)
{
    const uint32_t* row = source + static_cast<size_t>(y) * static_cast<size_t>(width);
    if (!bleeding) {
        for (int32_t x = x1; x < x2; ++x)
            store<To>(out, x - x1, row[x]);
        return;
    }
    const size_t stride = static_cast<size_t>(width);
    const bool insideRows = y > 0 && y + 1 < height;
    const auto copyOne = [&](int32_t x) {
        uint32_t p = row[x];
        if ((p >> 24) == 0)
            p = (insideRows && x > 0 && x + 1 < width) ? bleedInside(row + x, stride, p)
                                                       : bleedAtBorder(source, width, height, x, y, p);
        store<To>(out, x - x1, p);
    };
    int32_t x = x1;
    if (insideRows) {
        // Columns 1..width-2 have both side neighbours inside the picture.
        if (x == 0 && x < x2)
            copyOne(x++);
        // Groups of four up to the last column that has a right neighbour.
        const int32_t groups = (std::min(x2, width - 1) - x) / 4;
        const uint32_t* at = row + x;
        uint8_t* to = out + static_cast<size_t>(x - x1) * sizeof(typename To::Out);
        for (int32_t g = 0; g < groups; ++g, at += 4, to += 4 * sizeof(typename To::Out)) {
            uint32_t bled[4];
            storeFour<To>(to, 0, bleedFour(at, stride, bled) ? bled : at);
        }
        x += groups * 4;
    }
    for (; x < x2; ++x)
        copyOne(x);
}

template <typename To>
void copyRows(const uint32_t* source, int32_t width, int32_t height, uint8_t* destination, int32_t pitch, bool bleeding,
              int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t dx, int32_t dy)
{
    for (int32_t y = y1; y < y2; ++y) {
        uint8_t* line = destination + static_cast<size_t>(dy + y - y1) * static_cast<size_t>(pitch);
        copyRow<To>(source, width, height, y, x1, x2, bleeding,
                    line + static_cast<ptrdiff_t>(dx) * static_cast<ptrdiff_t>(sizeof(typename To::Out)));
    }
}

// Cuts columns x1..x2-1 and rows y1..y2-1 to the source picture, so only
// its own rows and columns are read; the destination corner (dx, dy) moves
// with a cut left or top edge.
void clipToSource(int32_t sourceWidth, int32_t sourceHeight, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2,
                  int32_t& dx, int32_t& dy)
{
    if (x1 < 0) {
        dx -= x1;
        x1 = 0;
    }
    if (y1 < 0) {
        dy -= y1;
        y1 = 0;
    }
    x2 = std::min(x2, sourceWidth);
    y2 = std::min(y2, sourceHeight);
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
    clipToSource(sourceWidth, sourceHeight, x1, y1, x2, y2, dx, dy);
    if (x1 >= x2)
        return true;
    const bool bleeding = bleeds(format);
    uint8_t* dest = static_cast<uint8_t*>(destination);
    const auto args =
        std::make_tuple(source, sourceWidth, sourceHeight, dest, destinationPitch, bleeding, x1, y1, x2, y2, dx, dy);
    switch (format) {
    case K_COPY_BGRA_BLEED:
    case K_COPY_BGRA: std::apply(copyRows<ToBGRA>, args); break;
    case K_COPY_RGBA_BLEED:
    case K_COPY_RGBA: std::apply(copyRows<ToRGBA>, args); break;
    case K_COPY_ARGB4444_BLEED: std::apply(copyRows<ToARGB4444>, args); break;
    case K_COPY_ARGB1555_BLEED: std::apply(copyRows<ToARGB1555>, args); break;
    case K_COPY_RGB565: std::apply(copyRows<ToRGB565>, args); break;
    default: std::apply(copyRows<ToXRGB1555>, args); break;
    }
    return true;
}

bool copyCoverage(const uint32_t* source, int32_t sourceWidth, int32_t sourceHeight, uint8_t* destination,
                  int32_t destinationPitch, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t dx, int32_t dy)
{
    if (source == nullptr || destination == nullptr)
        return true;
    clipToSource(sourceWidth, sourceHeight, x1, y1, x2, y2, dx, dy);
    for (int32_t y = y1; y < y2; ++y) {
        const uint32_t* row = source + static_cast<size_t>(y) * static_cast<size_t>(sourceWidth);
        uint8_t* out = destination + static_cast<size_t>(dy + y - y1) * static_cast<size_t>(destinationPitch) + dx;
        for (int32_t x = x1; x < x2; ++x) {
            const uint32_t pixel = row[x];
            if (pixel >= 0x01000000u && (pixel & 0x00FFFFFFu) != 0x00FFFFFFu)
                return false;
            *out++ = static_cast<uint8_t>(pixel >> 24);
        }
    }
    return true;
}
