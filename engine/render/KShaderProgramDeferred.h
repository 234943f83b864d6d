#pragma once

// The shader program the recording renderer hands out. Loads, activation and
// uniform values are recorded and reach the device program at replay; a
// uniform recorded by name is delivered to the device entry with the same
// key, so case and "pixel."/"vertex." prefixes do not matter. Its own uniform
// table stays empty.

#include "engine/render/KShaderProgram.h"

class KDeferredRenderer;
struct KRenderCommand;

class KShaderProgramDeferred : public KShaderProgram {
public:
    KShaderProgramDeferred(KDeferredRenderer* renderer, KShaderProgram* device);
    ~KShaderProgramDeferred() override;

    [[nodiscard]] bool loadShaderProgram(const char* path) override;
    [[nodiscard]] bool loadShaderProgramStr(const char* first, const char* second) override;
    [[nodiscard]] bool loadBuiltInShader(int32_t kind) override;
    void freeShaderProgram() override;
    void setActive(bool active) override;
    bool isActive() override { return m_active; }
    bool isLoaded() override;
    bool isValid() override;

    bool setFloatUniform(const char* name, float x, float y, float z, float w, int32_t type) override;
    bool setIntUniform(const char* name, int32_t i, int32_t j, int32_t k, int32_t l, int32_t type) override;
    bool setUniformMatrix(const char* name, const Opal::Matrix4& matrix) override;
    UniformMap& getUniforms() override;
    bool hasUniform(const char* name) override;
    // One shared empty entry (type unknown, location -1), never a device one.
    KShaderUniform& findUniform(const char* name) override;

    KShaderProgram* getDeviceProgram() const { return m_device; }

private:
    bool recordCall(KRenderCommand& command);
    static bool execute(KRenderCommand& command, bool skipDrawing);
    static bool release(KRenderCommand& command, bool flag);

    KShaderProgram* m_device;
    KDeferredRenderer* m_renderer;
    bool m_active = false;
};
