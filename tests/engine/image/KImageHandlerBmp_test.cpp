/*
 * Builds small BMP files in memory and checks what the decoder makes of them. A BmpLayout
 * describes a file, makeBmp() turns it into bytes, and the tests compare the decoded pixels, top
 * row first, with values worked out by hand. Refused files must leave the destination buffer as it
 * was and log either the given message or nothing. The last test goes the other way, encoding BMP
 * and TGA and reading the result back.
 */
#include "tests/engine/image/ImageTestSupport.h"

using namespace image_test;

namespace {

// The tests fill this by position, so reordering the fields changes the meaning of their tables.
struct BmpLayout {
    int width = 1;
    int height = 1;
    int bits = 24;
    int compression = 0;
    std::vector<uint32_t> palette;  // 0x00RRGGBB entries
    std::vector<uint32_t> masks;    // red, green, blue
    // makeBmp() adds no padding, so these bytes must include whatever fills each row up to a
    // multiple of 4.
    Bytes pixels;                   // stored rows, as they are in the file
};

// Writes the 14-byte file header, the 40-byte info header, the masks, the palette and then the
// pixels. The pixel offset follows from the sizes: 54 with neither masks nor palette, 54 + 12 = 66
// with three masks, 54 + 64 = 118 with 16 palette entries.
Bytes makeBmp(const BmpLayout& s)
{
    const uint32_t headerEnd = 54 + uint32_t(s.masks.size() * 4);
    const uint32_t offset = headerEnd + uint32_t(s.palette.size() * 4);
    ByteWriter w;
    w.text("BM").u32(offset + uint32_t(s.pixels.size())).u32(0).u32(offset);
    // A negative height survives the cast as two's complement, so -2 is stored as 0xFFFFFFFE and
    // marks a file whose top row comes first.
    w.u32(40).u32(uint32_t(s.width)).u32(uint32_t(s.height)).u16(1).u16(unsigned(s.bits)).u32(uint32_t(s.compression));
    // The colour count stays 0, which in this format means a full palette for the bit depth, even
    // when the layout supplies fewer entries.
    w.u32(0).u32(2835).u32(2835).u32(0).u32(0);
    for (uint32_t m : s.masks)
        w.u32(m);
    // Palette entries are stored blue first with a spare fourth byte: 0xFF0000 is written as 0, 0,
    // 255, 0.
    for (uint32_t c : s.palette)
        w.u8(c).u8(c >> 8).u8(c >> 16).u8(0);
    return w.raw(s.pixels).bytes;
}

// `count` runs of `length` pixels of palette entry `index`.
Bytes runs(int count, unsigned length, unsigned index)
{
    Bytes out;
    for (int i = 0; i < count; ++i)
        out.insert(out.end(), {uint8_t(length), uint8_t(index)});
    return out;
}

// Entries 0 to 3 match the four colour constants below, so small indices in the test data can be
// read as black, red, green and blue.
const std::vector<uint32_t> kPalette16 = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x111111, 0x222222,
                                          0x333333, 0x444444, 0x555555, 0x666666, 0x777777, 0x888888,
                                          0x999999, 0xAAAAAA, 0xBBBBBB, 0xCCCCCC};

constexpr uint32_t kBlack = rgba(0, 0, 0), kRed = rgba(255, 0, 0), kGreen = rgba(0, 255, 0), kBlue = rgba(0, 0, 255);

class BmpTest : public LogTest {
protected:
    // Decodes and returns the pixels; expects success.
    std::vector<uint32_t> decodeOk(const Bytes& file, bool alpha = false)
    {
        KImageBuffer image;
        EXPECT_TRUE(decode(image, K_IMAGE_BMP, file)) << log();
        EXPECT_EQ(image.HasAlpha(), alpha);
        return pixelsOf(image);
    }
};

}  // namespace

