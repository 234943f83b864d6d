/*
 * Checks two picture converters by working out every expected pixel again inside the test. Both
 * tests describe a 32 by 16 frame whose 17 by 9 picture starts at (5, 3), so a result is right
 * only if the converter adds the offset and steps by the stride. The first test repeats this for
 * three chroma layouts and compares with ToRgba; the second supplies luma alone and a lookup
 * table.
 */
#include "sources/opal/video/YuvToRgba.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/sources/opal/video/VideoTestSupport.h"

using namespace videotest;

namespace {

// Every sample different, so a pixel that reads the wrong luma or chroma
// sample (or a row upside down, or the picture offset ignored) shows.
TEST(YuvToRgba, EachPixelReadsItsOwnLumaAndTheChromaOfItsSubsampledPosition)
{
    // The shifts turn a luma coordinate into a chroma one: 4:2:0 halves both axes, 4:2:2 only the
    // width, 4:4:4 neither.
    struct Case {
        th_pixel_fmt format;
        int xShift, yShift;
    } cases[] = {{TH_PF_420, 1, 1}, {TH_PF_422, 1, 0}, {TH_PF_444, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        th_info info;
        th_info_init(&info);
        info.frame_width = 32;
        info.frame_height = 16;
        info.pic_width = 17;
        info.pic_height = 9;
        info.pic_x = 5;
        info.pic_y = 3;
        info.pixel_fmt = c.format;
        std::vector<unsigned char> planes[3];
        th_ycbcr_buffer buffer;
        for (int p = 0; p < 3; ++p) {
            const int w = p == 0 ? 32 : 32 >> c.xShift;
            const int h = p == 0 ? 16 : 16 >> c.yShift;
            planes[p].resize(static_cast<std::size_t>(w * h));
            // The step differs per plane (37, 54, 71), so swapped planes give different samples.
            for (int i = 0; i < w * h; ++i)
                planes[p][static_cast<std::size_t>(i)] = static_cast<unsigned char>((i * (37 + 17 * p) + 11 * p) % 256);
            buffer[p].width = w;
            buffer[p].height = h;
            buffer[p].stride = w;
            buffer[p].data = planes[p].data();
        }
        std::vector<uint32_t> out(17 * 9);
        ConvertPictureToRgba(buffer, info, out.data());
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 17; ++x) {
                // The offset is added before the chroma shift, which matters because 5 and 3 are
                // odd. In 4:2:0, picture pixel (0, 0) is frame (5, 3) and reads chroma (2, 1),
                // index 1 * 16 + 2 = 18.
                const int fx = x + 5, fy = y + 3;
                const int cw = 32 >> c.xShift;
                const Yuv sample{planes[0][static_cast<std::size_t>(fy * 32 + fx)],
                                 planes[1][static_cast<std::size_t>((fy >> c.yShift) * cw + (fx >> c.xShift))],
                                 planes[2][static_cast<std::size_t>((fy >> c.yShift) * cw + (fx >> c.xShift))]};
                ASSERT_EQ(out[static_cast<std::size_t>(y * 17 + x)], ToRgba(sample)) << x << "," << y;
            }
        th_info_clear(&info);
    }
}

// Alpha reads only luma, from the picture region, clamped to studio range.
TEST(YuvToRgba, AlphaTakesEachPixelsLumaThroughTheTable)
{
    th_info info;
    th_info_init(&info);
    info.frame_width = 32;
    info.frame_height = 16;
    info.pic_width = 17;
    info.pic_height = 9;
    info.pic_x = 5;
    info.pic_y = 3;
    std::vector<unsigned char> luma(32 * 16);
    for (std::size_t i = 0; i < luma.size(); ++i)
        luma[i] = static_cast<unsigned char>(i * 7 % 256);
    // The chroma planes stay zeroed with null data; only luma is there to be read.
    th_ycbcr_buffer buffer{};
    buffer[0] = {32, 16, 32, luma.data()};
    uint32_t table[256];
    for (uint32_t i = 0; i < 256; ++i)
        table[i] = i * 0x01000000u + 1;  // distinct, and the low byte shows the table was used
    std::vector<uint32_t> out(17 * 9);
    ConvertLumaToAlpha(buffer, info, table, out.data());
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 17; ++x) {
            // Pixel (6, 0) reads index 107, whose sample is 749 % 256 = 237, so the expected entry
            // is 235.
            const int sample = luma[static_cast<std::size_t>((y + 3) * 32 + x + 5)];
            ASSERT_EQ(out[static_cast<std::size_t>(y * 17 + x)], table[std::clamp(sample, 16, 235)]) << x << "," << y;
        }
    th_info_clear(&info);
}

}  // namespace
