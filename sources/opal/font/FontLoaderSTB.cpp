// TrueType/OpenType fonts baked into glyph pages at load time: every code
// point of the font manager's character set is placed on pages of at most
// 256, 512 or 1024 pixels (by line height), rasterised as white pixels with
// the coverage as alpha, one sample per pixel.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/image/KImageBuffer.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/font/FontFiles.h"
#include "sources/opal/font/FontLoader.h"
#include "sources/opal/font/FontManager.h"
#include "sources/opal/font/Utf8Reader.h"
#include "sources/opal/image/ImageBase.h"

namespace Opal {
namespace {
void* StbAllocate(long long size)
{
    if (size < 0 || size > (1LL << 28))
        return nullptr;
    return std::calloc(1, static_cast<std::size_t>(size) + 64);
}
}  // namespace
}  // namespace Opal

// The rasteriser's implementation lives in this file only. Its debug
// assertions would stop the program on malformed fonts; the checks before it
// (CheckTrueTypeBytes) refuse what it cannot handle.
#define STBTT_assert(x) ((void)0)
// Every allocation of the rasteriser gets a zeroed margin: on some malformed
// outlines it reads one element past its own vertex array.
// Sizes that come out negative or absurd from a malformed glyph box are
// refused (the rasteriser then draws nothing).
#define STBTT_malloc(x, u) ((void)(u), Opal::StbAllocate(static_cast<long long>(x)))
#define STBTT_free(x, u) ((void)(u), std::free(x))
#define STB_TRUETYPE_IMPLEMENTATION
#include "sources/opal/font/StbTrueType.h"

namespace Opal {

namespace {

// Zero bytes behind the font data: reads that run on from a checked offset
// (contours of one glyph, character-map arrays) end inside them.
constexpr std::size_t kPadding = 1u << 20;

// Loads on one thread reuse their buffers: fresh large buffers on every load
// cost more in page faults than the baking itself.
thread_local std::vector<unsigned char> t_fontData;
// How many bytes at the front of t_fontData are a font that passed the
// check (0: none). The same file baked again at another size on this thread
// (the usual case: a font family's sizes load one after another) is found by
// comparing the bytes, and is neither checked nor copied again: the check
// walks every glyph of the file and costs more than a small bake.
thread_local std::size_t t_checkedSize = 0;

class FontLoaderSTB {
public:
    explicit FontLoaderSTB(Font& font) : m_font(font) {}

    bool InitFromBytes(const unsigned char* bytes, std::size_t size)
    {
        const bool checkedAlready = size != 0 && t_checkedSize == size && std::memcmp(m_data.data(), bytes, size) == 0;
        if (!checkedAlready) {
            t_checkedSize = 0;
            const char* why = nullptr;
            if (!CheckTrueTypeBytes(bytes, size, &why)) {
                LogPrintf("FontLoaderSTB: %s: refused: %s", m_font.path.c_str(), why);
                return false;
            }
            // The font bytes, then zeros: each byte is written once.
            m_data.resize(size + kPadding);
            std::memcpy(m_data.data(), bytes, size);
            std::memset(m_data.data() + size, 0, kPadding);
            if (m_data.capacity() > (size + kPadding) * 4)  // keep no huge leftovers
                m_data.shrink_to_fit();
            t_checkedSize = size;
        }
        if (stbtt_InitFont(&m_info, m_data.data(), 0) == 0)
            return false;
        const stbtt_uint32 head = stbtt__find_table(m_data.data(), 0, "head");
        const int unitsPerEm = head != 0 ? ttUSHORT(m_data.data() + head + 18) : 0;
        if (unitsPerEm <= 0)
            return false;
        int fontSize = m_font.size;
        if (fontSize > kMaxBakedFontSize) {
            LogPrintf("FontLoaderSTB: %s: size %d is above %d, baked at %d", m_font.path.c_str(), fontSize,
                      kMaxBakedFontSize, kMaxBakedFontSize);
            fontSize = kMaxBakedFontSize;
            m_font.size = fontSize;
        }
        if (fontSize <= 0)
            return false;
        m_scale = static_cast<float>(fontSize) / static_cast<float>(unitsPerEm) * 1.4f;
        int ascent = 0, descent = 0, lineGap = 0;
        stbtt_GetFontVMetrics(&m_info, &ascent, &descent, &lineGap);
        m_font.ascent = static_cast<int>(static_cast<float>(ascent) * m_scale);
        const int desc = static_cast<int>(static_cast<float>(descent) * m_scale);
        m_font.height = m_font.ascent + static_cast<int>(static_cast<float>(lineGap) * m_scale) - desc;
        m_font.descent = -desc;
        return true;
    }

