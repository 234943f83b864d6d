#pragma once

// Whether a font can draw a set of characters.

#include <cstdint>
#include <vector>

namespace Opal {

class Font;

// True without a font, with an unloaded font, or when the font has a glyph
// for every code point (bell, tab, line feed, vertical tab, form feed and
// carriage return need none). With `report` every missing code point is
// logged; without it the check stops at the first.
bool CheckChars(Font* font, const std::vector<uint32_t>& codePoints, bool report);

}  // namespace Opal
