#pragma once

#include "engine/image/KImageHandler.h"

// Windows bitmaps: 1, 4, 8, 16, 24 and 32 bits, run-length and bit-mask forms;
// encodes 24 bits (32 with alpha).
class KImageHandlerBmp : public KImageHandler {
public:
    [[nodiscard]] bool decode(const unsigned char* data, unsigned int size, KImageBuffer& target) override;
    [[nodiscard]] bool encode(unsigned char** outData, int* outSize, const KImageBuffer& source, int option) override;
};
