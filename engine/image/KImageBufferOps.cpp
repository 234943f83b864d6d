// The pixel operations applied to decoded images: flips, box-filter resize,
// colour multiply and hue rotation.
#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/image/KImageBuffer.h"
#include "engine/image/KImagePixels.h"
// Only the colour's public components are read: no link to the graphics layer.
#include "engine/math/Color.h"

namespace {

// Shifts 0, 8, 16 and 24 select red, green, blue and alpha, the order in which packPixel takes its
// arguments.
inline uint32_t channel(uint32_t pixel, int shift)
{
    return (pixel >> shift) & 0xFF;
}

// A colour component × 255, truncated toward zero and kept within 0..65535 so
// that neither the conversion nor the products below can overflow.
int componentTimes255(float c)
{
    float v = c * 255.0f;
    // The negated test also catches NaN, which compares false with everything, so it gives 0 and
    // never reaches the int conversion.
    if (!(v > 0.0f))
        return 0;
    return v >= 65535.0f ? 65535 : int(v);
}

// Hue-saturation-lightness model with every value in 0..255 (hue in 256ths of
// a turn); returns the rotated pixel's RGB with its alpha kept.
uint32_t shiftHuePixel(uint32_t pixel, int amount)
{
    int r = int(channel(pixel, 0)), g = int(channel(pixel, 8)), b = int(channel(pixel, 16));
    int max = std::max({r, g, b});
    int min = std::min({r, g, b});
    int l = (max + min) >> 1;
    int h = 0, s = 0;
    if (max != min) {
        int d = max - min;
        int m = max + min;
        // Light colours measure saturation against the distance to white. With max 255 and min
        // 155, l is 205, m becomes 512 - 410 = 102 and s = 25600 / 102 = 250.
        if (l > 128)
            m = 512 - m;
        s = (d * 256) / m;
        // Each case places the hue in a sixth of the turn, 256 units wide. Pure red takes the
        // first: 255 * 256 / 255 + 1280 = 1536, a hue of 256 after the division.
        if (r == max)
            h = (g == min) ? ((max - b) * 256) / d + 1280 : ((g - max) * 256) / d + 256;
        else if (g == max)
            h = (b == min) ? ((max - r) * 256) / d + 256 : ((b - max) * 256) / d + 768;
        else
            h = (r == min) ? ((max - g) * 256) / d + 768 : ((r - max) * 256) / d + 1280;
        h /= 6;
    }
    h += amount;
    // The hue is at most 256 and ShiftHue keeps amount within 0..255, so one subtraction brings
    // the sum back to 0..255 and sextant to 0..5.
    if (h >= 256)
        h -= 256;

    // t2 is the result's largest channel and t1 its smallest, evenly spaced around l. A grey pixel
    // has s = 0, so both equal l and it stays unchanged.
    int t2 = (l > 127) ? s + l - (l * s) / 255 : (l * (s + 255)) / 255;
    int t1 = 2 * l - t2;
    int sextant = (h * 6) / 256;
    // Position within the sextant; integer rounding can push it past 255. Red rotated by 85 has h
    // = 85, sextant 1 and f = (85 - 42) * 6 = 258, so k exceeds t2 = 254, falling is held at 0 and
    // the result is (0, 254, 0).
    int f = (h - (sextant * 256) / 6) * 6;
    double k = double(f) * double(t2 - t1) / 255.0;
    int rising = std::min(255, int(t1 + k));
    int falling = std::max(0, int(t2 - k));
    t1 = std::clamp(t1, 0, 255);
    t2 = std::clamp(t2, 0, 255);
    int out[3];
    switch (sextant) {
    case 0: out[0] = t2, out[1] = rising, out[2] = t1; break;
    case 1: out[0] = falling, out[1] = t2, out[2] = t1; break;
    case 2: out[0] = t1, out[1] = t2, out[2] = rising; break;
    case 3: out[0] = t1, out[1] = falling, out[2] = t2; break;
    case 4: out[0] = rising, out[1] = t1, out[2] = t2; break;
    default: out[0] = t2, out[1] = t1, out[2] = falling; break;
    }
    for (int& c : out)
        c = std::clamp(c, 0, 255);
    return packPixel(uint32_t(out[0]), uint32_t(out[1]), uint32_t(out[2]), channel(pixel, 24));
}

}  // namespace

void KImageBuffer::FlipVertical()
{
    if (!HasImage())
        return;
    std::size_t w = std::size_t(m_width);
    uint32_t* p = m_pixels.Get();
    for (int y = 0; y < m_height / 2; ++y)
        std::swap_ranges(p + std::size_t(y) * w, p + std::size_t(y + 1) * w, p + std::size_t(m_height - 1 - y) * w);
}

