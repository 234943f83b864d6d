#pragma once

#include "engine/image/KImageHandler.h"

// Targa images: 8 (palette or grey), 15, 16, 24 and 32 bits, raw or
// run-length; encodes 24 bits (32 with alpha).
class KImageHandlerTga : public KImageHandler {
public:
    [[nodiscard]] bool decode(const unsigned char* data, unsigned int size, KImageBuffer& target) override;
    [[nodiscard]] bool encode(unsigned char** outData, int* outSize, const KImageBuffer& source, int option) override;
};
