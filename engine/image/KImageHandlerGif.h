#pragma once

#include <cstdint>

#include "engine/image/KImageHandler.h"

// GIF: the first image of the file on its logical screen, through our own LZW
// decoder. Transparency and animation are not used; every pixel is opaque.
class KImageHandlerGif : public KImageHandler {
public:
    [[nodiscard]] bool decode(const unsigned char* data, unsigned int size, KImageBuffer& target) override;
    [[nodiscard]] bool encode(unsigned char** outData, int* outSize, const KImageBuffer& source, int option) override;

private:
    struct Frame {
        int64_t left, top, width, height;
        bool interlaced;
        uint32_t* canvas;
        int64_t canvasWidth;
    };

    // Decodes the LZW stream at m_pos into the frame, at most `wanted` pixels;
    // a frame without a canvas only counts them. False when the minimum code
    // size is outside 1..11. Data errors are logged and end the stream.
    [[nodiscard]] bool decodeLzw(const Frame& frame, const uint32_t* palette, int64_t wanted, int64_t* written);
    int readCode();

    bool m_stop = false;
    int m_bitsHeld = 0;
    int m_initialWidth = 0;
    int m_clear = 0;
    uint32_t m_bitBuffer = 0;
    int m_width = 0;
    int m_highest = 0;
    int m_blockLeft = 0;
    const unsigned char* m_pos = nullptr;
    const unsigned char* m_end = nullptr;
    uint32_t m_prefix[4096];
    uint8_t m_suffix[4096];
};
