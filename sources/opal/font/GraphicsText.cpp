/*
 * Draws plain and colour-marked text with the context's current font. Plain draws pass CanDraw,
 * then run BeginText, one of the font's own drawing methods and EndDraw. Coloured draws take token
 * lists from the markup cache and hand each text token to DrawString as a left-aligned piece,
 * changing g.color between pieces. That colour is shared state: _DrawColoredLine leaves it
 * changed, so its callers here save it and put it back.
 */
#include "sources/opal/font/GraphicsText.h"

#include <cmath>

#include "sources/opal/font/Font.h"
#include "sources/opal/graphics/Graphics.h"

namespace Opal {

namespace {

// The checks every text operation makes before drawing.
bool CanDraw(Graphics& g, const char* text)
{
    if (g.font == nullptr || text == nullptr || *text == 0 || !g.font->IsLoaded())
        return false;
    return g.clip.width * g.clip.height != 0.0f;
}

void BeginText(Graphics& g)
{
    g._FlushImageBatch();
    g._ApplyRenderState();
    ApplyFontState(g, g.font);
    g.font->BeginDraw(g);
}

}  // namespace

int FontDrawMode(int contextDrawMode)
{
    static const int table[5] = {1, 0, 2, 3, 4};
    return contextDrawMode >= 0 && contextDrawMode < 5 ? table[contextDrawMode] : 1;
}

void ApplyFontState(Graphics& g, Font* font)
{
    if (font == nullptr)
        return;
    font->SetDrawMode(FontDrawMode(g.drawMode));
    font->SetColor(g.color.r, g.color.g, g.color.b, g.color.a);
}

// Centring shifts by a whole number: a text 25 wide moves left by 12, so a whole x stays whole. A
// justify code outside -1 to 1 draws nothing, yet the bracket is still opened and closed.
void DrawString(Graphics& g, const char* text, float x, float y, int justify)
{
    if (!CanDraw(g, text))
        return;
    BeginText(g);
    Font* font = g.font;
    if (justify == -1)
        font->DrawString(text, x, y);
    else if (justify == 0)
        font->DrawString(text, x - std::floor(font->StringWidth(text) * 0.5f), y);
    else if (justify == 1)
        font->DrawStringRight(text, x, y);
    font->EndDraw(g);
}

void DrawStringInRect(Graphics& g, const char* text, float x1, float y1, float x2, float y2, int justify)
{
    if (!CanDraw(g, text))
        return;
    BeginText(g);
    Font* font = g.font;
    // In a box 100 wide, a text 33 wide gets offset 33 when centred (33.5 floored) and 67 when
    // right-aligned. Text wider than the box gets a negative offset and so starts left of it.
    float offset = 0.0f;
    if (justify == 0)
        offset = std::floor((x2 - x1 - font->StringWidth(text)) * 0.5f);
    else if (justify == 1)
        offset = x2 - x1 - font->StringWidth(text);
    font->DrawStringClipped(text, x1, y1, x2, y2, offset, 0.0f);
    font->EndDraw(g);
}

void DrawStringJustified(Graphics& g, const char* text, float x, float y, float width, int justify)
{
    if (!CanDraw(g, text))
        return;
    // Here x is an anchor: the left edge, middle or right edge of a box one line high, as justify
    // says. A centred width of 101 shifts by -50, so the box runs from x - 50 to x + 51.
    float shift = 0.0f;
    if (justify == 0)
        shift = -std::floor(width * 0.5f);
    else if (justify == 1)
        shift = -width;
    DrawStringInRect(g, text, x + shift, y, x + shift + width, y + static_cast<float>(g.font->GetLineHeight()),
                     justify);
}

float DrawStringWrapped(Graphics& g, const char* text, float x, float y, float width, float height, float lineSpacing,
                        int justify)
{
    if (!CanDraw(g, text))
        return 0.0f;
    Font* font = g.font;
    // Line spacing is kept on the font, which other draws share, so it is set before the height is
    // measured and put back after the text is drawn.
    const float savedSpacing = font->GetLineSpacing();
    font->SetLineSpacing(lineSpacing);
    // The font numbers its alignments differently: centred 0 becomes 2, right 1 stays 1, anything
    // else becomes 0.
    const int code = justify == 0 ? 2 : (justify == 1 ? 1 : 0);
    const int ix = SaturateToInt(x);
    const int iy = SaturateToInt(y);
    const int h =
        height <= 0.0f ? font->GetWrappedHeight(text, ix, SaturateToInt(x + width), 0, code) : SaturateToInt(height);
    BeginText(g);
    font->DrawStringWrapped(text, ix, iy,
                            SaturateToInt(static_cast<float>(ix) + static_cast<float>(SaturateToInt(width))),
                            SaturateToInt(static_cast<float>(h) + static_cast<float>(iy)), code, 0, 0);
    font->SetLineSpacing(savedSpacing);
    font->EndDraw(g);
    return static_cast<float>(h);
}

void DrawColoredString(Graphics& g, const char* text, float x, float y, int justify)
{
    if (!CanDraw(g, text))
        return;
    // This has to be a copy, since _DrawColoredLine overwrites g.color while multiplying each
    // token colour by the starting one.
    const Color saved = g.color;
    const TextMarkupLine& line = GetTextMarkupCache().GetLine(text);
    _DrawColoredLine(g, line, justify, x, y, saved);
    g.color = saved;
}

float DrawColoredStringWrapped(Graphics& g, const char* text, float x, float y, float width, float lineSpacing,
                               int justify)
{
    if (!CanDraw(g, text))
        return 0.0f;
    if (lineSpacing < 0.0f)
        lineSpacing = 0.0f;
    const Color base = g.color;
    // The entry belongs to the cache, and a later lookup may rebuild or drop it, so the reference
    // serves this draw only.
    const TextMarkupCache::WrappedEntry& entry = GetTextMarkupCache().GetWrappedLines(text, g.font, width);
    float anchor = x;
    if (justify == 0)
        anchor = x + width * 0.5f;
    else if (justify == 1)
        anchor = x + width;
    // Spacing also counts after the last line: three lines of height 20 with spacing 2 return 66.
    float total = 0.0f;
    for (const TextMarkupLine& line : entry.lines) {
        _DrawColoredLine(g, line, justify, anchor, y, base);
        const float step = static_cast<float>(g.font->GetLineHeight()) + lineSpacing;
        y += step;
        total += step;
    }
    g.color = base;
    return total;
}

void _DrawColoredLine(Graphics& g, const TextMarkupLine& line, int justify, float x, float y, const Color& base)
{
    if (g.font == nullptr)
        return;
    if (justify == 1) {
        // Right-aligned text is placed from its right end, so the tokens are walked backwards. A
        // ColorMark stands after the text it belongs to and repeats that text's colour, so on this
        // walk it does the work that SetColor does going forwards.
        for (auto it = line.rbegin(); it != line.rend(); ++it) {
            if (it->kind == TextMarkupToken::ColorMark) {
                g.color = it->color * base;
            } else if (it->kind == TextMarkupToken::Text) {
                x -= g.font->StringWidth(it->text.c_str());
                DrawString(g, it->text.c_str(), x, y, -1);
            }
        }
        return;
    }
    if (justify == 0) {
        float sum = 0.0f;
        for (const TextMarkupToken& t : line) {
            if (t.kind == TextMarkupToken::Text)
                sum += g.font->StringWidth(t.text.c_str());
        }
        x -= std::floor(sum * 0.5f);
    } else if (justify != -1) {
        return;
    }
    for (const TextMarkupToken& t : line) {
        if (t.kind == TextMarkupToken::SetColor) {
            g.color = t.color * base;
        } else if (t.kind == TextMarkupToken::Text) {
            // DrawString copies g.color to the font when it opens its bracket, so the colour token
            // must have been applied by now.
            DrawString(g, t.text.c_str(), x, y, -1);
            x += g.font->StringWidth(t.text.c_str());
        }
    }
}

}  // namespace Opal
