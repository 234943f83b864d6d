/*
 * Puts libpng behind the KImageHandler interface with no fields of its own, so calls share no
 * state here.
 */
#pragma once

#include "engine/image/KImageHandler.h"

// PNG through libpng, always 8-bit RGBA.
class KImageHandlerPng : public KImageHandler {
public:
    [[nodiscard]] bool decode(const unsigned char* data, unsigned int size, KImageBuffer& target) override;
    [[nodiscard]] bool encode(unsigned char** outData, int* outSize, const KImageBuffer& source, int option) override;
};
