/*
 * Tests a list of code points against a font's glyphs and logs the gaps when asked to.
 */
#include "sources/opal/font/CheckChars.h"

#include <algorithm>

#include "sources/opal/core/Log.h"
#include "sources/opal/font/Font.h"

namespace Opal {

bool CheckChars(Font* font, const std::vector<uint32_t>& codePoints, bool report)
{
    if (font == nullptr || !font->IsLoaded())
        return true;
    // Works on a sorted copy without duplicates, so a missing character is logged once, in
    // ascending order, however often it occurs.
    std::vector<uint32_t> sorted(codePoints);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    bool result = true;
    for (uint32_t c : sorted) {
        if (c == 7 || (c >= 9 && c <= 13))
            continue;
        if (font->HasGlyph(c))
            continue;
        result = false;
        if (!report)
            return false;
        LogPrintf("Opal::CheckChars : missing : %d (0x%X)", static_cast<int>(c), c);
    }
    return result;
}

}  // namespace Opal