    bool Bake();

private:
    struct Placed {
        int glyphIndex;
    };

    Font& m_font;
    std::vector<unsigned char>& m_data = t_fontData;
    stbtt_fontinfo m_info{};
    float m_scale = 1.0f;
};

int NextPowerOfTwo(int v)
{
    int p = 1;
    while (p < v && p < (1 << 14))
        p <<= 1;
    return p;
}

bool FontLoaderSTB::Bake()
{
    const FontManager* manager = FontManager::GetInstance();
    const KString set = manager != nullptr ? manager->GetCharacterSet() : BuildFontCharacterSet();
    const int L = m_font.height < 20 ? 256 : (m_font.height < 48 ? 512 : 1024);
    const int replacement = stbtt_FindGlyphIndex(&m_info, 0xFFFD);

    std::vector<FontGlyph>& glyphs = m_font.glyphs;
    glyphs.clear();
    float penX = 2.0f, penY = 2.0f;
    int rowHeight = 0, widest = 0, page = 0;
    bool full = false;
    for (const char* p = set.c_str(); *p != 0 && !full;) {
        const uint32_t c = NextCodePoint(p);
        int gi = stbtt_FindGlyphIndex(&m_info, static_cast<int>(c));
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBox(&m_info, gi, m_scale, m_scale, &x0, &y0, &x1, &y1);
        int w = x1 - x0, h = y1 - y0;
        if (w < 0 && c != 32) {
            gi = replacement;
            stbtt_GetGlyphBitmapBox(&m_info, gi, m_scale, m_scale, &x0, &y0, &x1, &y1);
            w = x1 - x0;
            h = y1 - y0;
        }
        // A malformed box is empty (the space keeps its record); a glyph that
        // cannot fit on a page is left out.
        if (w < 0 || h < 0) {
            if (c != 32)
                continue;
            w = h = 0;
        }
        if (w > L - 4 || h > L - 4)
            continue;
        int advanceWidth = 0, leftBearing = 0;
        stbtt_GetGlyphHMetrics(&m_info, gi, &advanceWidth, &leftBearing);
        if (!(w > 0 || c == 32))
            continue;
        // Every glyph keeps an empty texel after it, also at the page's right
        // edge, so a filtered sample beside the glyph reads nothing whatever
        // the page's wrap mode; a row that left none there would double the
        // page (the size below counts that texel).
        if (penX + static_cast<float>(w) + 1.0f > static_cast<float>(L)) {
            widest = std::max(widest, static_cast<int>(penX));
            penY += static_cast<float>(rowHeight + 2);
            penX = 2.0f;
        }
        if (penY + static_cast<float>(rowHeight) + 1.0f > static_cast<float>(L)) {
            if (page == FontLoadState::kPageCount - 1) {
                LogPrintf(
                    "FontLoaderSTB: %s: maximum graphics per font reached, some characters will be missing, "
                    "WARNING.",
                    m_font.path.c_str());
                full = true;
                break;
            }
            ++page;
            penX = penY = 2.0f;
            rowHeight = 0;
        }
        FontGlyph g;
        g.code = c;
        g.page = page;
        g.sx1 = static_cast<int16_t>(penX);
        g.sy1 = static_cast<int16_t>(penY);
        g.sx2 = static_cast<int16_t>(penX + static_cast<float>(w));
        g.sy2 = static_cast<int16_t>(penY + static_cast<float>(h));
        g.advance = static_cast<int16_t>(static_cast<float>(advanceWidth) * m_scale);
        g.x_offset = static_cast<int32_t>(static_cast<float>(leftBearing) * m_scale);
        g.height = static_cast<int16_t>(m_font.height);
        glyphs.push_back(g);
        if (h > rowHeight)
            rowHeight = h + 5;
        penX += static_cast<float>(w + 2);
    }
    if (glyphs.empty())
        return false;

    // The row padding alone never takes the page past the limit: every glyph
    // lies inside it.
    int needed = std::min(std::max(widest, static_cast<int>(penY) + rowHeight), L);
    for (const FontGlyph& g : glyphs)
        needed = std::max({needed, g.sx2 + 1, g.sy2 + 1});
    const int S = NextPowerOfTwo(needed);

    // Glyphs are drawn straight into each page's own pixel array: a page is
    // allocated and cleared when its first glyph comes, and handed to its
    // image when the next page starts or the glyphs end.
    const std::size_t pagePixels = static_cast<std::size_t>(S) * static_cast<std::size_t>(S);
    KPixelArray pixels;
    int made = 0, rise = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        FontGlyph& g = glyphs[i];
        if (!pixels) {
            if (!pixels.Allocate(pagePixels))
                return false;
            std::fill_n(pixels.Get(), pagePixels, 0u);
        }
        int bw = 0, bh = 0, xo = 0, yo = 0;
        int gi = stbtt_FindGlyphIndex(&m_info, static_cast<int>(g.code));
        unsigned char* bitmap = stbtt_GetGlyphBitmap(&m_info, m_scale, m_scale, gi, &bw, &bh, &xo, &yo);
        if (bitmap == nullptr && g.code != 32) {
            gi = replacement;
            bitmap = stbtt_GetGlyphBitmap(&m_info, m_scale, m_scale, gi, &bw, &bh, &xo, &yo);
        }
        g.y_offset = m_font.ascent + yo;
        if (g.y_offset < 0)
            rise = std::max(rise, -g.y_offset);
        if (bitmap != nullptr && bw > 0 && bh > 0 && g.sx1 >= 0 && g.sy1 >= 0) {
            // Copied within the record's box and the page only.
            const int boxW = std::min(bw, std::min(g.sx2 - g.sx1 + 1, S - g.sx1));
            const int boxH = std::min(bh, std::min(g.sy2 - g.sy1 + 1, S - g.sy1));
            for (int y = 0; y < boxH; ++y) {
                uint32_t* row = pixels.Get() + static_cast<std::size_t>(g.sy1 + y) * S + g.sx1;
                const unsigned char* src = bitmap + static_cast<std::size_t>(y) * bw;
                for (int x = 0; x < boxW; ++x)
                    row[x] = static_cast<uint32_t>(src[x]) << 24 | 0x00FFFFFFu;
            }
        }
        if (bitmap != nullptr)
            stbtt_FreeBitmap(bitmap, nullptr);
        if (i + 1 == glyphs.size() || glyphs[i + 1].page != g.page) {
            if (made < FontLoadState::kPageCount) {
                auto* image = new ImageBase();
                // The glyph batch samples a page's first texture only: a
                // page is never cut into texture pieces.
                image->SetSplice(false);
                // White glyphs: the page may keep the coverage only.
                image->SetCoverageOnly(true);
                image->SetBits(pixels, S, S);
                m_font.pages[made] = SharedItem<Image>::MakeShared(image);
            }
            pixels = KPixelArray();
            ++made;
        }
    }
    if (rise > 0) {
        m_font.height += rise;
        for (FontGlyph& g : glyphs)
            g.y_offset += rise;
    }
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const FontGlyph& a, const FontGlyph& b) { return a.code < b.code; });
    return true;
}

}  // namespace

bool LoadTrueTypeFontFromBytes(Font& font, const unsigned char* bytes, std::size_t size)
{
    FontLoaderSTB loader(font);
    return loader.InitFromBytes(bytes, size) && loader.Bake();
}

bool LoadTrueTypeFont(Font& font)
{
    std::vector<unsigned char> bytes;
    if (!ReadFontFile(font.path, bytes, kMaxFontFileBytes))
        return false;
    return LoadTrueTypeFontFromBytes(font, bytes.data(), bytes.size());
}

}  // namespace Opal
