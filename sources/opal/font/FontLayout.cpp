// Wrapped text: paragraphs split at newlines, lines broken at spaces (or
// anywhere for scripts without spaces), aligned or justified. One routine
// measures and draws, so a measured height always matches the drawing.

#include <algorithm>
#include <cmath>

#include "engine/system/VeltraAssert.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/font/PageBinder.h"
#include "sources/opal/font/Utf8Reader.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace Opal {

namespace {

constexpr int kScratchSize = 4096;
constexpr int kParagraphMax = kScratchSize - 2;  // 4094 code points and a 0

// One scratch buffer per thread: the layout works in place in it.
thread_local uint32_t t_scratch[kScratchSize];

// The limit is the largest float below 2^31, so a clamped value converts to float and back to int
// without overflowing.
int ClampToInt(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, -2147483520LL, 2147483520LL));
}

bool StartsBreakAnywhere(uint32_t c)
{
    return c >= 0x1000 && c <= 0xFFFF;
}

// Truncated toward zero, plus 1 when the dropped fraction is at least 0.5.
int RoundLineX(float x)
{
    const float t = std::trunc(x);
    int r = SaturateToInt(t);
    // Only positive fractions can round up: 2.5 gives 3, while -2.7 truncates to -2 and stays
    // there because its dropped part is negative.
    if (x - t >= 0.5f && r < 2147483520)
        ++r;
    return r;
}

}  // namespace

// Adds up the same terms by which DrawLine moves its pen, so right-aligned and centred lines land
// where they were measured. The result depends on m_spaceExtra, which the caller must set for this
// line first.
float FontRenderer::LineWidth(const uint32_t* line, float charExtra) const
{
    float width = 0.0f;
    for (const uint32_t* c = line; *c != 0; ++c) {
        if (const FontGlyph* g = FindGlyph(*c))
            width += static_cast<float>(g->advance) + spacing + charExtra + static_cast<float>(g->x_offset);
        if (*c == 32)
            width += m_spaceExtra;
    }
    return width;
}

// Clips each glyph against the box by hand and moves the source rectangle along with the cut edge.
// The loop also visits the closing 0, treating it as a space: its page is bound but no quad is
// queued.
void FontRenderer::DrawLine(PageBinder& binder, const uint32_t* line, int bx1, int by1, int bx2, int by2, int xOffset,
                            int yOffset, float charExtra)
{
    // 64-bit arithmetic: offsets and boxes from font files may be extreme.
    using i64 = long long;
    i64 x1 = bx1, y1 = by1, x2 = bx2, y2 = by2;
    if (x2 < x1)
        x2 = x1;
    if (y2 < y1)
        y2 = y1;
    // The pen is fixed before the outline widens the box, so an outline enlarges the clip area at
    // both sides without shifting the text.
    float pen = static_cast<float>(static_cast<i64>(xOffset) + x1);
    if (outline) {
        const i64 o = SaturateToInt(std::ceil(outlineSize));
        x1 -= o;
        x2 += o;
    }
    for (const uint32_t* p = line;; ++p) {
        const uint32_t c = *p;
        const FontGlyph* g = FindGlyph(c == 0 ? 32u : c);
        if (g == nullptr) {
            if (c == 0)
                break;
            continue;
        }
        binder.Bind(g->page);
        const float gx = pen + static_cast<float>(g->x_offset);
        // Only the drawn position is rounded. The pen continues from the unrounded gx, so rounding
        // errors do not add up along the line.
        i64 rx = SaturateToInt(RoundGlyphPosition(gx));
        if (rx >= x2)
            break;
        // The glyph record's right and bottom edges are inclusive, hence the 1: sx1 10 and sx2 19
        // make a width of 10.
        i64 w = static_cast<i64>(g->sx2) + 1 - g->sx1;
        if (rx + w > x1) {
            i64 cl = 0;
            // After this cut w still counts from the glyph's original left edge, so the left cut
            // must not reduce it again. With a box from 0 to 6, a glyph 10 wide at -3 gets w = 9
            // and cl = 3, which draws source columns 3 to 8 at 0.
            if (rx + w > x2)
                w = x2 - rx;
            if (rx < x1) {
                cl = x1 - rx;
                rx = x1;
            }
            i64 gy = static_cast<i64>(yOffset) + y1 + g->y_offset;
            i64 h = static_cast<i64>(g->sy2) + 1 - g->sy1;
            if (gy < y2 && gy >= y1 - h) {
                if (gy + h > y2)
                    h = y2 - gy;
                i64 ct = 0;
                if (gy < y1) {
                    ct = y1 - gy;
                    gy = y1;
                }
                if (c != 0)
                    binder.QuadRect(static_cast<float>(g->sx1 + cl), static_cast<float>(g->sy1 + ct),
                                    static_cast<float>(g->sx1 + w), static_cast<float>(g->sy1 + h),
                                    static_cast<float>(rx), static_cast<float>(gy));
            }
        }
        pen = gx + static_cast<float>(g->advance) + charExtra + spacing;
        if (c == 32)
            pen += m_spaceExtra;
        if (c == 0)
            break;
    }
}

