#pragma once

#include "engine/image/KImageBuffer.h"

// One codec: turns encoded bytes into a KImageBuffer and, where supported, a
// KImageBuffer into encoded bytes. Created per call and destroyed right after.
class KImageHandler {
public:
    virtual ~KImageHandler() = default;
    // On success calls target.Set(...); on failure the target is untouched.
    [[nodiscard]] virtual bool decode(const unsigned char* data, unsigned int size, KImageBuffer& target) = 0;
    // On success *outData is a new[] block owned by the caller, *outSize its length.
    [[nodiscard]] virtual bool encode(unsigned char** outData, int* outSize, const KImageBuffer& source,
                                      int option) = 0;

    // The codec for a type, or null for an unknown type.
    static KImageHandler* create(KImageType type);

protected:
    // The source has pixels and a size above 0; otherwise logs "<who>: no
    // image to encode" and returns false.
    static bool canEncode(const KImageBuffer& source, const char* who);
};
