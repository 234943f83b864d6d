/*
 * Builds small GIF files in memory and checks the decoder against them. lzwLiterals() packs colour
 * indices into valid image data without doing any compression, makeGif() wraps them in a header,
 * colour tables and an image descriptor, and the tests compare the decoded canvas. They cover
 * frames larger than the screen, interlacing, the choice of colour table, damaged data that still
 * yields a picture, and files that must be refused with or without a message.
 */
#include "tests/engine/image/ImageTestSupport.h"

using namespace image_test;

namespace {

// LZW data that holds only literal codes (a clear code before the table would
// widen the codes), in sub-blocks with the zero terminator.
Bytes lzwLiterals(int minSize, const std::vector<unsigned>& indices, std::vector<unsigned> extraCodes = {})
{
    Bytes packed;
    uint32_t acc = 0;
    int bits = 0;
    // The code width never changes here, so the decoder's must not either; the clear codes below
    // see to that.
    const int width = minSize + 1;
    auto emit = [&](unsigned code) {
        // Codes are packed from the lowest bit up. With 3-bit codes, clear (4) followed by literal
        // 1 gives 4 + (1 << 3) = 0x0C.
        acc |= code << bits;
        bits += width;
        while (bits >= 8) {
            packed.push_back(uint8_t(acc));
            acc >>= 8;
            bits -= 8;
        }
    };
    const unsigned clear = 1u << minSize;
    // Each literal after the first adds a table entry, and codes widen once the table is full. For
    // a minimum size of 2 the first free code is 6, so a third literal would bring it to 8 and
    // force 4-bit codes; stopping at 2 literals avoids that. The lower bound of 1 matters for a
    // size of 1, where the formula gives 0.
    const int chunk = std::max(1, (1 << minSize) - 2);
    emit(clear);
    int since = 0;
    for (unsigned index : indices) {
        if (since == chunk) {
            emit(clear);
            since = 0;
        }
        emit(index);
        ++since;
    }
    // These go in as they are, without a clear code, so a test can place an invalid code right
    // after its literals.
    for (unsigned code : extraCodes)
        emit(code);
    emit(clear + 1);
    // The last few bits still need a byte of their own; the rest of it is zero.
    if (bits > 0)
        packed.push_back(uint8_t(acc));
    Bytes out;
    out.push_back(uint8_t(minSize));
    // A sub-block's length is a single byte, so longer data is split into pieces of at most 255,
    // and a block of length 0 ends the list.
    for (std::size_t i = 0; i < packed.size(); i += 255) {
        std::size_t n = std::min<std::size_t>(255, packed.size() - i);
        out.push_back(uint8_t(n));
        out.insert(out.end(), packed.begin() + long(i), packed.begin() + long(i + n));
    }
    out.push_back(0);
    return out;
}

// Filled by position in the tests, so the field order matters. An empty table is left out of the
// file and its flag stays clear.
struct GifLayout {
    unsigned screenWidth = 2, screenHeight = 2;
    std::vector<uint32_t> globalTable;  // 0xRRGGBB; size a power of two
    unsigned background = 0;
    Bytes extensions;
    unsigned left = 0, top = 0, width = 2, height = 2;
    bool interlaced = false;
    std::vector<uint32_t> localTable;
    Bytes lzw;
};

// The format stores a table size as n for 2^(n + 1) entries: 2 entries give 0, 4 give 1 and 256
// give 7.
unsigned tableBits(std::size_t entries)
{
    unsigned bits = 0;
    while ((2u << bits) < entries)
        ++bits;
    return bits;
}

void writeTable(ByteWriter& w, const std::vector<uint32_t>& table)
{
    for (uint32_t c : table)
        w.u8(c >> 16).u8(c >> 8).u8(c);
}

Bytes makeGif(const GifLayout& s)
{
    ByteWriter w;
    w.text("GIF89a").u16(s.screenWidth).u16(s.screenHeight);
    w.u8(s.globalTable.empty() ? 0 : 0x80 | tableBits(s.globalTable.size())).u8(s.background).u8(0);
    writeTable(w, s.globalTable);
    w.raw(s.extensions);
    // 0x40 marks interlacing; 0x80 announces a local table, with its size in the lowest bits.
    unsigned packed = (s.interlaced ? 0x40 : 0) | (s.localTable.empty() ? 0 : 0x80 | tableBits(s.localTable.size()));
    w.u8(0x2C).u16(s.left).u16(s.top).u16(s.width).u16(s.height).u8(packed);
    writeTable(w, s.localTable);
    w.raw(s.lzw).u8(0x3B);
    // Room the table checks ask for beyond the tables themselves.
    return w.raw(Bytes(16, 0)).bytes;
}

constexpr uint32_t kRed = rgba(255, 0, 0), kGreen = rgba(0, 255, 0), kBlue = rgba(0, 0, 255),
                   kWhite = rgba(255, 255, 255);
// In the same order as the constants above, so index 0 is red, 1 green, 2 blue and 3 white.
const std::vector<uint32_t> kTable = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

class GifTest : public LogTest {
protected:
    KImageBuffer decodeOk(const GifLayout& layout)
    {
        KImageBuffer image;
        EXPECT_TRUE(decode(image, K_IMAGE_GIF, makeGif(layout))) << log();
        EXPECT_FALSE(image.HasAlpha());
        return image;
    }
};

}  // namespace

