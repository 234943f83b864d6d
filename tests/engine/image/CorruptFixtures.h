#pragma once

// The fixtures with their codec, and a decode that checks that a failure
// leaves the buffer alone, for the damaged-data tests.
#include <memory>

#include "tests/engine/image/ImageTestSupport.h"

namespace image_test {

struct CorruptFixture {
    const char* file;
    KImageType type;
    bool cutsFail;     // every shorter copy fails...
    std::size_t tail;  // ...except those missing no more than this many final bytes: PNG's end
                       // chunk, the no-op padding after the last PackBits run
};

inline const CorruptFixture kFixtures[] = {
    {"rgb24.bmp", K_IMAGE_BMP, true, 0},        {"pal8.bmp", K_IMAGE_BMP, true, 0},
    {"os2.bmp", K_IMAGE_BMP, true, 0},          {"rgba32.bmp", K_IMAGE_BMP, true, 0},
    {"rle8.bmp", K_IMAGE_BMP, false, 0},        {"rgb24.tga", K_IMAGE_TGA, true, 0},
    {"rgba32.tga", K_IMAGE_TGA, true, 0},       {"rle24.tga", K_IMAGE_TGA, true, 0},
    {"plain.gif", K_IMAGE_GIF, false, 0},       {"interlaced.gif", K_IMAGE_GIF, false, 0},
    {"rgb.psd", K_IMAGE_PSD, true, 1},          {"raw.psd", K_IMAGE_PSD, true, 0},
    {"rgba.psd", K_IMAGE_PSD, true, 1},         {"grey.psd", K_IMAGE_PSD, true, 1},
    {"cmyk.psd", K_IMAGE_PSD, true, 1},         {"rgb.png", K_IMAGE_PNG, true, 12},
    {"rgba.png", K_IMAGE_PNG, true, 12},        {"baseline.jpg", K_IMAGE_JPG, false, 0},
    {"progressive.jpg", K_IMAGE_JPG, false, 0}, {"lossless.webp", K_IMAGE_WEBP, true, 0},
    {"lossy.webp", K_IMAGE_WEBP, true, 0},
};

inline const KImageType kAllTypes[] = {K_IMAGE_BMP, K_IMAGE_JPG, K_IMAGE_TGA, K_IMAGE_PNG,
                                       K_IMAGE_GIF, K_IMAGE_PSD, K_IMAGE_WEBP};

inline constexpr uint32_t kMarker = rgba(1, 2, 3, 4);

// Decodes into a buffer holding one marker pixel; a failure must leave it.
inline bool decodeChecked(KImageType type, const Bytes& data, const char* what)
{
    KImageBuffer image = makeImage(1, 1, {kMarker});
    // A block of exactly the data's size, so ASan sees any read past its end.
    std::unique_ptr<unsigned char[]> exact(new unsigned char[data.size()]);
    std::copy(data.begin(), data.end(), exact.get());
    bool ok = image.Decode(type, exact.get(), int(data.size()));
    if (!ok) {
        EXPECT_EQ(pixelsOf(image), std::vector<uint32_t>{kMarker}) << what;
    } else {
        EXPECT_TRUE(image.GetWidth() > 0 && image.GetHeight() > 0) << what;
    }
    return ok;
}

}  // namespace image_test
