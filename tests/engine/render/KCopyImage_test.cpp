// copyImage against a plain statement of its rules, pixel by pixel, on
// pictures large enough for its four-at-a-time path, with areas of
// transparent pixels of every size, sub-rectangles, offsets and odd pitches;
// copyCoverage on white, transparent and coloured pixels.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/render/KGraphic.h"

namespace {

// The rules, one pixel at a time.
uint32_t referencePixel(const std::vector<uint32_t>& source, int32_t width, int32_t height, int32_t x, int32_t y,
                        bool bleeding)
{
    // Pixels lie row after row with no padding, so the caller must pass x and y inside the
    // picture; nothing here checks them.
    uint32_t p = source[static_cast<size_t>(y) * width + x];
    // Bleeding replaces the colour of fully transparent pixels alone; an alpha of 1 is enough to
    // keep a pixel as it is.
    if (!bleeding || (p >> 24) != 0)
        return p;
    // The first neighbour that is not transparent wins, so the order decides the colour: the next
    // row's pixel, the previous row's, the four diagonals, then left and right.
    static constexpr int kOrder[8][2] = {{0, 1}, {0, -1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {-1, 0}, {1, 0}};
    for (const auto& o : kOrder) {
        const int32_t nx = x + o[0], ny = y + o[1];
        // Neighbours beyond an edge are skipped, not wrapped to the other side.
        if (nx < 0 || ny < 0 || nx >= width || ny >= height)
            continue;
        // Neighbours are read from the untouched source, never from pixels already filled, so
        // colour spreads by one pixel and no further.
        const uint32_t n = source[static_cast<size_t>(ny) * width + nx];
        if ((n >> 24) != 0)
            return n & 0x00FFFFFFu;
    }
    // With eight transparent or outside neighbours the pixel keeps its own hidden colour.
    return p;
}

// Packs one pixel into the given format. The position counts pixels, not bytes, so it cannot
// address rows whose pitch is not a multiple of the pixel size.
void referenceStore(std::vector<uint8_t>& out, size_t at, int32_t format, uint32_t p)
{
    // Red is the lowest byte of a source pixel and alpha the highest.
    const uint32_t r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF, a = p >> 24;
    if (format <= K_COPY_RGBA) {
        // The BGRA formats swap red and blue and leave alpha and green in place: 0x80112233
        // becomes 0x80332211.
        const uint32_t v =
            (format == K_COPY_BGRA_BLEED || format == K_COPY_BGRA) ? ((p & 0xFF00FF00u) | (r << 16) | b) : p;
        std::memcpy(&out[at * 4], &v, 4);
        return;
    }
    // The 16-bit formats keep the top bits of each channel and cut the rest without rounding. In
    // 565, red 0xFF, green 0x80 and blue 0x08 give 0xFC01; in 1555, alpha 0x7F gives 0 and 0x80
    // gives 1. The last branch leaves the top bit clear.
    uint16_t v = 0;
    if (format == K_COPY_ARGB4444_BLEED)
        v = static_cast<uint16_t>(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
    else if (format == K_COPY_ARGB1555_BLEED)
        v = static_cast<uint16_t>(((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    else if (format == K_COPY_RGB565)
        v = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    else
        v = static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    std::memcpy(&out[at * 2], &v, 2);
}

// Transparent rectangles of random sizes (1 pixel to most of the picture) on
// random colours, some opaque pixels partly transparent.
std::vector<uint32_t> makePicture(int32_t width, int32_t height, std::mt19937& random)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    // Setting the lowest alpha bit keeps alpha at 1 or more, so transparency comes from the
    // rectangles below and nowhere else.
    for (uint32_t& p : pixels)
        p = static_cast<uint32_t>(random()) | 0x01000000u;
    for (int k = 0; k < 12; ++k) {
        // The first six rectangles are 1 to 3 pixels on a side, the other six anything up to the
        // full width and height.
        const int32_t w = 1 + static_cast<int32_t>(random() % static_cast<uint32_t>(k < 6 ? 3 : width));
        const int32_t h = 1 + static_cast<int32_t>(random() % static_cast<uint32_t>(k < 6 ? 3 : height));
        const int32_t x0 = static_cast<int32_t>(random() % static_cast<uint32_t>(width));
        const int32_t y0 = static_cast<int32_t>(random() % static_cast<uint32_t>(height));
        // The corner is inside the picture, so just the far edges need clipping. Clearing alpha
        // leaves the colour bits, which makes a pixel that wrongly kept or lost its hidden colour
        // show up.
        for (int32_t y = y0; y < std::min(height, y0 + h); ++y)
            for (int32_t x = x0; x < std::min(width, x0 + w); ++x)
                pixels[static_cast<size_t>(y) * width + x] &= 0x00FFFFFFu;
    }
    return pixels;
}

TEST(KCopyImage, EveryFormatMatchesTheRulesOnLargePictures)
{
    // The fixed seed gives the same pictures and rectangles on each run, so a failure can be
    // repeated.
    std::mt19937 random(1234);
    struct Size {
        int32_t width, height;
    };
    // Widths below four, exactly four, and with one pixel left over after groups of four (5, 9,
    // 37) reach both the grouped path and its remainder.
    const Size sizes[] = {{1, 9}, {4, 4}, {5, 3}, {9, 7}, {37, 21}, {64, 64}};
    for (const Size& size : sizes) {
        for (int round = 0; round < 6; ++round) {
            const std::vector<uint32_t> source = makePicture(size.width, size.height, random);
            // Stepping through the formats relies on their constants being consecutive integers.
            for (int32_t format = K_COPY_BGRA_BLEED; format <= K_COPY_XRGB1555; ++format) {
                // The whole picture, then a random sub-rectangle (partly
                // outside the picture) at an offset.
                for (int part = 0; part < 2; ++part) {
                    int32_t x1 = 0, y1 = 0, x2 = size.width, y2 = size.height, dx = 0, dy = 0;
                    if (part == 1) {
                        // The corner runs from -2 to the last column or row, and the rectangle is
                        // at least one pixel wide and high. It may end past the far edge or even
                        // lie wholly outside, as with -2 to -1; the copy must still return true.
                        x1 = static_cast<int32_t>(random() % static_cast<uint32_t>(size.width + 2)) - 2;
                        y1 = static_cast<int32_t>(random() % static_cast<uint32_t>(size.height + 2)) - 2;
                        x2 = x1 + 1 + static_cast<int32_t>(random() % static_cast<uint32_t>(size.width + 2));
                        y2 = y1 + 1 + static_cast<int32_t>(random() % static_cast<uint32_t>(size.height + 2));
                        // The largest column written is width + 6 and the largest row height + 2,
                        // so the spare 8 columns and 6 rows below hold any offset drawn here.
                        dx = 3 + static_cast<int32_t>(random() % 3);
                        dy = 1;
                    }
                    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " format " +
                                 std::to_string(format) + " rect " + std::to_string(x1) + "," + std::to_string(y1) +
                                 "-" + std::to_string(x2) + "," + std::to_string(y2));
                    const size_t bytes = format <= K_COPY_RGBA ? 4 : 2;
                    const int32_t columns = size.width + 8;
                    const int32_t pitch = static_cast<int32_t>(columns * bytes) + 3;  // rows not aligned
                    const int32_t rows = size.height + 6;
                    // Both buffers start with the same filler, so a byte written outside the
                    // rectangle, row padding included, differs in the final comparison.
                    std::vector<uint8_t> ours(static_cast<size_t>(pitch) * rows, 0xCD);
                    std::vector<uint8_t> expected = ours;
                    ASSERT_TRUE(copyImage(source.data(), size.width, size.height, ours.data(), pitch, format, x1, y1,
                                          x2, y2, dx, dy));
                    const bool bleeding = format == K_COPY_BGRA_BLEED || format == K_COPY_RGBA_BLEED ||
                                          format == K_COPY_ARGB4444_BLEED || format == K_COPY_ARGB1555_BLEED;
                    const int32_t cx1 = std::max(x1, 0), cy1 = std::max(y1, 0);
                    // Cutting the left or top edge moves the destination by the same amount, so
                    // each pixel keeps its place within the rectangle: x1 = -2 with dx = 3 starts
                    // at source column 0 and destination column 5.
                    const int32_t odx = dx + (cx1 - x1), ody = dy + (cy1 - y1);
                    for (int32_t y = cy1; y < std::min(y2, size.height); ++y) {
                        for (int32_t x = cx1; x < std::min(x2, size.width); ++x) {
                            const size_t line = static_cast<size_t>(ody + y - cy1) * pitch;
                            // The pixel is packed into a scratch buffer first and copied bytewise,
                            // because the odd pitch puts rows at addresses the pixel index cannot
                            // express.
                            std::vector<uint8_t> one(4);
                            referenceStore(one, 0, format,
                                           referencePixel(source, size.width, size.height, x, y, bleeding));
                            std::memcpy(&expected[line + static_cast<size_t>(odx + x - cx1) * bytes], one.data(),
                                        bytes);
                        }
                    }
                    ASSERT_EQ(ours, expected);
                }
            }
        }
    }
}

// Each copied pixel becomes one byte, its alpha. A visible pixel that is not pure white makes the
// copy return false, and the destination is then not compared.
TEST(KCopyImage, CoverageKeepsAlphaAndRefusesColour)
{
    // A 3 x 2 picture: white of every alpha, transparent of any colour.
    const uint32_t white[6] = {0xFFFFFFFFu, 0x80FFFFFFu, 0x01FFFFFFu, 0x00000000u, 0x00123456u, 0x00FFFFFFu};
    struct Case {
        const char* name;
        uint32_t changed;  // put at (1, 1); 0 leaves the picture white
        int32_t x1, y1, x2, y2, dx, dy;
        bool copies;
        std::vector<uint8_t> expected;  // 5 x 3 destination, pitch 5, 0xCD untouched
    };
    const uint8_t u = 0xCD;
    const std::vector<uint8_t> whole = {0xFF, 0x80, 0x01, u, u, 0, 0, 0, u, u, u, u, u, u, u};
    const std::vector<uint8_t> firstRow = {0xFF, 0x80, 0x01, u, u, u, u, u, u, u, u, u, u, u, u};
    // In the clipped case x1 = -1 moves the output to column 1, and y1 = 1 puts the picture's
    // second row in the first output row. The faint case is one step short of white in red at
    // alpha 1, and is still refused. In the last case y2 = 1 leaves the coloured pixel outside the
    // rectangle, so it must not cause a refusal.
    const Case cases[] = {
        {"whole", 0, 0, 0, 3, 2, 0, 0, true, whole},
        {"offset", 0, 0, 0, 3, 2, 2, 1, true, {u, u, u, u, u, u, u, 0xFF, 0x80, 0x01, u, u, 0, 0, 0}},
        {"clipped to the picture", 0, -1, 1, 9, 9, 0, 0, true, {u, 0, 0, 0, u, u, u, u, u, u, u, u, u, u, u}},
        {"see-through colour", 0x00FF0000u, 0, 0, 3, 2, 0, 0, true, whole},
        {"coloured and faint", 0x01FFFFFEu, 0, 0, 3, 2, 0, 0, false, {}},
        {"grey and opaque", 0xFF808080u, 0, 0, 3, 2, 0, 0, false, {}},
        {"colour not copied", 0xFF0000FFu, 0, 0, 3, 1, 0, 0, true, firstRow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t source[6];
        std::memcpy(source, white, sizeof(source));
        // Index 4 is row 1, column 1 of the three-wide picture.
        if (c.changed != 0)
            source[4] = c.changed;
        std::vector<uint8_t> out(15, u);
        EXPECT_EQ(copyCoverage(source, 3, 2, out.data(), 5, c.x1, c.y1, c.x2, c.y2, c.dx, c.dy), c.copies);
        if (c.copies) {
            EXPECT_EQ(out, c.expected);
        }
    }
}

}  // namespace
