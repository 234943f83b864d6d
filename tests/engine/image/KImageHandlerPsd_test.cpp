/*
 * Builds small PSD files in memory, decodes them and compares either the pixels or the log line
 * that gives the reason for a refusal. A PsdLayout holds the header fields and data of one file,
 * makePsd turns it into bytes, and the shared decode helper passes these to the codec. Tables of
 * cases drive the tests, so a new variant usually needs just a new row. The Lab conversion is also
 * called directly, since its exact channel values are easier to check without a file around them.
 */
#include "engine/image/KImageHandlerPsd.h"
#include "tests/engine/image/ImageTestSupport.h"

using namespace image_test;

namespace {

// Cases fill this by position, so the order of the fields matters: channels, width, height, depth,
// mode, colour data, compression, samples. Nothing is checked for consistency, which lets the
// refusal cases describe impossible files.
struct PsdLayout {
    unsigned channels = 3;
    uint32_t width = 1, height = 1;
    unsigned depth = 8, mode = 3;
    Bytes colourData;
    unsigned compression = 0;
    Bytes samples;  // the image data after the compression word (row table included)
};

// Writes a 26-byte header, three sections that each start with a 32-bit length, then the
// compression word and the samples. Height goes before width in the file, the reverse of
// PsdLayout. With no colour data the resource length sits at bytes 30 to 33 and the samples start
// at byte 44.
Bytes makePsd(const PsdLayout& s)
{
    ByteWriter w;
    w.text("8BPS").be16(1).raw(Bytes(6)).be16(s.channels).be32(s.height).be32(s.width).be16(s.depth).be16(s.mode);
    w.be32(uint32_t(s.colourData.size())).raw(s.colourData);
    w.be32(4).raw({1, 2, 3, 4});  // image resources
    w.be32(0);                    // layers and masks
    return w.be16(s.compression).raw(s.samples).bytes;
}

// PackBits data preceded by the (skipped) row-length table.
Bytes packBits(unsigned channels, unsigned height, const Bytes& runs)
{
    // Two bytes for each row of each channel: 3 channels of 2 rows give 12 bytes. Zeros will do
    // because the decoder skips the table without using the lengths.
    return ByteWriter().raw(Bytes(std::size_t(channels) * height * 2, 0)).raw(runs).bytes;
}

}  // namespace

// Samples are stored plane by plane: {1, 2, 3, 4, 5, 6} for two RGB pixels is red 1, 2, green 3,
// 4, blue 5, 6, so the first pixel is 1, 3, 5. The palette is split the same way, all reds first.
// The CMYK results match colour * K / 256 rounded down: 200 * 255 / 256 gives 199 and 200 * 128 /
// 256 gives 100. In the PackBits case, red unpacks to 7, 7, 7, 8, green to four 9s and blue to 1,
// 2, 3, 3.
TEST(PsdTest, Modes)
{
    const struct {
        const char* what;
        PsdLayout layout;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"RGB raw", {3, 2, 1, 8, 3, {}, 0, {1, 2, 3, 4, 5, 6}}, {rgba(1, 3, 5), rgba(2, 4, 6)}},
        {"RGBA raw", {4, 1, 1, 8, 3, {}, 0, {1, 2, 3, 4}}, {rgba(1, 2, 3, 4)}},
        {"RGB 16-bit keeps the high byte", {3, 1, 1, 16, 3, {}, 0, {1, 99, 2, 99, 3, 99}}, {rgba(1, 2, 3)}},
        {"grey with alpha", {2, 2, 1, 8, 1, {}, 0, {10, 20, 30, 40}}, {rgba(10, 10, 10, 30), rgba(20, 20, 20, 40)}},
        {"extra channels ignored", {6, 1, 1, 8, 3, {}, 0, {1, 2, 3, 4, 5, 6}}, {rgba(1, 2, 3, 4)}},
        {"indexed", {1, 2, 1, 8, 2, {10, 20, 11, 21, 12, 22}, 0, {1, 0}}, {rgba(20, 21, 22), rgba(10, 11, 12)}},
        {"indexed past the palette", {1, 1, 1, 8, 2, {10, 11, 12}, 0, {200}}, {rgba(0, 0, 0)}},
        {"CMYK with K 255", {4, 1, 1, 8, 4, {}, 0, {200, 100, 0, 255}}, {rgba(199, 99, 0)}},
        {"CMYK with K 128 and alpha", {5, 1, 1, 8, 4, {}, 0, {200, 100, 0, 128, 9}}, {rgba(100, 50, 0, 9)}},
        {"CMY without K", {3, 1, 1, 8, 4, {}, 0, {200, 100, 50}}, {rgba(0, 0, 0)}},
        // Runs cross the row end; 128 is a no-op header; 0xFE repeats 3 times.
        {"PackBits",
         {3, 2, 2, 8, 3, {}, 1, packBits(3, 2, {0xFE, 7, 0x80, 0x00, 8, 0xFD, 9, 0x02, 1, 2, 3, 0x00, 3})},
         {rgba(7, 9, 1), rgba(7, 9, 2), rgba(7, 9, 3), rgba(8, 9, 3)}},
    };
    for (const auto& c : cases) {
        KImageBuffer image;
        ASSERT_TRUE(decode(image, K_IMAGE_PSD, makePsd(c.layout))) << c.what;
        // Holds for the three-channel and indexed files too: a decoded PSD has an alpha channel
        // even when the file stores none.
        EXPECT_TRUE(image.HasAlpha()) << c.what;
        EXPECT_EQ(pixelsOf(image), c.expected) << c.what;
    }
}

