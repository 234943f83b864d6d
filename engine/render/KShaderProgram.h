#pragma once

// A vertex and pixel shader pair with its uniform table. The back ends keep
// their programs in an intrusive list and add a bind operation after these.

#include <cstdint>

#include "engine/system/KList.h"
#include "engine/render/KShaderUniformDB.h"

class KShaderProgram : public KObjectListable, public KShaderUniformDB {
public:
    KShaderProgram() = default;

    ~KShaderProgram() override;
    [[nodiscard]] virtual bool loadShaderProgram(const char* path) = 0;
    // The back ends define the order of the two texts.
    [[nodiscard]] virtual bool loadShaderProgramStr(const char* first, const char* second) = 0;
    [[nodiscard]] virtual bool loadBuiltInShader(int32_t kind) = 0;
    virtual void freeShaderProgram() = 0;
    virtual void setActive(bool active) = 0;
    virtual bool isActive() = 0;
    virtual bool isLoaded() { return m_loaded; }
    virtual bool isValid() = 0;

    // Ends a failed load: logs the message when there is one, clears the
    // loaded flag and returns false.
    bool failLoad(const char* message);

protected:
    bool m_loaded = true;
};