// The outer loop copies one paragraph into the scratch buffer; the inner loop cuts lines from it,
// each going through break search, trimming, justification and drawing. Measuring and drawing
// share the steps that advance y. Null or empty text returns 0, not y1.
float FontRenderer::LayoutText(const char* text, int x1, int y1, int x2, int y2, int justify, int xOffset, int yOffset,
                               float charExtraArg, int lineHeight, float lineSpacing, int mode)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "fonts lay text out on the update thread only");
    if (text == nullptr || *text == 0)
        return 0.0f;
    const float W = static_cast<float>(static_cast<long long>(x2) - x1);
    float y = static_cast<float>(y1);
    uint32_t* buf = t_scratch;
    PageBinder binder(Output(), *this);
    const char* p = text;
    bool more = true;
    while (more) {
        // Paragraph: up to a newline (consumed) or the end.
        int n = 0;
        for (;;) {
            const uint32_t c = NextCodePoint(p);
            if (c == 0) {
                more = false;
                break;
            }
            if (c == '\n')
                break;
            // Control characters, including tabs and carriage returns, and byte order marks are
            // dropped. Code points past the limit are still read but not stored, so the next
            // paragraph starts at the right place.
            if (c >= 32 && c != 0xFEFF && n < kParagraphMax)
                buf[n++] = c;
        }
        buf[n] = 0;

        // Starts afresh for each paragraph, but stays on for the paragraph's remaining lines once
        // a matching code point has been scanned.
        bool breakAnywhere = justify == 4 || justify == 5;
        int s = 0;
        do {
            // Scan for the last break that keeps the line within the box.
            float width = 0.0f;
            int lastBreak = -1;
            int j = s;
            for (; j < n; ++j) {
                // The test runs before code point j is added, so a break recorded at j means
                // everything before it fits. With glyphs 10 wide and a box of 25, break-anywhere
                // mode last records j = 2 at width 20, giving a line of two.
                if (width > W)
                    break;
                const uint32_t c = buf[j];
                if (c == 32 || c == 0x200B || breakAnywhere)
                    lastBreak = j;
                if (StartsBreakAnywhere(c))
                    breakAnywhere = true;
                width += CharWidth(c);
            }
            // The loop does not test the width after the final code point, so this does; when the
            // rest fits, it all becomes one line.
            if (j == n && width <= W)
                lastBreak = n;
            if (lastBreak < 0)
                lastBreak = n;
            // Every line takes at least one code point, so the layout always
            // moves on (a glyph wider than the box in break-anywhere mode).
            if (lastBreak <= s && s < n)
                lastBreak = s + 1;
            int e = lastBreak;
            // Trailing spaces leave the visible line but are still consumed. For "ab  cd" broken
            // at index 3, e drops to 2 and next moves on to 4, so the following line starts with
            // "cd". Mode 5 keeps its spaces.
            if (s < e && justify != 5) {
                while (e > s && buf[e - 1] == 32)
                    --e;
            }
            int next = e;
            if (justify != 5) {
                if (next < lastBreak)
                    next = lastBreak;
                while (next < n && buf[next] == 32)
                    ++next;
            }

            // Ends the line in place for LineWidth and DrawLine. The code point is put back
            // afterwards because the next line may begin exactly at e.
            const uint32_t saved = buf[e];
            buf[e] = 0;
            const uint32_t* line = buf + s;

            float charExtra = charExtraArg;
            float spaceExtra = 0.0f;
            // A line that reaches the paragraph's end, or stops one code point short of it, keeps
            // its natural width.
            if ((justify == 3 || justify == 4 || justify == 5) && e + 1 < n) {
                // Clears the previous line's stretch, which LineWidth would otherwise count into
                // the natural width.
                m_spaceExtra = 0.0f;
                const float natural = LineWidth(line, 0.0f);
                if (!breakAnywhere) {
                    int k = 0;
                    for (const uint32_t* c = line; *c != 0; ++c)
                        k += *c == 32 ? 1 : 0;
                    // The free width is shared among the spaces: a box of 100 and a natural width
                    // of 88 with 3 spaces give 4 extra each.
                    if (k > 0)
                        spaceExtra = (W - natural) / static_cast<float>(k);
                } else if (e - s > 1) {
                    // Here the gaps between code points share it: 5 code points with 10 to spare
                    // get 10 / 4 = 2.5 each. A single code point has no gap, and the test above
                    // avoids dividing by zero.
                    charExtra = (W - natural) / static_cast<float>(e - s - 1);
                }
            }
            if (mode != 0) {
                m_spaceExtra = spaceExtra;
                float lineX = static_cast<float>(x1);
                if (justify == 1)
                    lineX = static_cast<float>(x2) - LineWidth(line, charExtra);
                else if (justify == 2)
                    lineX = static_cast<float>(x1) + (W - LineWidth(line, charExtra)) * 0.5f;
                const int intX = RoundLineX(lineX);
                // Made relative to x1 because DrawLine adds x1 again; the vertical offset has y1
                // taken off for the same reason.
                const long long lineXOffset = static_cast<long long>(intX) - x1 + xOffset;
                if (mode == 2) {
                    const int lineTop = SaturateToInt(y + static_cast<float>(yOffset));
                    // Lines wholly outside the box are not drawn, yet y still advances, so the
                    // returned bottom does not depend on what was visible.
                    if (static_cast<long long>(y1) <= static_cast<long long>(lineTop) + lineHeight && lineTop < y2)
                        DrawLine(binder, line, x1, y1, x2, y2, ClampToInt(lineXOffset),
                                 ClampToInt(static_cast<long long>(lineTop) - y1), charExtra);
                }
            }
            buf[e] = saved;
            y += static_cast<float>(lineHeight) + lineSpacing;
            // An empty paragraph still passes through this loop once and takes a line, so "a\n" is
            // two lines high.
            s = next;
        } while (s < n);
    }
    binder.Finish();
    // LineWidth and DrawLine read this member, so the last line's stretch must not outlive the
    // layout.
    m_spaceExtra = 0.0f;
    // Spacing counts between lines only: from y1 = 10, two lines of height 20 with spacing 5 end
    // at 10 + 25 + 25 - 5 = 55.
    return y - lineSpacing;
}

