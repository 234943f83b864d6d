#include "engine/image/KImageHandlerPng.h"

#include <climits>
#include <cstring>

#include <png.h>

#include "engine/image/KImagePixels.h"
#include "engine/system/KLog.h"

namespace {

// libpng reports failures as text; code 1 stands for any of them.
bool fail(png_image& image)
{
    KLog::print("PNG: error %u: %s", 1u, image.message);
    png_image_free(&image);
    return false;
}

png_image newImage()
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    return image;
}

}  // namespace

bool KImageHandlerPng::decode(const unsigned char* data, unsigned int size, KImageBuffer& target)
{
    png_image image = newImage();
    if (!png_image_begin_read_from_memory(&image, data, size))
        return fail(image);
    image.format = PNG_FORMAT_RGBA;
    KPixelArray pixels;
    if (!allocateImagePixels(pixels, image.width, image.height, "PNG")) {
        png_image_free(&image);
        return false;
    }
    if (!png_image_finish_read(&image, nullptr, pixels.Get(), 0, nullptr))
        return fail(image);
    const std::size_t count = std::size_t(image.width) * image.height;
    target.Set(int(image.width), int(image.height), anyPixelTransparent(pixels.Get(), count), pixels);
    return true;
}

bool KImageHandlerPng::encode(unsigned char** outData, int* outSize, const KImageBuffer& source, int)
{
    if (!canEncode(source, "PNG"))
        return false;
    if (uint64_t(source.GetWidth()) * uint64_t(source.GetHeight()) > imagePixelLimit()) {
        KLog::print("PNG: image of %d x %d pixels is too large to encode", source.GetWidth(), source.GetHeight());
        return false;
    }
    png_image image = newImage();
    image.width = png_uint_32(source.GetWidth());
    image.height = png_uint_32(source.GetHeight());
    image.format = PNG_FORMAT_RGBA;
    KPixelArray pixels = source.GetPixels();
    // First pass measures, second writes into a block of exactly that size.
    png_alloc_size_t length = 0;
    if (!png_image_write_to_memory(&image, nullptr, &length, 0, pixels.Get(), 0, nullptr))
        return fail(image);
    if (length > png_alloc_size_t(INT_MAX)) {
        KLog::print("PNG: image of %d x %d pixels is too large to encode", source.GetWidth(), source.GetHeight());
        return false;
    }
    unsigned char* out = new unsigned char[length];
    if (!png_image_write_to_memory(&image, out, &length, 0, pixels.Get(), 0, nullptr)) {
        delete[] out;
        return fail(image);
    }
    *outData = out;
    *outSize = int(length);
    return true;
}