TEST_F(BmpTest, UncompressedForms)
{
    // Five- and six-bit channels are only shifted up, so 31 becomes 31 * 8 = 248 and 63 becomes 63
    // * 4 = 252. The 4-bit masks are scaled to the full range instead, so 15 becomes 255. Of the
    // 32-bit bitfield cases, only the one with blue in the lowest byte takes the fourth byte as
    // alpha; the others drop it.
    const struct {
        const char* what;
        // In the 1-bit case 0xA0 is 1010 0000 in binary, so the bottom row is red, black, red;
        // 0x5F starts 010 and gives the top row black, red, black. Its unused bits are set to show
        // that they are ignored.
        BmpLayout layout;
        std::vector<uint32_t> expected;  // top row first
        bool alpha;
    } cases[] = {
        // 3 pixels per row from a 4-byte row; bottom row stored first.
        {"1-bit 3 wide",
         {3, 2, 1, 0, {0x000000, 0xFF0000}, {}, {0xA0, 0, 0, 0, 0x5F, 0xFF, 0xFF, 0xFF}},
         {kBlack, kRed, kBlack, kRed, kBlack, kRed},
         false},
        {"4-bit", {3, 1, 4, 0, kPalette16, {}, {0x12, 0x3F, 0, 0}}, {kRed, kGreen, kBlue}, false},
        {"8-bit", {2, 1, 8, 0, kPalette16, {}, {3, 2, 0, 0}}, {kBlue, kGreen}, false},
        {"16-bit 7FFF",
         {2, 1, 16, 0, {}, {}, {0xFF, 0x7F, 0xFF, 0xFF}},
         {rgba(248, 248, 248), rgba(248, 248, 248)},
         false},
        {"24-bit", {1, 1, 24, 0, {}, {}, {1, 2, 3, 0}}, {rgba(3, 2, 1)}, false},
        {"32-bit alpha 0", {2, 1, 32, 0, {}, {}, {1, 2, 3, 0, 4, 5, 6, 0}}, {rgba(3, 2, 1, 0), rgba(6, 5, 4, 0)}, true},
        {"16-bit 565", {1, 1, 16, 3, {}, {0xF800, 0x07E0, 0x001F}, {0xFF, 0xFF, 0, 0}}, {rgba(248, 252, 248)}, false},
        {"16-bit 555 masks",
         {1, 1, 16, 3, {}, {0x7C00, 0x03E0, 0x001F}, {0x1F, 0x7C, 0, 0}},
         {rgba(248, 0, 248)},
         false},
        {"32-bit RGBX masks",
         {1, 1, 32, 3, {}, {0xFF000000, 0x00FF0000, 0x0000FF00}, {9, 3, 2, 1}},
         {rgba(1, 2, 3)},
         false},
        {"32-bit BGRA masks",
         {1, 1, 32, 3, {}, {0x00FF0000, 0x0000FF00, 0x000000FF}, {3, 2, 1, 7}},
         {rgba(1, 2, 3, 7)},
         true},
        {"32-bit other masks",
         {1, 1, 32, 3, {}, {0x000000FF, 0x0000FF00, 0x00FF0000}, {1, 2, 3, 0}},
         {rgba(1, 2, 3)},
         false},
        {"16-bit 444 masks",
         {1, 1, 16, 3, {}, {0x0F00, 0x00F0, 0x000F}, {0x0F, 0x0F, 0, 0}},
         {rgba(255, 0, 255)},
         false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeOk(makeBmp(c.layout), c.alpha), c.expected) << c.what;
}

TEST_F(BmpTest, TopDownAndShortHeader)
{
    // Height -2 puts the first stored row on top, so index 1 (red) comes before index 2 (green).
    BmpLayout layout{1, -2, 8, 0, kPalette16, {}, {1, 0, 0, 0, 2, 0, 0, 0}};
    EXPECT_EQ(decodeOk(makeBmp(layout)), (std::vector<uint32_t>{kRed, kGreen}));

    // 12-byte header: 16-bit sizes, 3-byte palette entries at byte 26.
    ByteWriter os2;
    // The file size field is 0 and the file must still decode. The pixels start at 32, after 26
    // bytes of headers and two 3-byte palette entries.
    os2.text("BM").u32(0).u32(0).u32(26 + 6).u32(12).u16(2).u16(1).u16(1).u16(8);
    // Entry 0 is red and entry 1 blue, as the bytes run blue, green, red; the indices 1, 0 then
    // give blue, red.
    os2.raw({0, 0, 255, 255, 0, 0}).raw({1, 0, 0, 0});
    EXPECT_EQ(decodeOk(os2.bytes), (std::vector<uint32_t>{kBlue, kRed}));
}

TEST_F(BmpTest, RunLength)
{
    // Drawing starts in the bottom row, which is the second half of each expected list, and pixels
    // that no run touches stay black. In the first case three reds and one green fill the bottom
    // row and the other two greens start the row above.
    const struct {
        const char* what;
        int bits, compression;
        // A pair with a count above 0 is a run. After a 0, the next byte means end of line (0),
        // end of picture (1), a move right and up (2) or that many literal pixels, padded to an
        // even number of bytes. Five RLE8 literals thus need a sixth byte. A literal that the data
        // cuts short is dropped whole, not drawn in part.
        Bytes data;
        std::vector<uint32_t> expected;  // 4 x 2, top row first
    } cases[] = {
        // A run that crosses the row end carries on in the next row.
        {"RLE8 runs wrap rows", 8, 1, {3, 1, 3, 2, 0, 1}, {kGreen, kGreen, kBlack, kBlack, kRed, kRed, kRed, kGreen}},
        {"RLE8 end of line and delta",
         8,
         1,
         {2, 1, 0, 0, 0, 2, 2, 0, 2, 3, 0, 1},
         {kBlack, kBlack, kBlue, kBlue, kRed, kRed, kBlack, kBlack}},
        {"RLE8 literal with pad",
         8,
         1,
         {0, 5, 1, 2, 3, 1, 2, 0, 0, 1},
         {kGreen, kBlack, kBlack, kBlack, kRed, kGreen, kBlue, kRed}},
        {"RLE4 run alternates", 4, 2, {5, 0x12, 0, 1}, {kRed, kBlack, kBlack, kBlack, kRed, kGreen, kRed, kGreen}},
        {"RLE4 literal", 4, 2, {0, 4, 0x31, 0x20, 0, 1}, {kBlack, kBlack, kBlack, kBlack, kBlue, kRed, kGreen, kBlack}},
        {"data ends without end marker",
         8,
         1,
         {4, 3, 1, 1},
         {kRed, kBlack, kBlack, kBlack, kBlue, kBlue, kBlue, kBlue}},
        {"literal cut by end of data",
         8,
         1,
         {4, 1, 0, 5, 1, 2},
         {kBlack, kBlack, kBlack, kBlack, kRed, kRed, kRed, kRed}},
    };
    for (const auto& c : cases) {
        BmpLayout layout{4, 2, c.bits, c.compression, kPalette16, {}, c.data};
        EXPECT_EQ(decodeOk(makeBmp(layout)), c.expected) << c.what;
    }
}

TEST_F(BmpTest, Refusals)
{
    // The sizes sit right at the limits. The truncated file has 47 of the 48 bytes that four
    // 12-byte rows need. The too large one has 129 runs of 255, or 32895 pixels, just enough to
    // fill its first row of 32768, so that the size limit is what refuses it and not the first-row
    // rule.
    const struct {
        const char* what;
        Bytes file;
        const char* message;  // nullptr: fails silently
    } cases[] = {
        {"2 bits", makeBmp({1, 1, 2, 0, {}, {}, {0, 0, 0, 0}}),
         "BMP: unsupported bit depth of 2 for uncompressed data"},
        {"RLE8 at 4 bits", makeBmp({1, 1, 4, 1, kPalette16, {}, {0, 1}}),
         "BMP: unsupported bit depth of 4 for RLE8 method"},
        {"RLE4 at 8 bits", makeBmp({1, 1, 8, 2, kPalette16, {}, {0, 1}}),
         "BMP: unsupported bit depth of 8 for RLE4 method"},
        {"masks at 24 bits", makeBmp({1, 1, 24, 3, {}, {1, 2, 3}, {0, 0, 0, 0}}),
         "BMP: unsupported bit depth of 24 for bitfields method"},
        {"compression 4", makeBmp({1, 1, 24, 4, {}, {}, {0, 0, 0, 0}}), "BMP: unsupported compression method 4"},
        {"truncated rows", makeBmp({4, 4, 24, 0, {}, {}, Bytes(12 * 3 + 11)}), "BMP: file is too short"},
        {"too large", makeBmp({1 << 15, 1 << 14, 8, 1, kPalette16, {}, runs(129, 255, 1)}), "exceeds the limit"},
        // Checked against the file before the size limit and the allocation.
        {"24-bit 30000 x 30000 in 60 bytes", makeBmp({30000, 30000, 24, 0, {}, {}, Bytes(6)}),
         "BMP: file is too short"},
        // Run-length data that ends before one row's worth of pixels is drawn.
        {"RLE8 immediate end", makeBmp({4, 2, 8, 1, kPalette16, {}, {0, 1}}),
         "BMP: run-length data ends before the first row is drawn"},
        {"RLE4 delta past the end", makeBmp({4, 2, 4, 2, kPalette16, {}, {0, 2, 1, 9, 1, 0x11}}),
         "BMP: run-length data ends before the first row is drawn"},
        {"RLE8 3 of 4 pixels", makeBmp({4, 2, 8, 1, kPalette16, {}, {3, 1}}),
         "BMP: run-length data ends before the first row is drawn"},
        {"RLE8 16384 x 16384 drawing 2 pixels", makeBmp({16384, 16384, 8, 1, kPalette16, {}, {1, 1, 0, 0, 1, 1}}),
         "BMP: run-length data ends before the first row is drawn"},
        {"width 0", makeBmp({0, 1, 24, 0, {}, {}, {0, 0, 0, 0}}), nullptr},
        {"negative width", makeBmp({-5, 1, 24, 0, {}, {}, {0, 0, 0, 0}}), nullptr},
        {"height 0", makeBmp({1, 0, 24, 0, {}, {}, {0, 0, 0, 0}}), nullptr},
        {"13 bytes", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, nullptr},
        {"header size 39", ByteWriter().text("BM").u32(0).u32(0).u32(54).u32(39).raw(Bytes(40)).bytes, nullptr},
        {"not BM", ByteWriter().text("MB").raw(Bytes(60)).bytes, nullptr},
    };
    for (const auto& c : cases) {
        // Starts with a red pixel, so the check at the end of the loop can tell whether a failed
        // decode touched the buffer.
        KImageBuffer image = makeImage(1, 1, {kRed});
        // The log keeps growing from case to case, so only the text added after this point belongs
        // to this one.
        std::string before = log();
        EXPECT_FALSE(decode(image, K_IMAGE_BMP, c.file)) << c.what;
        std::string added = log().substr(before.size());
        if (c.message)
            EXPECT_NE(added.find(c.message), std::string::npos) << c.what << ": " << added;
        else
            EXPECT_EQ(added, "") << c.what;
        EXPECT_EQ(pixelsOf(image), std::vector<uint32_t>{kRed}) << "failure keeps the buffer: " << c.what;
    }
}

TEST_F(BmpTest, LastRowNeedsNoPaddingAndPaletteBeyondTheFileIsBlack)
{
    // 24-bit 1 x 2: the last row's padding byte is missing.
    Bytes file = makeBmp({1, 2, 24, 0, {}, {}, {1, 2, 3, 0, 4, 5, 6}});
    // The seven bytes are a bottom row of 3 plus its padding, then a top row of 3 that ends the
    // file.
    EXPECT_EQ(decodeOk(file), (std::vector<uint32_t>{rgba(6, 5, 4), rgba(3, 2, 1)}));

    // An 8-bit file whose palette holds 1 entry and ends at the pixel data:
    // index 200 reads whatever follows within the file, index 255 past it.
    Bytes pal = makeBmp({2, 1, 8, 0, {0xFF0000}, {}, {200, 255, 0, 0}});
    std::vector<uint32_t> px = decodeOk(pal);
    // Entry 255 would start at 54 + 255 * 4 = 1074, far beyond the 62 bytes of this file.
    EXPECT_EQ(px[1], kBlack);
}

TEST_F(BmpTest, EncodeRoundTrips)
{
    const std::vector<uint32_t> px = {rgba(1, 2, 3, 4),      rgba(5, 6, 7, 8),     rgba(9, 10, 11, 0),
                                      rgba(12, 13, 14, 255), rgba(15, 16, 17, 18), rgba(19, 20, 21, 22)};
    for (bool alpha : {false, true}) {
        for (KImageType type : {K_IMAGE_BMP, K_IMAGE_TGA}) {
            KImageBuffer source = makeImage(3, 2, px, alpha);
            unsigned char* out = nullptr;
            int size = 0;
            ASSERT_TRUE(source.Encode(type, &out, &size, 0));
            // BMP rows are padded to 4 bytes, so 3 pixels of 3 bytes take 12 and both variants
            // come to 54 + 24 = 78. TGA rows aren't padded: 18 + 18 = 36, or 18 + 24 = 42 with
            // alpha.
            int expectedSize = type == K_IMAGE_BMP ? 54 + (alpha ? 24 : 2 * 12) : 18 + 6 * (alpha ? 4 : 3);
            EXPECT_EQ(size, expectedSize);
            KImageBuffer back;
            ASSERT_TRUE(back.Decode(type, out, size));
            // The caller owns the encoded array, and it can go only after the decode that reads
            // from it.
            delete[] out;
            EXPECT_EQ(back.HasAlpha(), alpha);
            // Without alpha the stored file has no fourth channel, so the varied alpha values of
            // the source must come back as 255.
            std::vector<uint32_t> expected = px;
            if (!alpha)
                for (uint32_t& p : expected)
                    p |= 0xFF000000u;
            EXPECT_EQ(pixelsOf(back), expected) << "type " << type << " alpha " << alpha;
        }
    }
}