TEST_F(GifTest, ImageBeyondTheScreenGrowsTheCanvas)
{
    std::vector<unsigned> indices;
    // Only indices 0 to 2 are used, so any white pixel in the result must come from background
    // index 3.
    for (unsigned i = 0; i < 400; ++i)
        indices.push_back(i % 3);
    GifLayout layout{16, 16, kTable, 3, {}, 10, 5, 20, 20, false, {}, lzwLiterals(2, indices)};
    KImageBuffer image = decodeOk(layout);
    // The frame starts at (10, 5) and is 20 x 20, so the canvas grows from 16 x 16 to 10 + 20 = 30
    // by 5 + 20 = 25.
    ASSERT_EQ(image.GetWidth(), 30);
    ASSERT_EQ(image.GetHeight(), 25);
    EXPECT_EQ(pixelAt(image, 0, 0), kWhite);
    EXPECT_EQ(pixelAt(image, 9, 24), kWhite);
    EXPECT_EQ(pixelAt(image, 29, 4), kWhite);
    EXPECT_EQ(pixelAt(image, 10, 5), kRed);
    EXPECT_EQ(pixelAt(image, 11, 5), kGreen);
    EXPECT_EQ(pixelAt(image, 29, 24), std::vector<uint32_t>({kRed, kGreen, kBlue})[399 % 3]);
}

TEST_F(GifTest, InterlacedRowsAndTables)
{
    // Stored rows 0..7 of a 1 x 8 interlaced image, no colour tables: greys.
    GifLayout interlaced{1, 8, {}, 0, {}, 0, 0, 1, 8, true, {}, lzwLiterals(3, {0, 1, 2, 3, 4, 5, 6, 7})};
    KImageBuffer image = decodeOk(interlaced);
    // Interlaced rows arrive in four passes: every 8th row from 0, every 8th from 4, every 4th
    // from 2, then the odd rows.
    const unsigned rowOf[8] = {0, 4, 2, 6, 1, 3, 5, 7};
    for (unsigned stored = 0; stored < 8; ++stored)
        EXPECT_EQ(pixelAt(image, 0, int(rowOf[stored])), rgba(stored, stored, stored)) << stored;

    // A local table replaces the first entries of the global one.
    GifLayout local{2, 1, kTable, 0, {}, 0, 0, 2, 1, false, {0x123456, 0x654321}, lzwLiterals(2, {1, 2})};
    // Index 1 takes its colour from the two-entry local table, while index 2 lies beyond it and
    // still finds the global blue.
    EXPECT_EQ(pixelsOf(decodeOk(local)), (std::vector<uint32_t>{rgba(0x65, 0x43, 0x21), kBlue}));

    // The transparency index of a graphic control block is not used.
    Bytes control = {0x21, 0xF9, 4, 0x01, 0, 0, 1, 0};
    Bytes comment = {0x21, 0xFE, 3, 'a', 'b', 'c', 0};
    control.insert(control.end(), comment.begin(), comment.end());
    GifLayout transparent{2, 1, kTable, 0, control, 0, 0, 2, 1, false, {}, lzwLiterals(2, {1, 0})};
    // The control block names index 1 as transparent, yet that pixel is drawn in plain green. Both
    // extension blocks are skipped on the way to the image.
    EXPECT_EQ(pixelsOf(decodeOk(transparent)), (std::vector<uint32_t>{kGreen, kRed}));

    // Indices past the 256-entry palette are clamped to its last entry.
    GifLayout wide{2, 1, {}, 0, {}, 0, 0, 2, 1, false, {}, lzwLiterals(11, {2000, 9})};
    // A minimum size of 11 allows literals up to 2047, so 2000 is a valid code but beyond the
    // palette, and it becomes 255. Without any table, an index is its own grey level.
    EXPECT_EQ(pixelsOf(decodeOk(wide)), (std::vector<uint32_t>{rgba(255, 255, 255), rgba(9, 9, 9)}));

    // Many literals: clear codes between them keep the width (exercises table resets).
    std::vector<unsigned> many(600);
    // At a minimum size of 8 a clear code follows each 254 literals, so 600 pixels pass through
    // two extra resets. The last one is 599 * 7 = 4193, which leaves 97.
    for (unsigned i = 0; i < many.size(); ++i)
        many[i] = (i * 7) % 256;
    GifLayout long_{600, 1, {}, 0, {}, 0, 0, 600, 1, false, {}, lzwLiterals(8, many)};
    KImageBuffer longImage = decodeOk(long_);
    EXPECT_EQ(pixelAt(longImage, 599, 0), rgba((599 * 7) % 256, (599 * 7) % 256, (599 * 7) % 256));
}

