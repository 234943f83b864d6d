// Saving the back buffer as an image file.

#include <cstring>
#include <vector>

#include "engine/files/KSysFile.h"
#include "engine/image/KImageBuffer.h"
#include "engine/render/gl/KRenderSystemGL.h"
#include "engine/system/KLog.h"

bool KRenderSystemGL::saveBackBuffer(const char* path, int32_t format, int32_t width, int32_t height)
{
    const int32_t backWidth = m_fields.backBufferWidth;
    const int32_t backHeight = m_fields.backBufferHeight;
    if (width == 0)
        width = backWidth;
    if (height == 0)
        height = backHeight;
    if (backWidth <= 0 || backHeight <= 0 || width <= 0 || height <= 0 || path == nullptr) {
        KLog::print("OpenGL: failed to encode image in format %d for saveBackBuffer", format);
        return false;
    }

    // Rows are read tightly packed (the default pack alignment of 4 would
    // pad every RGB row whose length is not a multiple of 4 and overrun the
    // array).
    const size_t rowBytes = static_cast<size_t>(backWidth) * 3;
    std::vector<uint8_t> rows(rowBytes * static_cast<size_t>(backHeight));
    GLint previousAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &previousAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, backWidth, backHeight, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    glPixelStorei(GL_PACK_ALIGNMENT, previousAlignment);

    KPixelArray pixels;
    if (!pixels.Allocate(static_cast<size_t>(backWidth) * static_cast<size_t>(backHeight))) {
        KLog::print("OpenGL: failed to encode image in format %d for saveBackBuffer", format);
        return false;
    }
    uint32_t* out = pixels.Get();
    for (int32_t i = 0; i < backHeight; ++i) {
        const uint8_t* row = rows.data() + static_cast<size_t>(backHeight - 1 - i) * rowBytes;
        for (int32_t x = 0; x < backWidth; ++x) {
            const uint8_t* p = row + static_cast<size_t>(x) * 3;
            *out++ = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[0]);
        }
    }
    rows = std::vector<uint8_t>();

    KImageBuffer image;
    image.Set(backWidth, backHeight, false, pixels);
    pixels.Release();
    image.Resize(width, height);
    unsigned char* encoded = nullptr;
    int encodedSize = 0;
    if (!image.Encode(static_cast<KImageType>(format), &encoded, &encodedSize, 94)) {
        KLog::print("OpenGL: failed to encode image in format %d for saveBackBuffer", format);
        return false;
    }
    image.FreePixels();

    // Written whole to a temporary file and renamed, so a failed write never
    // leaves half an image; a file that cannot be written is a failure.
    const bool saved = KSysFile::saveAtomic(path, encoded, static_cast<size_t>(encodedSize));
    delete[] encoded;
    if (!saved) {
        KLog::print("OpenGL: failed to write '%s' for saveBackBuffer", path);
        return false;
    }
    return true;
}
