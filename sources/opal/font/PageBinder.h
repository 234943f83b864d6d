#pragma once

// The page binding of one drawing operation: glyphs of one page go out as
// one run; a page change ends the run and starts another.

#include "sources/opal/font/Font.h"

namespace Opal {

class PageBinder {
public:
    PageBinder(GlyphOutput& output, const FontRenderer& font) : m_output(output), m_font(font) {}
    PageBinder(const PageBinder&) = delete;
    PageBinder& operator=(const PageBinder&) = delete;
    ~PageBinder() { Finish(); }

    void Bind(int page);
    // The glyph's whole page rectangle at (dx, dy).
    void Quad(const FontGlyph& g, float dx, float dy) { QuadRect(g.sx1, g.sy1, g.sx2 + 1.0f, g.sy2 + 1.0f, dx, dy); }
    // A source rectangle at (dx, dy); empty rectangles are dropped.
    void QuadRect(float sx1, float sy1, float sx2, float sy2, float dx, float dy)
    {
        if (sx2 > sx1 && sy2 > sy1)
            m_output.AddQuad(sx1, sy1, sx2, sy2, dx, dy);
    }
    void Finish();

private:
    GlyphOutput& m_output;
    const FontRenderer& m_font;
    int m_page = 0;
    bool m_bound = false;
};

}  // namespace Opal
