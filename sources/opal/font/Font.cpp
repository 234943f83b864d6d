/*
 * Looks up glyphs, measures strings and turns them into textured quads. The drawing methods decode
 * UTF-8 one code point at a time, find the glyph by binary search and send its rectangle through a
 * PageBinder. The binder opens and closes texture pages on a GlyphOutput, which is either one set
 * on the renderer or the shared batch output defined here. Code points without a glyph are skipped
 * and take no width. Loading is serialized by a lock on the font and handed to LoadFontFile.
 */
#include "sources/opal/font/Font.h"

#include <algorithm>
#include <cmath>

#include "engine/render/KBatch.h"
#include "engine/render/KGraphic.h"
#include "sources/opal/font/FontFiles.h"
#include "sources/opal/font/FontLoader.h"
#include "sources/opal/font/FontManager.h"
#include "sources/opal/font/PageBinder.h"
#include "sources/opal/font/Utf8Reader.h"
#include "sources/opal/graphics/Image.h"

namespace Opal {

namespace {

// Feeds the font manager's batch with the page pictures.
class BatchGlyphOutput final : public GlyphOutput {
public:
    void BeginPage(const FontRenderer& font, int page) override
    {
        // The batch is fetched for each page and dropped in EndPage. It may be null, in which case
        // the quads are ignored.
        m_batch = font.GetBatch();
        if (m_batch != nullptr)
            m_batch->begin(font.GetPagePicture(page));
    }
    void AddQuad(float sx1, float sy1, float sx2, float sy2, float dx, float dy) override
    {
        if (m_batch != nullptr)
            m_batch->addRect(sx1, sy1, sx2, sy2, dx, dy);
    }
    void EndPage() override
    {
        if (m_batch != nullptr)
            m_batch->flush();
        m_batch = nullptr;
    }

private:
    KBatch* m_batch = nullptr;
};

// One instance serves the renderers without an output of their own, so two strings must not be
// drawn through it at the same time.
BatchGlyphOutput g_batchOutput;

}  // namespace

int SaturateToInt(float v)
{
    // NaN is the one value that differs from itself; it becomes 0.
    if (!(v == v))
        return 0;
    // 2147483520 is 2^31 - 128, the largest float below 2^31. Casting a larger float to int would
    // be undefined.
    if (v >= 2147483520.0f)
        return 2147483520;
    if (v <= -2147483520.0f)
        return -2147483520;
    return static_cast<int>(v);
}

float RoundGlyphPosition(float v)
{
    // Halves go up, also for negative values: 2.5 gives 3 and -2.5 gives -2, where std::round
    // would give -3. Glyph spacing thus rounds the same way on both sides of zero.
    const float f = std::floor(v);
    return v - f >= 0.5f ? f + 1.0f : f;
}

// ---------------------------------------------------------------- Font

Font::Font()
{
    size = 16;
}

Font::Font(int fontSize)
{
    size = fontSize;
}

Font::~Font() = default;

void Font::CopyFrom(const FontState& state)
{
    FontState::CopyFrom(state);
    m_shaderProgram = nullptr;
    m_scriptPending = true;
}

void Font::Reset()
{
    FontState::Reset();
    m_shaderProgram = nullptr;
    for (SharedItem<Image>& page : pages)
        page.Release();
}

bool Font::Load()
{
    // The mutex is recursive, so the thread that is loading may lock it again.
    std::lock_guard<std::recursive_mutex> guard(m_loadLock);
    if (path.empty())
        return false;
    return LoadFontFile(*this);
}

bool Font::LoadFile(const KString& filePath)
{
    std::lock_guard<std::recursive_mutex> guard(m_loadLock);
    // Releases the old page images before the new path is stored and loaded.
    Reset();
    path = filePath;
    if (path.empty())
        return false;
    return LoadFontFile(*this);
}

const FontGlyph* Font::FindGlyph(uint32_t code) const
{
    // Needs glyphs sorted by ascending code. Entries up to lo are below the code and entries from
    // hi on are not; -1 and size() serve as bounds outside the array. With codes 32, 65, 66 and a
    // search for 65, hi ends at 1. An empty table leaves hi at 0 and returns null, and with
    // duplicates the first one wins.
    long lo = -1;
    long hi = static_cast<long>(glyphs.size());
    while (hi - lo > 1) {
        const long mid = lo + (hi - lo) / 2;
        if (glyphs[static_cast<std::size_t>(mid)].code < code)
            lo = mid;
        else
            hi = mid;
    }
    if (hi < static_cast<long>(glyphs.size()) && glyphs[static_cast<std::size_t>(hi)].code == code)
        return &glyphs[static_cast<std::size_t>(hi)];
    return nullptr;
}

// ---------------------------------------------------------------- FontRenderer

FontRenderer::FontRenderer() : Font()
{
    if (FontManager* manager = FontManager::GetInstance())
        m_batch = manager->GetGlyphBatch();
}

FontRenderer::FontRenderer(int fontSize) : Font(fontSize)
{
    if (FontManager* manager = FontManager::GetInstance())
        m_batch = manager->GetGlyphBatch();
}

FontRenderer::~FontRenderer() = default;

GlyphOutput& FontRenderer::Output() const
{
    return m_output != nullptr ? *m_output : g_batchOutput;
}

void FontRenderer::CopyFontFrom(const FontRenderer& other)
{
    // Copying onto itself would gain nothing and is skipped.
    if (this == &other)
        return;
    SetState(other);
    CopyLoadState(other);
    // These setters also push the values to the page pictures, so they run after the state has
    // been copied.
    SetDrawMode(other.m_drawMode);
    SetSmoothing(other.smooth);
    m_spaceExtra = other.m_spaceExtra;
    m_lineSpacing = other.m_lineSpacing;
    m_shaderProgram = other.m_shaderProgram;
    FontManager* manager = FontManager::GetInstance();
    // The batch comes from the current manager, not from the other font.
    m_batch = manager != nullptr ? manager->GetGlyphBatch() : nullptr;
}

Font* FontRenderer::Clone()
{
    // Allocated with new; the caller has to delete it.
    auto* clone = new FontRenderer();
    clone->CopyFontFrom(*this);
    return clone;
}

KGraphic* FontRenderer::GetPagePicture(int page) const
{
    if (page < 0 || page >= kPageCount)
        return nullptr;
    Image* image = pages[page].Get();
    return image != nullptr ? image->GetKGraphic() : nullptr;
}

bool FontRenderer::IsLoaded()
{
    // Glyphs alone are not enough: the picture of page 0 must exist as well.
    return !glyphs.empty() && pages[0].Get() != nullptr && GetPagePicture(0) != nullptr;
}

int FontRenderer::GetLineHeight() const
{
    if (glyphs.empty())
        return 0;
    return std::max<int>(height, glyphs.front().height);
}

void FontRenderer::SetDrawMode(int mode)
{
    // Stored so that CopyFontFrom can pass it on; pages without an image or a picture are skipped.
    m_drawMode = mode;
    for (const SharedItem<Image>& page : pages) {
        if (page.Get() != nullptr) {
            if (KGraphic* picture = page->GetKGraphic())
                picture->setBlendMode(mode);
        }
    }
}

void FontRenderer::SetColor(float r, float g, float b, float a)
{
    // The colour is not stored, so it reaches just the pictures that exist at the time of the
    // call.
    for (const SharedItem<Image>& page : pages) {
        if (page.Get() != nullptr) {
            if (KGraphic* picture = page->GetKGraphic())
                picture->setColor(r, g, b, a);
        }
    }
}

void FontRenderer::SetSmoothing(bool on)
{
    smooth = on;
    for (const SharedItem<Image>& page : pages) {
        if (page.Get() != nullptr) {
            if (KGraphic* picture = page->GetKGraphic())
                picture->setFilter(on);
        }
    }
}

float FontRenderer::CharWidth(uint32_t code) const
{
    if (code == 0)
        return 0.0f;
    const FontGlyph* g = FindGlyph(code);
    if (g == nullptr)
        return 0.0f;
    // Adds up the same parts as the pen step in DrawString: an advance of 8, spacing of 1 and
    // offset of 1 give 10.
    return static_cast<float>(g->advance) + spacing + static_cast<float>(g->x_offset);
}

float FontRenderer::StringWidth(const char* text) const
{
    float width = 0.0f;
    if (text == nullptr)
        return width;
    for (const char* p = text; *p != 0;)
        width += CharWidth(NextCodePoint(p));
    return width;
}

float FontRenderer::GetMaxLineWidth(const char* text, float limit) const
{
    if (text == nullptr || *text == 0)
        return 0.0f;
    float widest = 0.0f;
    float line = 0.0f;
    for (const char* p = text;;) {
        const uint32_t c = NextCodePoint(p);
        // The terminator ends the last line just as a line feed ends the others, so text without a
        // trailing line feed is counted too.
        if (c == 0 || c == '\n') {
            widest = std::max(widest, line);
            line = 0.0f;
            if (c == 0)
                break;
            continue;
        }
        line += CharWidth(c);
    }
    // The limit caps the result; it does not wrap lines.
    return std::min(limit, widest);
}

// ---------------------------------------------------------------- drawing

void PageBinder::Bind(int page)
{
    // Consecutive glyphs on one page share a Begin/End pair. Pages 0, 0, 1, 0 make three pairs, as
    // the drawing order is kept.
    if (m_bound && page == m_page)
        return;
    if (m_bound)
        m_output.EndPage();
    m_output.BeginPage(m_font, page);
    m_page = page;
    m_bound = true;
}

void PageBinder::Finish()
{
    // Closes the page still open. Without a bound page, as for an empty string, it does nothing.
    if (m_bound)
        m_output.EndPage();
    m_bound = false;
}

void FontRenderer::DrawString(const char* text, float x, float y)
{
    if (text == nullptr)
        return;
    PageBinder binder(Output(), *this);
    float pen = x;
    for (const char* p = text; *p != 0;) {
        const uint32_t c = NextCodePoint(p);
        const FontGlyph* g = FindGlyph(c);
        if (g == nullptr)
            continue;
        binder.Bind(g->page);
        // Only the drawn position is rounded. The pen keeps its fraction, so rounding errors do
        // not add up along the string.
        binder.Quad(*g, RoundGlyphPosition(pen + static_cast<float>(g->x_offset)), y + static_cast<float>(g->y_offset));
        pen += static_cast<float>(g->x_offset) + static_cast<float>(g->advance) + spacing;
        if (c == 32)
            pen += m_spaceExtra;
    }
    binder.Finish();
}

void FontRenderer::DrawStringRight(const char* text, float x, float y)
{
    if (text == nullptr)
        return;
    // Decode once into a small buffer to walk the code points backwards.
    uint32_t local[256];
    std::vector<uint32_t> heap;
    uint32_t* codes = local;
    std::size_t n = 0;
    std::size_t capacity = 256;
    for (const char* p = text; *p != 0;) {
        if (n == capacity) {
            heap.assign(codes, codes + n);
            heap.resize(capacity * 2);
            capacity *= 2;
            codes = heap.data();
        }
        codes[n++] = NextCodePoint(p);
    }
    PageBinder binder(Output(), *this);
    float pen = x;
    // Walks from the last character to the first, with x as the right end. With x 100, advance 8,
    // spacing 1 and offset 1 the quad lands at 91 and the pen at 90; DrawString starting at 90
    // would put it at 91 too.
    for (std::size_t i = n; i-- > 0;) {
        const FontGlyph* g = codes[i] != 0 ? FindGlyph(codes[i]) : nullptr;
        if (g == nullptr)
            continue;
        binder.Bind(g->page);
        pen -= static_cast<float>(g->advance) + spacing;
        binder.Quad(*g, pen, y + static_cast<float>(g->y_offset));
        pen -= static_cast<float>(g->x_offset);
    }
    binder.Finish();
}

void FontRenderer::DrawStringClipped(const char* text, float x1, float y1, float x2, float y2, float xOffset,
                                     float yOffset)
{
    if (text == nullptr)
        return;
    // A reversed rectangle becomes an empty one instead of giving negative sizes.
    if (x2 < x1)
        x2 = x1;
    if (y2 < y1)
        y2 = y1;
    PageBinder binder(Output(), *this);
    float pen = x1 + xOffset;
    const char* p = text;
    for (;;) {
        const uint32_t c = NextCodePoint(p);
        // The terminator is run through once as a space, which the c != 0 test below keeps from
        // being drawn.
        const FontGlyph* g = FindGlyph(c == 0 ? 32u : c);
        if (g == nullptr) {
            if (c == 0)
                break;
            continue;
        }
        binder.Bind(g->page);
        const float gx = pen + static_cast<float>(g->x_offset);
        if (gx >= x2)
            break;
        // sx2 and sy2 are inclusive, hence the + 1: from 10 to 17 is 8 wide.
        const float w = static_cast<float>(g->sx2 + 1 - g->sx1);
        // Cuts at the right edge: with gx 145, w 10 and x2 150, 5 remain.
        const float vw = gx + w > x2 ? x2 - gx : w;
        if (gx + w > x1) {
            const float gy = y1 + yOffset + static_cast<float>(g->y_offset);
            if (gy < y2) {
                const float h = static_cast<float>(g->sy2 + 1 - g->sy1);
                const float vh = gy + h > y2 ? y2 - gy : h;
                // Rows of the glyph above the top edge; they are left out of the source rectangle.
                const float ct = y1 > gy ? y1 - gy : 0.0f;
                if (gy + h >= y1 && c != 0) {
                    const float sx = static_cast<float>(g->sx1);
                    const float sy = static_cast<float>(g->sy1);
                    // The left cut moves source and target together: with x1 100 and gx 96, the
                    // source starts 4 further right and is drawn at 100.
                    binder.QuadRect(sx + std::max(0.0f, x1 - gx), sy + ct, sx + vw, sy + vh, std::max(x1, gx),
                                    std::max(y1, gy));
                }
            }
        }
        pen = gx + static_cast<float>(g->advance) + spacing;
        if (c == 32)
            pen += m_spaceExtra;
        if (c == 0)
            break;
    }
    binder.Finish();
}

}  // namespace Opal
