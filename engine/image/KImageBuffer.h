#pragma once

#include <cstdint>

#include "engine/system/CountedRef.h"

namespace Opal {
class Color;
}

// Codec type of an image file.
enum KImageType : int32_t {
    K_IMAGE_UNKNOWN = -1,
    K_IMAGE_BMP = 0,
    K_IMAGE_JPG = 1,
    K_IMAGE_TGA = 2,
    K_IMAGE_PNG = 3,
    K_IMAGE_GIF = 4,
    K_IMAGE_PSD = 5,
    K_IMAGE_WEBP = 6,
};

// A shared array of 32-bit pixels: red in bits 0-7, green 8-15, blue 16-23,
// alpha 24-31 (bytes in memory R, G, B, A), straight alpha, 255 opaque.
using KPixelArray = Opal::CountedRef<uint32_t[]>;

// A decoded image: width × height pixels, rows top to bottom without padding.
// No lock: one thread at a time (loader threads use one buffer per load).
class KImageBuffer {
public:
    KImageBuffer() = default;
    ~KImageBuffer() = default;
    KImageBuffer(const KImageBuffer&) = default;
    KImageBuffer& operator=(const KImageBuffer&) = default;

    // Stores all four; the buffer then shares the array with the caller.
    void Set(int width, int height, bool hasAlpha, const KPixelArray& pixels);
    // Drops the pixels; width, height and hasAlpha keep their values.
    void FreePixels();

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    bool HasAlpha() const { return m_hasAlpha; }
    // A new reference to the array (empty when there is none).
    KPixelArray GetPixels() const { return m_pixels; }

    // Fills the buffer from encoded bytes with the codec of `type`. On failure
    // the buffer keeps what it had.
    [[nodiscard]] bool Decode(KImageType type, const unsigned char* data, int size);
    // Encodes the buffer. On success *outData is a new[] block of *outSize
    // bytes owned by the caller. `option` is the JPEG quality (1-100).
    [[nodiscard]] bool Encode(KImageType type, unsigned char** outData, int* outSize, int option) const;

    void FlipVertical();
    void FlipHorizontal();
    // Four-sample box filter in 16.16 fixed point.
    void Resize(int width, int height);
    // Multiplies every channel by the colour's matching component.
    void Colorize(const Opal::Color& colour);
    // Rotates every pixel's hue by amount/256 of a turn; alpha is kept.
    void ShiftHue(int amount);

    // Type rules: by the text after the last '.', by the first bytes, and the
    // size stored in a header without decoding (-1 when it cannot be read).
    static KImageType GetTypeFromExtension(const char* path);
    static KImageType GetTypeFromData(const unsigned char* data, unsigned int size);
    static KImageType ProbeSize(const unsigned char* data, unsigned int size, int* width, int* height);

private:
    bool HasImage() const { return m_width > 0 && m_height > 0 && m_pixels; }

    int m_width = 0;
    int m_height = 0;
    bool m_hasAlpha = false;
    KPixelArray m_pixels;
};
