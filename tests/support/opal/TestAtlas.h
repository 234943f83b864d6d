#pragma once

// Generated drawing fixtures for tests and benchmarks: an atlas image of
// cols x rows cels (each cel a flat colour with a transparent top-left
// pixel) and a tiny fixed-advance bitmap font, both on a given device.

#include <cstdint>
#include <memory>

#include "sources/opal/font/Font.h"
#include "sources/opal/image/ImageBase.h"

namespace testsupport {

// The atlas pixel at (x, y): cel index c (0..7, rows of four) gives the
// colour 0xFF000000 | c * 0x101010; the top-left pixel of every cel is clear.
inline uint32_t AtlasPixel(int x, int y, int celWidth, int celHeight)
{
    const int cel = (y / celHeight) * 4 + x / celWidth;
    if (x % celWidth == 0 && y % celHeight == 0)
        return 0u;
    return 0xFF000000u | static_cast<uint32_t>(cel) * 0x101010u;
}

// An image of w x h pixels cut into cols x rows cels on the recording device.
inline Opal::SharedItem<Opal::Image> MakeAtlas(KRenderSystem* device, int w = 400, int h = 100, int cols = 4,
                                               int rows = 2)
{
    auto* image = new Opal::ImageBase(device);
    Opal::CountedRef<uint32_t[]> pixels;
    pixels.Allocate(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels.Get()[y * w + x] = AtlasPixel(x, y, w / cols, h / rows);
    image->SetBits(pixels, w, h);
    image->SetCols(cols);
    image->SetRows(rows);
    image->SetCelCount(cols * rows);
    return Opal::SharedItem<Opal::Image>::MakeShared(image);
}

// A tiny bitmap font: every printable ASCII code point advances 10 pixels,
// lines are 20 high; glyph boxes of 8 x 12 on one page image.
inline std::unique_ptr<Opal::FontRenderer> MakeFixedFont(KRenderSystem* device)
{
    auto font = std::make_unique<Opal::FontRenderer>(15);
    for (uint32_t c = 32; c <= 126; ++c) {
        Opal::FontGlyph g;
        g.code = c;
        g.sx1 = static_cast<int16_t>((c - 32) % 16 * 8);
        g.sy1 = static_cast<int16_t>((c - 32) / 16 * 12);
        g.sx2 = static_cast<int16_t>(g.sx1 + 7);
        g.sy2 = static_cast<int16_t>(g.sy1 + 11);
        g.advance = 10;
        g.height = 20;
        g.y_offset = 4;
        font->glyphs.push_back(g);
    }
    font->height = 20;
    font->ascent = 16;
    font->descent = 4;
    font->pages[0] = MakeAtlas(device, 128, 128, 1, 1);
    return font;
}

}  // namespace testsupport
