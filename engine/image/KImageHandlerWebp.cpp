#include "engine/image/KImageHandlerWebp.h"

#include <webp/decode.h>

#include "engine/image/KImagePixels.h"
#include "engine/system/KLog.h"

bool KImageHandlerWebp::decode(const unsigned char* data, unsigned int size, KImageBuffer& target)
{
    int width = 0, height = 0;
    if (data == nullptr || !WebPGetInfo(data, size, &width, &height) || width <= 0 || height <= 0) {
        KLog::print("WebP: not a WebP image or its header is damaged");
        return false;
    }
    KPixelArray pixels;
    if (!allocateImagePixels(pixels, width, height, "WebP"))
        return false;  // allocateImagePixels logged why
    // Decoded straight into the pixel array (RGBA bytes are the pixel layout).
    const std::size_t stride = std::size_t(width) * 4;
    if (!WebPDecodeRGBAInto(data, size, reinterpret_cast<uint8_t*>(pixels.Get()), stride * std::size_t(height),
                            int(stride))) {
        KLog::print("WebP: decoding %d x %d pixels failed", width, height);
        return false;
    }
    const std::size_t count = std::size_t(width) * std::size_t(height);
    target.Set(width, height, anyPixelTransparent(pixels.Get(), count), pixels);
    return true;
}

bool KImageHandlerWebp::encode(unsigned char**, int*, const KImageBuffer&, int)
{
    return false;  // silently: callers ask for the formats they can write
}
