#pragma once

#include "engine/image/KImageHandler.h"

// JPEG through libjpeg-turbo; a corrupt stream fails instead of ending the process.
class KImageHandlerJpg : public KImageHandler {
public:
    [[nodiscard]] bool decode(const unsigned char* data, unsigned int size, KImageBuffer& target) override;
    [[nodiscard]] bool encode(unsigned char** outData, int* outSize, const KImageBuffer& source, int option) override;
};