TEST(PsdTest, LabIsClampedNotWrapped)
{
    // Expected channels (r, g, b); -1 is not checked. Colours outside the RGB
    // gamut saturate at 0 or 255 instead of wrapping around.
    const struct {
        int l, a, b;
        int rgb[3];
    } cases[] = {
        {255, 128, 128, {253, 253, 253}},  // white
        {0, 128, 128, {0, 0, 0}},          // black
        {255, 255, 128, {255, -1, 255}},  {255, 0, 255, {0, 255, 0}}, {128, 255, 0, {-1, 0, 255}},
    };
    for (const auto& c : cases) {
        // a and b are centred on 128, so 128, 128 is a neutral grey. The result is packed with red
        // in the low byte and alpha in the top one, which is why channel i is read with a shift of
        // 8 * i.
        uint32_t p = KImageHandlerPsd::labToRgb(c.l, c.a, c.b);
        EXPECT_EQ(p >> 24, 255u);
        for (int i = 0; i < 3; ++i) {
            if (c.rgb[i] >= 0) {
                EXPECT_EQ(int((p >> (8 * i)) & 0xFF), c.rgb[i]) << c.l << "," << c.a << "," << c.b << " channel " << i;
            }
        }
    }
    // The same white again, now through a whole file in mode 9, to show that the decoder takes L,
    // a and b from the three planes in that order. Only red is checked, and loosely, as the exact
    // values are covered above.
    KImageBuffer image;
    ASSERT_TRUE(decode(image, K_IMAGE_PSD, makePsd({3, 1, 1, 8, 9, {}, 0, {255, 128, 128}})));
    EXPECT_GE(pixelAt(image, 0, 0) & 0xFF, 250u);
}

// A case should break one rule at a time, so that the expected reason is the one logged. Width
// 30001 comes with all 3 * 30001 = 90003 sample bytes, so the size alone is at fault. The huge row
// table would need 24 * 30000 * 2 = 1440000 bytes and gets none. In the short PackBits data, 0xFF,
// 1 fills the red plane, then 0x01 announces two literals and one is there.
TEST(PsdTest, Refusals)
{
    // A valid 47-byte file. Its first 25 bytes stop one short of the header, and its first 33 stop
    // inside the length of the second section.
    Bytes good = makePsd({3, 1, 1, 8, 3, {}, 0, {1, 2, 3}});
    Bytes badVersion = good;
    // The version is a big-endian word at bytes 4 and 5, so this is its low byte.
    badVersion[5] = 2;
    const struct {
        const char* what;
        Bytes file;
        const char* reason;  // the start of the log line that says why
    } cases[] = {
        {"25 bytes", Bytes(good.begin(), good.begin() + 25), "PSD: file is too short"},
        {"version 2", badVersion, "PSD: not a version 1 PSD file"},
        {"depth 1", makePsd({1, 8, 1, 1, 0, {}, 0, {0xFF}}), "PSD: unsupported bit depth of 1"},
        {"depth 4", makePsd({3, 1, 1, 4, 3, {}, 0, {1, 2, 3}}), "PSD: unsupported bit depth of 4"},
        {"channels 0", makePsd({0, 1, 1, 8, 3, {}, 0, {1, 2, 3}}), "PSD: unsupported channel count of 0"},
        {"channels 25", makePsd({25, 1, 1, 8, 3, {}, 0, Bytes(25)}), "PSD: unsupported channel count of 25"},
        {"width 0", makePsd({3, 0, 1, 8, 3, {}, 0, {}}), "PSD: invalid image size of 0 x 1"},
        {"width 30001", makePsd({3, 30001, 1, 8, 3, {}, 0, Bytes(90003)}), "PSD: invalid image size of 30001 x 1"},
        {"huge row table", makePsd({24, 30000, 30000, 8, 3, {}, 1, {}}),
         "PSD: PackBits row table runs past the end of the file"},
        {"mode 7", makePsd({3, 1, 1, 8, 7, {}, 0, {1, 2, 3}}), "PSD: unsupported colour mode 7"},
        {"Lab at 16 bits", makePsd({3, 1, 1, 16, 9, {}, 0, Bytes(6)}), "PSD: Lab image at 16 bits"},
        {"indexed, 2 channels at 16 bits", makePsd({2, 1, 1, 16, 2, {1, 2, 3}, 0, Bytes(4)}),
         "PSD: indexed image with 2 channels at 16 bits"},
        {"indexed palette not in threes", makePsd({1, 1, 1, 8, 2, {1, 2}, 0, {0}}),
         "PSD: palette of 2 bytes is not made of RGB triples"},
        {"compression 2", makePsd({3, 1, 1, 8, 3, {}, 2, {1, 2, 3}}), "PSD: unsupported compression method 2"},
        {"raw data short", makePsd({3, 2, 1, 8, 3, {}, 0, {1, 2, 3, 4, 5}}),
         "PSD: raw image data is shorter than its 3 planes"},
        {"PackBits data short", makePsd({3, 2, 1, 8, 3, {}, 1, packBits(3, 1, {0xFF, 1, 0x01, 2})}),
         "PSD: image data ends in plane"},
        {"section past the end", Bytes(good.begin(), good.begin() + 33), "PSD: file ends in section 2 of the header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Created anew for each case, so a line logged by an earlier case cannot satisfy the check
        // below.
        testsupport::LogCapture log;
        KImageBuffer image;
        EXPECT_FALSE(decode(image, K_IMAGE_PSD, c.file)) << c.what;
        EXPECT_TRUE(log.contains(c.reason)) << log.text();
    }
}
