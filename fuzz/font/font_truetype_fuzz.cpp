// TrueType/OpenType bytes through the checks and the page baker. The first
// byte picks the size (8 to 39 pixels), the rest is the font file.
#include <cstddef>
#include <cstdint>

#include "sources/opal/font/Font.h"
#include "sources/opal/font/FontLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 22))
        return 0;
    Opal::FontRenderer font(8 + data[0] % 32);
    font.path = "fuzz.ttf";
    if (Opal::LoadTrueTypeFontFromBytes(font, data + 1, size - 1)) {
        volatile float w = font.StringWidth("Hello \xD0\x96");
        (void)w;
    }
    return 0;
}
