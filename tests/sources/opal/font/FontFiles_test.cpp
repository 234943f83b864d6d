/*
 * Loads TrueType and XML bitmap fonts through Opal::FontRenderer and checks what ends up in the
 * glyph table, the pages and the log. The TrueType tests bake a real font at several sizes, then
 * hand altered bytes straight to the byte loader to see them refused. The bitmap tests first write
 * a small document, and a page image where one is wanted, then load by a path relative to the game
 * directory. The log grows through a test, so a check must look for text that no earlier step
 * could have written.
 */
#include <gtest/gtest.h>

#include "engine/image/KImageBuffer.h"
#include "sources/opal/font/FontLoader.h"
#include "tests/sources/opal/font/FontTestSupport.h"

namespace font_test {
namespace {

class TrueTypeFont : public FontTest {
protected:
    std::string Installed()
    {
        const std::string path = m_root / "fonts/dejavu/DejaVuSans.ttf";
        CopyFile(kDejaVu, path);
        return path;
    }
};

TEST_F(TrueTypeFont, BakesDejaVuAtTwelvePixels)
{
    Opal::FontRenderer font(12);
    ASSERT_TRUE(font.LoadFile(Installed()));
    ASSERT_TRUE(font.IsLoaded());
    EXPECT_LT(font.height, 20);
    EXPECT_GT(font.ascent, 0);
    EXPECT_GT(font.descent, 0);
    EXPECT_TRUE(std::is_sorted(font.glyphs.begin(), font.glyphs.end(),
                               [](const auto& a, const auto& b) { return a.code < b.code; }));
    for (const Opal::FontGlyph& g : font.glyphs) {
        // sx2 and sy2 are inclusive, so 255 is the last column or row of a 256 pixel page.
        EXPECT_LT(g.sx2, 256) << g.code;
        EXPECT_LT(g.sy2, 256) << g.code;
        EXPECT_EQ(0, g.page);
    }
    EXPECT_LE(font.pages[0]->GetWidth(), 256);
    EXPECT_EQ(nullptr, font.pages[1].Get());

    const Opal::FontGlyph* space = font.FindGlyph(' ');
    ASSERT_NE(nullptr, space);
    EXPECT_EQ(space->sx1, space->sx2) << "the space has no pixels";
    EXPECT_GT(space->advance, 0);
    for (uint32_t cyrillic : {0x0416u, 0x0439u, 0x0457u, 0x040Eu})
        EXPECT_TRUE(font.HasGlyph(cyrillic)) << cyrillic;
    EXPECT_TRUE(font.HasGlyph(0x017Cu));
    EXPECT_FALSE(font.HasGlyph(0x4E00u));
    EXPECT_GT(font.StringWidth("Hello"), 20.0f);
}

// A page is at most 256, 512 or 1024 pixels (line heights below 20, below 48,
// above) and holds every glyph placed on it with an empty texel after it. At
// 10, 14, 18 and 44 a row would otherwise end exactly on the limit.
TEST_F(TrueTypeFont, PagesStayWithinTheirLimitAndHoldTheirGlyphs)
{
    const std::string path = Installed();
    for (int size : {10, 14, 18, 28, 44, 60}) {
        SCOPED_TRACE("size " + std::to_string(size));
        Opal::FontRenderer font(size);
        ASSERT_TRUE(font.LoadFile(path));
        // The limit follows the line height the font ended up with, not the requested size: a
        // height of 19 gives 256, 20 gives 512 and 48 gives 1024.
        const int limit = font.height < 20 ? 256 : (font.height < 48 ? 512 : 1024);
        for (const auto& page : font.pages) {
            if (page.Get() == nullptr)
                continue;
            EXPECT_LE(page->GetWidth(), limit);
            EXPECT_LE(page->GetHeight(), limit);
        }
        for (const Opal::FontGlyph& g : font.glyphs) {
            ASSERT_NE(nullptr, font.pages[g.page].Get()) << g.code;
            // Compared with the page's real size, which may be smaller than the limit. The edges
            // are inclusive, so on a page 200 wide the largest sx2 allowed is 199.
            EXPECT_LT(g.sx2, font.pages[g.page]->GetWidth()) << g.code;
            EXPECT_LT(g.sy2, font.pages[g.page]->GetHeight()) << g.code;
        }
    }
}

TEST_F(TrueTypeFont, LargeSizesAreCappedAndPagesLimitedToEight)
{
    Opal::FontRenderer font(600);
    ASSERT_TRUE(font.LoadFile(Installed()));
    EXPECT_EQ(512, font.GetSize());
    EXPECT_NE(std::string::npos, log().find("size 600 is above 512"));
    const std::string warning = "maximum graphics per font reached, some characters will be missing, WARNING.";
    const std::size_t first = log().find(warning);
    ASSERT_NE(std::string::npos, first);
    // Searching again from first + 1 finds only a second occurrence, so npos means one line
    // however many glyphs were left out.
    EXPECT_EQ(std::string::npos, log().find(warning, first + 1)) << "logged once";
    for (const auto& page : font.pages) {
        ASSERT_NE(nullptr, page.Get());
        EXPECT_LE(page->GetWidth(), 2048);
    }
    for (const Opal::FontGlyph& g : font.glyphs)
        EXPECT_LT(g.page, 8);
}

TEST_F(TrueTypeFont, RefusesDamagedFiles)
{
    const std::string good = files_test::readFile(kDejaVu);
    // Returns a copy of the good file with bytes written over it from offset at; good itself stays
    // untouched, which the last check of the test needs.
    auto patched = [&](std::size_t at, std::initializer_list<unsigned char> bytes) {
        std::string s = good;
        std::size_t k = at;
        for (unsigned char b : bytes)
            s[k++] = static_cast<char>(b);
        return s;
    };
    // Numbers in the font file are big-endian. Bytes 4 and 5 hold the table count, which becomes
    // 65535. The first table record starts at 12 and its offset field lies 8 bytes in, so bytes 20
    // to 23 become 0x7FFFFFFF, far past the end. OTTO at the start is the tag of a font with CFF
    // outlines.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"text", "hello, this is not a font at all"},
        {"truncated", good.substr(0, 2000)},
        {"table count", patched(4, {0xFF, 0xFF})},
        {"table offset", patched(12 + 8, {0x7F, 0xFF, 0xFF, 0xFF})},
        {"cff outlines", patched(0, {'O', 'T', 'T', 'O'})},
    };
    for (const Case& c : cases) {
        Opal::FontRenderer font(12);
        font.path = "x.ttf";
        EXPECT_FALSE(Opal::LoadTrueTypeFontFromBytes(font, reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                                     c.bytes.size()))
            << c.what;
    }
    Opal::FontRenderer font(12);
    EXPECT_TRUE(
        Opal::LoadTrueTypeFontFromBytes(font, reinterpret_cast<const unsigned char*>(good.data()), good.size()));
}

TEST_F(TrueTypeFont, TinyFontWithACompositeGlyph)
{
    // The fuzz seed: 'A' a square, 'B' a composite of it, an empty space.
    std::string bytes = files_test::readFile(std::string(VELTRA_SOURCE_DIR) + "/fuzz/corpus/font_truetype/tiny.bin");
    ASSERT_GT(bytes.size(), 1u);
    bytes.erase(0, 1);
    Opal::FontRenderer font(20);
    ASSERT_TRUE(
        Opal::LoadTrueTypeFontFromBytes(font, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    EXPECT_TRUE(font.HasGlyph('A'));
    EXPECT_TRUE(font.HasGlyph('B'));
    EXPECT_TRUE(font.HasGlyph(' '));
    // 'B' made to contain itself: refused instead of recursing without end.
    const std::size_t self = bytes.find(std::string("\x00\x03\x00\x01", 4));
    // The pattern is a component's flags, 0x0003, and its glyph index, 0x0001. Without this check
    // a miss would make self + 3 wrap round to 2 and change the file header instead.
    ASSERT_NE(std::string::npos, self);
    // Low byte of the big-endian glyph index: component 1, the square, becomes 2, which is 'B'
    // itself.
    bytes[self + 3] = 2;
    EXPECT_FALSE(
        Opal::LoadTrueTypeFontFromBytes(font, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}

class BitmapFont : public FontTest {
protected:
    // Writes a page of solid white in the format that the extension of path selects. A failed
    // ASSERT returns from this helper only; the calling test goes on without the page.
    void WritePage(const std::string& path)
    {
        KImageBuffer buffer;
        KPixelArray pixels;
        pixels.Allocate(32 * 32);
        std::fill(pixels.Get(), pixels.Get() + 32 * 32, 0xFFFFFFFFu);
        buffer.Set(32, 32, true, pixels);
        unsigned char* data = nullptr;
        int size = 0;
        ASSERT_TRUE(buffer.Encode(KImageBuffer::GetTypeFromExtension(path.c_str()), &data, &size, 90));
        files_test::writeFile(path, std::string(reinterpret_cast<char*>(data), static_cast<std::size_t>(size)));
        delete[] data;
    }
    // planePath goes into a single-quoted attribute unescaped, so it must hold no quote, ampersand
    // or less-than sign. 'A' covers columns 0 to 7 and 'B' 8 to 15, both advancing by 9.
    void WriteFont(const std::string& name, const char* planePath)
    {
        files_test::writeFile(m_game + "/fonts/" + name,
                              std::string("<?xml version='1.0'?><redidfont size='16' height='20' ascent='15' "
                                          "descent='5'><imageplanes><Plane id='0' path='") +
                                  planePath +
                                  "'/></imageplanes><fonttable>"
                                  "<char code='65' sx1='0' sy1='0' sx2='7' sy2='11' advance='9'/>"
                                  "<char code='66' sx1='8' sy1='0' sx2='15' sy2='11' advance='9'/>"
                                  "</fonttable></redidfont>");
    }
};

TEST_F(BitmapFont, LoadsPagesBesideTheDocument)
{
    WritePage(m_game + "/fonts/page0.png");
    // The extension is upper case and the root element is written redidfont, so this load also
    // shows that neither depends on case.
    WriteFont("small.XML", "page0");
    Opal::FontRenderer font(16);
    ASSERT_TRUE(font.LoadFile("fonts/small.XML"));
    EXPECT_TRUE(font.IsLoaded());
    EXPECT_EQ(20, font.GetLineHeight());
    EXPECT_EQ(18.0f, font.StringWidth("AB"));
    ASSERT_EQ(1u, images.loaded.size());
    // The document names the page without an extension; the loader looked in the document's own
    // directory and added .png.
    EXPECT_EQ("fonts/page0.png", images.loaded[0]);
    EXPECT_EQ(1u, manager->GetLoadedStateCount());
}

TEST_F(BitmapFont, FailuresAreReported)
{
    WriteFont("nopage.xml", "missing");
    files_test::writeFile(m_game + "/fonts/noroot.xml", "<Other/>");
    files_test::writeFile(m_game + "/fonts/broken.xml", "<RedidFont");
    struct Case {
        const char* path;
        const char* logged;  // "" when nothing is logged
    } cases[] = {
        {"fonts/nopage.xml", "Could not load Glyph Page: missing"},
        {"fonts/noroot.xml", "Could not Find <RedidFont> tag in fonts/noroot.xml"},
        {"fonts/broken.xml", "ParseDOMFile() Opening fonts/broken.xml"},
        {"fonts/absent.xml", ""},
        {"fonts/small.fnt", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        Opal::FontRenderer font(16);
        EXPECT_FALSE(font.LoadFile(c.path)) << c.path;
        // An empty string skips the log check. The expected messages differ from one another, so a
        // match cannot stem from an earlier case in the same log.
        if (*c.logged != 0) {
            EXPECT_NE(std::string::npos, log().find(c.logged)) << c.path;
        }
    }
    EXPECT_EQ(0u, manager->GetLoadedStateCount());
}

}  // namespace
// Counts inside a glyph that the glyph's bytes cannot hold: the font is
// refused with a log line (the rasteriser would read on past the glyph, and
// baking 65535 points for every character takes minutes).
TEST_F(TrueTypeFont, GlyphCountsBeyondTheGlyphsBytesAreRefused)
{
    std::string bytes = files_test::readFile(std::string(VELTRA_SOURCE_DIR) + "/fuzz/corpus/font_truetype/tiny.bin");
    ASSERT_GT(bytes.size(), 1u);
    bytes.erase(0, 1);
    // The square 'A': one contour, box (100, 0)-(900, 1400), last point 3, no instructions.
    const std::string square("\x00\x01\x00\x64\x00\x00\x03\x84\x05\x78\x00\x03\x00\x00", 14);
    // Start of the square's glyph data; patched counts its offsets from here, so 0 is the contour
    // count, 10 the last point index and 12 the instruction length.
    const std::size_t at = bytes.find(square);
    ASSERT_NE(std::string::npos, at);
    auto patched = [&](std::size_t offset, std::initializer_list<unsigned char> values) {
        std::string s = bytes;
        for (unsigned char v : values)
            s[at + offset++] = static_cast<char>(v);
        return s;
    };
    // A last point index of 0xFFFE means 65535 points, as the index counts from 0. In the last
    // case 0x00FE gives 255 points without instructions, then flag 0x09 has the repeat bit and
    // 0xFE repeats it 254 times: 1 + 254 flags fit in two bytes, so the flags pass and the
    // coordinates, four bytes a point or 1020 in all, overrun the glyph.
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"65535 points", patched(10, {0xFF, 0xFE}), "point flags past the end of a glyph"},
        {"256 instruction bytes", patched(12, {0x01, 0x00}), "instructions past the end of a glyph"},
        {"32767 contours", patched(0, {0x7F, 0xFF}), "contour ends past the end of a glyph"},
        {"coordinates of 255 points", patched(10, {0x00, 0xFE, 0x00, 0x00, 0x09, 0xFE}),
         "point coordinates past the end of a glyph"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The sound file of the same size loads just before: a file checked
        // once is recognised by its bytes, and one changed byte is not it.
        Opal::FontRenderer sound(20);
        EXPECT_TRUE(
            Opal::LoadTrueTypeFontFromBytes(sound, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
        Opal::FontRenderer font(20);
        font.path = "counts.ttf";
        // Marks the end of the log so far, so the message is searched for only in what this load
        // adds.
        const std::string before = log();
        EXPECT_FALSE(Opal::LoadTrueTypeFontFromBytes(font, reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                                     c.bytes.size()));
        EXPECT_NE(log().substr(before.size()).find(std::string("FontLoaderSTB: counts.ttf: refused: ") + c.reason),
                  std::string::npos)
            << log().substr(before.size());
    }
}

}  // namespace font_test
