#pragma once

// Text drawing through the drawing context: the state's current font draws
// inside a begin/end bracket that first brings the render system and the
// font up to date with the context's transform, clip, draw mode and colour.
// Colour escapes are parsed by the text markup cache.
//
// Context justify codes: -1 left (from x), 0 centred, 1 right.

#include "sources/opal/font/TextMarkupCache.h"

namespace Opal {

class Font;
class Graphics;

// The font draw mode for a context draw mode (0 and 1 swap; 2-4 stay;
// anything else is normal alpha blending).
int FontDrawMode(int contextDrawMode);

// The font's draw mode and colour from the context.
void ApplyFontState(Graphics& g, Font* font);
void DrawString(Graphics& g, const char* text, float x, float y, int justify);
void DrawStringInRect(Graphics& g, const char* text, float x1, float y1, float x2, float y2, int justify);
void DrawStringJustified(Graphics& g, const char* text, float x, float y, float width, int justify);
// Wrapped text in a box; a height of 0 or less measures the text first.
// Returns the height used.
float DrawStringWrapped(Graphics& g, const char* text, float x, float y, float width, float height, float lineSpacing,
                        int justify);
void DrawColoredString(Graphics& g, const char* text, float x, float y, int justify);
float DrawColoredStringWrapped(Graphics& g, const char* text, float x, float y, float width, float lineSpacing,
                               int justify);
void _DrawColoredLine(Graphics& g, const TextMarkupLine& line, int justify, float x, float y, const Color& base);

}  // namespace Opal
