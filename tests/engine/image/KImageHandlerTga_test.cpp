/*
 * Builds TGA files in memory and checks how the codec orders and converts their pixels, which
 * files it refuses and with what message, and which sizes it declines to encode. A TgaLayout is
 * turned into bytes by makeTga, decoded through the shared helper, and compared as a list of
 * pixels with the top row first. The fixture collects the log, which keeps growing during a test,
 * so the refusal loop looks just at the text its own case added.
 */
#include "tests/engine/image/ImageTestSupport.h"

using namespace image_test;

namespace {

// Filled by position in the cases: image type, width, height, bits, descriptor, the three map
// fields, then id, map and data. The defaults describe one uncompressed 24-bit pixel stored
// bottom-up.
struct TgaLayout {
    unsigned imageType = 2;
    unsigned width = 1, height = 1, bits = 24, descriptor = 0;
    unsigned mapType = 0, mapCount = 0, mapEntryBits = 0;
    Bytes idField, map, data;
};

// Writes the 18-byte header, then id, map and data in the order the format demands. The id length
// comes from idField, but mapCount is written as given, so a case can claim 0xFFFF entries and
// supply 30 bytes.
Bytes makeTga(const TgaLayout& s)
{
    ByteWriter w;
    w.u8(unsigned(s.idField.size())).u8(s.mapType).u8(s.imageType).u16(0).u16(s.mapCount).u8(s.mapEntryBits);
    w.u16(0).u16(0).u16(s.width).u16(s.height).u8(s.bits).u8(s.descriptor);
    return w.raw(s.idField).raw(s.map).raw(s.data).bytes;
}

class TgaTest : public LogTest {};

}  // namespace

// Pixels are stored blue, green, red. With descriptor 0 the first stored row is the bottom one, so
// {1, 2, 3, 4, 5, 6} in a 1 x 2 image gives 6, 5, 4 on top. 0x20 puts the top row first and 0x10
// runs right to left. The 16-bit word 0x7FFF has 31 in each channel, and 31 * 8 is 248. In the
// run-length case 0x81 repeats one pixel twice and 0x01 announces two literal pixels, which fills
// the row of 4.
TEST_F(TgaTest, PixelFormsAndOrder)
{
    const Bytes map = {0, 0, 255, 0, 255, 0};  // entries red, green (blue, green, red)
    const struct {
        const char* what;
        TgaLayout layout;
        std::vector<uint32_t> expected;  // top row first
        bool alpha;
    } cases[] = {
        {"24-bit bottom-up",
         {2, 1, 2, 24, 0, 0, 0, 0, {}, {}, {1, 2, 3, 4, 5, 6}},
         {rgba(6, 5, 4), rgba(3, 2, 1)},
         false},
        {"32-bit top-down",
         {2, 1, 2, 32, 0x20, 0, 0, 0, {}, {}, {1, 2, 3, 4, 5, 6, 7, 8}},
         {rgba(3, 2, 1, 4), rgba(7, 6, 5, 8)},
         true},
        {"right to left",
         {2, 2, 1, 24, 0x10, 0, 0, 0, {}, {}, {1, 2, 3, 4, 5, 6}},
         {rgba(6, 5, 4), rgba(3, 2, 1)},
         false},
        {"16-bit", {2, 1, 1, 16, 0, 0, 0, 0, {}, {}, {0xFF, 0x7F}}, {rgba(248, 248, 248)}, false},
        {"15-bit", {2, 1, 1, 15, 0, 0, 0, 0, {}, {}, {0x1F, 0x80}}, {rgba(0, 0, 248)}, false},
        {"8-bit colour map", {1, 2, 1, 8, 0, 1, 2, 24, {}, map, {1, 0}}, {rgba(0, 255, 0), rgba(255, 0, 0)}, false},
        {"8-bit grey without map",
         {3, 2, 1, 8, 0, 0, 0, 0, {}, {}, {7, 200}},
         {rgba(7, 7, 7), rgba(200, 200, 200)},
         false},
        {"id field skipped", {2, 1, 1, 24, 0, 0, 0, 0, {9, 9, 9}, {}, {1, 2, 3}}, {rgba(3, 2, 1)}, false},
        {"map of 300 entries", {1, 1, 1, 8, 0, 1, 300, 24, {}, Bytes(900, 7), {255}}, {rgba(7, 7, 7)}, false},
        {"run-length",
         {10, 4, 1, 24, 0, 0, 0, 0, {}, {}, {0x81, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9}},
         {rgba(3, 2, 1), rgba(3, 2, 1), rgba(6, 5, 4), rgba(9, 8, 7)},
         false},
        {"run-length rows",
         {10, 2, 2, 24, 0x20, 0, 0, 0, {}, {}, {0x81, 1, 2, 3, 0x81, 4, 5, 6}},
         {rgba(3, 2, 1), rgba(3, 2, 1), rgba(6, 5, 4), rgba(6, 5, 4)},
         false},
    };
    for (const auto& c : cases) {
        KImageBuffer image;
        ASSERT_TRUE(decode(image, K_IMAGE_TGA, makeTga(c.layout))) << c.what << log();
        // Of these forms only 32-bit gives alpha. The 15-bit case has the top bit of its word set,
        // and it must not count as alpha.
        EXPECT_EQ(image.HasAlpha(), c.alpha) << c.what;
        EXPECT_EQ(pixelsOf(image), c.expected) << c.what;
    }
}

