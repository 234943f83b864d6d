#pragma once

// Where font files come from: resources (mounted archives, then the game
// folder) and the system fonts folder. The fonts folder lies outside the
// roots that names from data are confined to, so files below it are read
// here directly, and only under plain ".ttf"/".otf" names.

#include <vector>

#include "engine/system/KString.h"

namespace Opal {

// The system fonts folder, with a trailing '/'. Tests may point it elsewhere
// (an empty text restores the system one).
KString GetSystemFontsFolder();
void SetSystemFontsFolderForTests(const KString& folder);

// True when the path lies below the system fonts folder and holds no ".."
// component.
bool IsInSystemFontsFolder(const KString& path);

// Non-zero when the file exists: system font files on disk, anything else
// through the resource loader.
int FontFileExists(const KString& path);

// Reads a whole font file (same sources as FontFileExists). At most
// `maxBytes` are accepted; larger files fail.
bool ReadFontFile(const KString& path, std::vector<unsigned char>& bytes, std::size_t maxBytes);

}  // namespace Opal