void FontRenderer::DrawStringWrapped(const char* text, int x1, int y1, int x2, int y2, int justify, int xOffset,
                                     int yOffset)
{
    if (text == nullptr || *text == 0 || glyphs.empty())
        return;
    LayoutText(text, x1, y1, x2, y2, justify, xOffset, yOffset, 0.0f, GetLineHeight(), m_lineSpacing, 2);
}

int FontRenderer::GetWrappedHeight(const char* text, int x1, int x2, int y, int justify)
{
    if (glyphs.empty())
        return 0;
    // Mode 0 never reads the bottom edge or the offsets, so zeros do for them.
    const float bottom = LayoutText(text, x1, y, x2, 0, justify, 0, 0, 0.0f, GetLineHeight(), m_lineSpacing, 0);
    return SaturateToInt(bottom - static_cast<float>(y));
}

float FontRenderer::GetWrappedHeightSpaced(const char* text, float width, float lineSpacing)
{
    // GetWrappedHeight takes its spacing from the member, so the requested value is swapped in for
    // the call and the old one restored.
    const float saved = m_lineSpacing;
    m_lineSpacing = lineSpacing;
    const int h = GetWrappedHeight(text, 0, SaturateToInt(width), 0, 0);
    m_lineSpacing = saved;
    return static_cast<float>(h);
}

}  // namespace Opal