void KImageBuffer::FlipHorizontal()
{
    if (!HasImage())
        return;
    std::size_t w = std::size_t(m_width);
    uint32_t* p = m_pixels.Get();
    for (int y = 0; y < m_height; ++y)
        std::reverse(p + std::size_t(y) * w, p + std::size_t(y + 1) * w);
}

void KImageBuffer::Resize(int width, int height)
{
    if (!HasImage() || width <= 0 || height <= 0 || (width == m_width && height == m_height))
        return;
    KPixelArray out;
    if (!allocateImagePixels(out, width, height, "KImageBuffer"))
        return;
    // 64-bit fixed point: the source size × 65536 and the positions exceed 32 bits for large images.
    const int64_t stepX = (int64_t(m_width) * 65536) / width;
    const int64_t stepY = (int64_t(m_height) * 65536) / height;
    const uint32_t* src = m_pixels.Get();
    const int64_t sw = m_width, sh = m_height;
    uint32_t* dst = out.Get();
    for (int y = 0; y < height; ++y) {
        int64_t v = 32768 + y * stepY;
        // y1 is the row at the sample position, y0 the row above it, and ym the row of y * stepY,
        // which stays inside the source. Halving 4 rows gives stepY = 131072: y = 1 reads rows 1
        // and 2, y = 0 rows -1 and 0.
        int64_t y1 = v >> 16, y0 = (v - 65536) >> 16, ym = (v - 32768) >> 16;
        for (int x = 0; x < width; ++x) {
            int64_t u = 32768 + x * stepX;
            int64_t x1 = u >> 16, x0 = (u - 65536) >> 16, xm = (u - 32768) >> 16;
            const int64_t xs[4] = {x0, x1, x0, x1};
            const int64_t ys[4] = {y0, y0, y1, y1};
            uint32_t sum[4] = {0, 0, 0, 0};
            for (int i = 0; i < 4; ++i) {
                int64_t sx = xs[i], sy = ys[i];
                // A sample outside the source is replaced by the pixel at (xm, ym), both
                // coordinates at once, so there are still four samples to divide by 4.
                if (sx < 0 || sx >= sw || sy < 0 || sy >= sh)
                    sx = xm, sy = ym;
                uint32_t p = src[sy * sw + sx];
                for (int c = 0; c < 4; ++c)
                    sum[c] += channel(p, c * 8);
            }
            *dst++ = packPixel(sum[0] / 4, sum[1] / 4, sum[2] / 4, sum[3] / 4);
        }
    }
    // src points into the old pixels, so they are replaced only after the last read.
    m_pixels = std::move(out);
    m_width = width;
    m_height = height;
}

void KImageBuffer::Colorize(const Opal::Color& colour)
{
    if (!HasImage())
        return;
    const uint32_t c[4] = {uint32_t(componentTimes255(colour.r)), uint32_t(componentTimes255(colour.g)),
                           uint32_t(componentTimes255(colour.b)), uint32_t(componentTimes255(colour.a))};
    // One component above 255 sends the whole image through the second loop, which rounds
    // differently: 255 * 255 >> 8 is 254 here, 255 * 255 / 255 is 255 there.
    const bool fast = c[0] <= 255 && c[1] <= 255 && c[2] <= 255 && c[3] <= 255;
    uint32_t* p = m_pixels.Get();
    const std::size_t count = std::size_t(m_width) * std::size_t(m_height);
    if (fast) {
        for (std::size_t i = 0; i < count; ++i) {
            uint32_t v = p[i];
            p[i] = packPixel((channel(v, 0) * c[0]) >> 8, (channel(v, 8) * c[1]) >> 8, (channel(v, 16) * c[2]) >> 8,
                             (channel(v, 24) * c[3]) >> 8);
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        uint32_t v = p[i];
        uint32_t out[4];
        for (int k = 0; k < 4; ++k)
            out[k] = std::min<uint32_t>(255, (channel(v, k * 8) * c[k]) / 255);
        p[i] = packPixel(out[0], out[1], out[2], out[3]);
    }
}

void KImageBuffer::ShiftHue(int amount)
{
    if (!HasImage())
        return;
    // Any amount, negative or 256 and above, is a rotation by amount modulo 256.
    amount %= 256;
    // The remainder keeps the sign of amount: -10 stays -10 and becomes 246 here.
    if (amount < 0)
        amount += 256;
    uint32_t* p = m_pixels.Get();
    const std::size_t count = std::size_t(m_width) * std::size_t(m_height);
    for (std::size_t i = 0; i < count; ++i)
        p[i] = shiftHuePixel(p[i], amount);
}
