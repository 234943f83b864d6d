/*
 * Fits WebP reading into the KImageHandler interface; encode just returns false, so writing needs
 * another format's handler.
 */
#pragma once

#include "engine/image/KImageHandler.h"

// WebP through libwebp; decode only.
class KImageHandlerWebp : public KImageHandler {
public:
    [[nodiscard]] bool decode(const unsigned char* data, unsigned int size, KImageBuffer& target) override;
    [[nodiscard]] bool encode(unsigned char** outData, int* outSize, const KImageBuffer& source, int option) override;
};
