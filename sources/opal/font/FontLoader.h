#pragma once

// Loading a font's file into its description: bitmap-font documents (root
// element RedidFont, glyph pages as image files) and TrueType/OpenType files
// baked into glyph pages.

#include <cstddef>
#include <vector>

#include "engine/system/KString.h"

namespace Opal {

class Font;

// Picks the loader by the path's extension ("xml", "ttf", "otf", any case).
[[nodiscard]] bool LoadFontFile(Font& font);
[[nodiscard]] bool LoadXMLFont(Font& font);
[[nodiscard]] bool LoadTrueTypeFont(Font& font);

class XMLFontHandler {
public:
    static bool ParseDOMFile(Font& font, const KString& path);
};

// Font files larger than this are refused.
constexpr std::size_t kMaxFontFileBytes = 64u * 1024u * 1024u;
// Fonts larger than this are baked at this size (with a log line).
constexpr int kMaxBakedFontSize = 512;

// Bakes TrueType/OpenType bytes into the font's glyph table and pages, as
// LoadTrueTypeFont does with the file's bytes. The bytes are checked before
// the rasteriser sees them; false for anything that is not a usable font.
[[nodiscard]] bool LoadTrueTypeFontFromBytes(Font& font, const unsigned char* bytes, std::size_t size);

// True when the bytes pass the structural checks the rasteriser relies on
// (table directory, offsets and lengths of the tables it reads, glyph
// locations, every count inside a glyph against the glyph's bytes, and
// composite-glyph nesting). On false, `why` (when given) names the fault.
bool CheckTrueTypeBytes(const unsigned char* bytes, std::size_t size, const char** why = nullptr);

}  // namespace Opal
