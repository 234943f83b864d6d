#pragma once

// Model decoders: turn the bytes of a mesh file into a KModel. The OBJ
// decoder reads Wavefront OBJ text with MTL material libraries through the
// resource search list.

#include <cstddef>
#include <cstdint>

#include "engine/system/KString.h"

class KModel;

class KModelHandler {
public:
    virtual ~KModelHandler() = default;
    // Replaces the model's contents; on failure the model is unchanged and
    // getError() tells why.
    [[nodiscard]] virtual bool decode(const char* fileName, const unsigned char* data, std::size_t size,
                                      KModel* model) = 0;
    const KString& getError() const { return m_error; }

protected:
    KString m_error;
};

class KModelHandlerObj : public KModelHandler {
public:
    [[nodiscard]] bool decode(const char* fileName, const unsigned char* data, std::size_t size,
                              KModel* model) override;
};