// Sizes sit just past a limit: 17 bytes against a header of 18, and 11 data bytes where 2 * 2 * 3
// = 12 are needed. 0x8A is a run of 10 + 1 = 11 pixels in a row of one. In the later-row case,
// 0x82 fills row 0, 0x81 takes two pixels of row 1, and 0x02 wants three more at x 2, hence "2,1".
// Rows in the message count in stored order, from the bottom here.
TEST_F(TgaTest, Refusals)
{
    const struct {
        const char* what;
        Bytes file;
        const char* message;
    } cases[] = {
        {"17 bytes", Bytes(17), "TGA: file is too short"},
        {"id field past the end", ByteWriter().u8(5).raw(Bytes(17)).bytes, "TGA: file is too short"},
        {"16-bit map entries", makeTga({1, 1, 1, 8, 0, 1, 2, 16, {}, {0, 0, 0, 0}, {0}}),
         "TGA: unsupported color map entry size of 16 bits"},
        {"map past the end", makeTga({1, 1, 1, 8, 0, 1, 0xFFFF, 24, {}, Bytes(30), {0}}), "TGA: file is too short"},
        {"depth 12", makeTga({2, 1, 1, 12, 0, 0, 0, 0, {}, {}, {0, 0}}), "TGA: unsupported pixel depth of 12"},
        {"raw data short", makeTga({2, 2, 2, 24, 0, 0, 0, 0, {}, {}, Bytes(11)}), "TGA: file is too short"},
        {"packet past the row", makeTga({10, 10, 1, 24, 0, 0, 0, 0, {}, {}, {0x8A, 1, 2, 3}}),
         "TGA: decompressing past the end of the current scanline at 0,0; length was 11"},
        {"packet past a later row", makeTga({10, 3, 2, 24, 0, 0, 0, 0, {}, {}, {0x82, 1, 2, 3, 0x81, 1, 2, 3, 0x02}}),
         "TGA: decompressing past the end of the current scanline at 2,1; length was 3"},
        {"end inside a packet", makeTga({10, 3, 1, 24, 0, 0, 0, 0, {}, {}, {0x02, 1, 2, 3, 4}}),
         "TGA: end of file met while decompressing"},
        {"end between packets", makeTga({10, 3, 1, 24, 0, 0, 0, 0, {}, {}, {0x81, 1, 2, 3}}),
         "TGA: end of file met while decompressing"},
        {"width 0", makeTga({2, 0, 1, 24, 0, 0, 0, 0, {}, {}, {}}), "TGA: invalid image size of 0 x 1"},
        {"too large", makeTga({10, 65535, 65535, 24, 0, 0, 0, 0, {}, {}, {}}), "TGA: image of 65535 x 65535 pixels"},
        // Checked against the file before the size limit and the allocation.
        {"raw 65535 x 65535 in 30 bytes", makeTga({2, 65535, 65535, 24, 0, 0, 0, 0, {}, {}, Bytes(12)}),
         "TGA: file is too short"},
    };
    for (const auto& c : cases) {
        KImageBuffer image;
        // Remembers the log so far; the search below starts after it, because several cases share
        // the same message.
        std::string before = log();
        EXPECT_FALSE(decode(image, K_IMAGE_TGA, c.file)) << c.what;
        EXPECT_NE(log().substr(before.size()).find(c.message), std::string::npos) << c.what << ": " << log();
        // A refused file must leave the new buffer empty.
        EXPECT_EQ(image.GetWidth(), 0);
    }
}

// The header holds width and height in 16 bits, so 65535 is the largest size and 65536 would be
// written as 0.
TEST_F(TgaTest, EncoderRefusesSizesItsHeaderCannotHold)
{
    KImageBuffer wide = makeImage(65536, 1, std::vector<uint32_t>(65536, rgba(1, 2, 3)));
    unsigned char* out = nullptr;
    int size = 0;
    EXPECT_FALSE(wide.Encode(K_IMAGE_TGA, &out, &size, 0));
    EXPECT_TRUE(logged("TGA: image of 65536 x 1 pixels is too large to encode"));
    // BMP has 32-bit sizes, so its success shows that the image itself can be encoded and that the
    // TGA refusal is about the header.
    EXPECT_TRUE(wide.Encode(K_IMAGE_BMP, &out, &size, 0));
    // A successful Encode allocates the array and leaves it to the caller to free.
    delete[] out;
}