TEST_F(GifTest, LzwErrorsKeepWhatWasDecoded)
{
    // After the first literal the next free code is 6: code 7 is invalid.
    GifLayout bad{1, 4, kTable, 3, {}, 0, 0, 1, 4, false, {}, lzwLiterals(2, {0}, {7})};
    // The frame is one pixel wide, so a single literal completes the first row and the decode
    // counts as a success despite the error; the remaining rows show the background.
    EXPECT_EQ(pixelsOf(decodeOk(bad)), (std::vector<uint32_t>{kRed, kWhite, kWhite, kWhite}));
    EXPECT_TRUE(logged("GIF: invalid LZW code"));

    // Data that ends early (here: the file ends) leaves the background.
    Bytes cut = ByteWriter().text("GIF89a").u16(1).u16(3).raw({0, 2, 0, 0x2C, 0, 0, 0, 0, 1, 0, 3, 0, 0}).bytes;
    // Minimum size 2, a sub-block of one byte, and then nothing: neither an end code nor a closing
    // block. With no table, background index 2 is grey level 2.
    cut.insert(cut.end(), {2, 1, 0x0C});  // clear, then literal 1
    KImageBuffer image;
    ASSERT_TRUE(decode(image, K_IMAGE_GIF, cut));
    EXPECT_EQ(pixelsOf(image), (std::vector<uint32_t>{rgba(1, 1, 1), rgba(2, 2, 2), rgba(2, 2, 2)}));
}

TEST_F(GifTest, Refusals)
{
    GifLayout ok{2, 1, kTable, 0, {}, 0, 0, 2, 1, false, {}, lzwLiterals(2, {0, 1})};
    Bytes good = makeGif(ok);
    // The canvas that is too large holds a 1 x 1 frame at its far corner, so one literal fills the
    // frame's first row and only the size limit can refuse it. A minimum code size of 12 would
    // need 13-bit codes, one bit more than GIF allows.
    const struct {
        const char* what;
        Bytes file;
        const char* message;
    } cases[] = {
        {"minimum code size 12", makeGif({2, 1, {}, 0, {}, 0, 0, 2, 1, false, {}, {12, 1, 0, 0}}),
         "GIF: invalid LZW minimum code size 12"},
        {"minimum code size 0", makeGif({2, 1, {}, 0, {}, 0, 0, 2, 1, false, {}, {0, 1, 0, 0}}),
         "GIF: invalid LZW minimum code size 0"},
        {"12 bytes", Bytes(good.begin(), good.begin() + 12), nullptr},
        {"not GIF", ByteWriter().text("GIX89a").raw(Bytes(40)).bytes, nullptr},
        {"global table past the end", Bytes(good.begin(), good.begin() + 30), nullptr},
        {"trailer first", ByteWriter().text("GIF89a").u16(1).u16(1).raw({0, 0, 0, 0x3B}).raw(Bytes(8)).bytes, nullptr},
        {"unknown block", ByteWriter().text("GIF89a").u16(1).u16(1).raw({0, 0, 0, 0x99}).raw(Bytes(8)).bytes, nullptr},
        {"extension runs out", ByteWriter().text("GIF89a").u16(1).u16(1).raw({0, 0, 0, 0x21, 0xFE, 9, 1, 2}).bytes,
         nullptr},
        {"descriptor cut", ByteWriter().text("GIF89a").u16(1).u16(1).raw({0, 0, 0, 0x2C, 0, 0, 0}).bytes, nullptr},
        {"local table past the end",
         ByteWriter().text("GIF89a").u16(1).u16(1).raw({0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x87}).bytes, nullptr},
        {"canvas too large", makeGif({65535, 65535, {}, 0, {}, 65534, 65534, 1, 1, false, {}, lzwLiterals(2, {0})}),
         "GIF: image of 65535 x 65535 pixels exceeds the limit"},
        // Data that ends before one row of the frame is drawn.
        {"16384 x 16384 from one pixel",
         makeGif({16384, 16384, {}, 0, {}, 0, 0, 16384, 16384, false, {}, lzwLiterals(2, {0})}),
         "GIF: image data ends before the first row of the frame is drawn"},
        {"3 of 4 pixels", makeGif({4, 4, {}, 0, {}, 0, 0, 4, 4, false, {}, lzwLiterals(2, {0, 1, 2})}),
         "GIF: image data ends before the first row of the frame is drawn"},
        {"empty frame", makeGif({4096, 4096, {}, 0, {}, 0, 0, 0, 0, false, {}, lzwLiterals(2, {})}),
         "GIF: image data ends before the first row of the frame is drawn"},
        {"no image data", makeGif({4096, 4096, {}, 0, {}, 0, 0, 4096, 4096, false, {}, {2, 0}}),
         "GIF: image data ends before the first row of the frame is drawn"},
    };
    for (const auto& c : cases) {
        KImageBuffer image;
        std::string before = log();
        EXPECT_FALSE(decode(image, K_IMAGE_GIF, c.file)) << c.what;
        // The log is shared by the whole loop, so cutting off the earlier text keeps one case's
        // message from satisfying the next.
        std::string added = log().substr(before.size());
        if (c.message)
            EXPECT_NE(added.find(c.message), std::string::npos) << c.what << ": " << added;
        else
            EXPECT_EQ(added, "") << c.what;
    }
}
