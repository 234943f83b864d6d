/*
 * Keeps one image's size, alpha flag and shared pixels, and leaves decoding and encoding to a
 * KImageHandler created for the requested type and destroyed when the call returns.
 */
#include "engine/image/KImageBuffer.h"

#include <memory>

#include "engine/image/KImageHandler.h"

void KImageBuffer::Set(int width, int height, bool hasAlpha, const KPixelArray& pixels)
{
    m_width = width;
    m_height = height;
    m_hasAlpha = hasAlpha;
    m_pixels = pixels;
}

void KImageBuffer::FreePixels()
{
    m_pixels.Reset();
}

bool KImageBuffer::Decode(KImageType type, const unsigned char* data, int size)
{
    std::unique_ptr<KImageHandler> codec(KImageHandler::create(type));
    // The sign is tested before the cast below, which would turn -1 into 4294967295.
    if (!codec || data == nullptr || size < 0)
        return false;
    return codec->decode(data, unsigned(size), *this);
}

bool KImageBuffer::Encode(KImageType type, unsigned char** outData, int* outSize, int option) const
{
    std::unique_ptr<KImageHandler> codec(KImageHandler::create(type));
    if (!codec || outData == nullptr || outSize == nullptr)
        return false;
    return codec->encode(outData, outSize, *this, option);
}
