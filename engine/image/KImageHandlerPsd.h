#pragma once

#include <cstdint>

#include "engine/image/KImageHandler.h"

// PSD documents: the merged image of grey, indexed, RGB, CMYK and Lab
// files of 8 or 16 bits per sample, raw or PackBits. Failures are silent.
class KImageHandlerPsd : public KImageHandler {
public:
    [[nodiscard]] bool decode(const unsigned char* data, unsigned int size, KImageBuffer& target) override;
    [[nodiscard]] bool encode(unsigned char** outData, int* outSize, const KImageBuffer& source, int option) override;

    // Lab samples (0..255 each) to an opaque pixel, channels clamped to 0..255.
    static uint32_t labToRgb(int l, int a, int b);

private:
    // Next sample of the channel planes; false past the end of the data.
    bool readSample(uint8_t& sample);

    const unsigned char* m_data = nullptr;
    uint64_t m_size = 0;
    uint64_t m_pos = 0;
    uint16_t m_runValue = 0;
    int m_bytesPerSample = 1;
    uint64_t m_runLeft = 0;
    bool m_runRepeats = false;
    bool m_packBits = false;
};
