#include "engine/image/KImageHandlerPng.h"

#include <climits>
#include <cstring>
#include <vector>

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

// Chunks that describe how stored samples map to light: gamma, the sRGB
// intent, an ICC profile and primaries. A game's images are stored as they
// are to be shown, so the decoder must not convert by them.
bool isColourSpaceChunk(const unsigned char* type)
{
    return std::memcmp(type, "gAMA", 4) == 0 || std::memcmp(type, "sRGB", 4) == 0 ||
           std::memcmp(type, "iCCP", 4) == 0 || std::memcmp(type, "cHRM", 4) == 0;
}

// Copies the file without its colour-space chunks into `out` and returns
// true, or returns false when it has none (the file is used as it is). The
// walk stops at anything that is not a whole chunk; the rest is copied and
// left to libpng to judge.
bool withoutColourSpaceChunks(const unsigned char* data, std::size_t size, std::vector<unsigned char>& out)
{
    constexpr std::size_t kSignature = 8;
    if (size < kSignature)
        return false;
    std::size_t pos = kSignature;
    bool found = false;
    while (!found && size - pos >= 12) {
        const std::size_t length = readBE32(data + pos);
        if (length > size - pos - 12)
            break;
        found = isColourSpaceChunk(data + pos + 4);
        pos += 12 + length;
    }
    if (!found)
        return false;
    out.assign(data, data + kSignature);
    out.reserve(size);
    pos = kSignature;
    while (size - pos >= 12) {
        const std::size_t length = readBE32(data + pos);
        if (length > size - pos - 12)
            break;
        if (!isColourSpaceChunk(data + pos + 4))
            out.insert(out.end(), data + pos, data + pos + 12 + length);
        pos += 12 + length;
    }
    out.insert(out.end(), data + pos, data + size);
    return true;
}

}  // namespace

bool KImageHandlerPng::decode(const unsigned char* data, unsigned int size, KImageBuffer& target)
{
    std::vector<unsigned char> stripped;
    if (data != nullptr && withoutColourSpaceChunks(data, size, stripped)) {
        data = stripped.data();
        size = static_cast<unsigned int>(stripped.size());
    }
    png_image image = newImage();
    if (!png_image_begin_read_from_memory(&image, data, size))
        return fail(image);
    image.format = PNG_FORMAT_RGBA;
    // Without a gamma chunk, 16-bit samples are taken as sRGB like 8-bit ones
    // (not as linear light), so reducing them to 8 bits only rescales them.
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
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
