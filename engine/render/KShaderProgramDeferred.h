#pragma once

// The shader program the recording renderer hands out. Loads, activation and
// uniform values are recorded and reach the device program at replay; a
// uniform recorded by name is delivered to the device entry with the same
// key, so case and "pixel."/"vertex." prefixes do not matter.
//
// Threads: the wrapper may be used on any thread; it reaches the device
// program only where the renderer's recordsCalls() allows (at replay, or
// outside recording on the thread that made the renderer), and the back
// end's program asserts its own thread. What a load left (loaded, valid, the
// uniform table) is handed over under a lock to the wrapper, whose queries
// answer from its own copy: the last load replayed, so a load recorded in one
// frame shows from the frame after the next (before that, every uniform is
// taken as present).

#include <memory>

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
    // What the last replayed load said (loaded until a load fails).
    bool isLoaded() override;
    bool isValid() override;

    bool setFloatUniform(const char* name, float x, float y, float z, float w, int32_t type) override;
    bool setIntUniform(const char* name, int32_t i, int32_t j, int32_t k, int32_t l, int32_t type) override;
    bool setUniformMatrix(const char* name, const Opal::Matrix4& matrix) override;
    // The wrapper's copy of the device table after its last replayed load,
    // for the thread that uses the wrapper.
    UniformMap& getUniforms() override;
    bool hasUniform(const char* name) override;
    // One shared empty entry (type unknown, location -1), never a device one.
    KShaderUniform& findUniform(const char* name) override;

    KShaderProgram* getDeviceProgram() const { return m_device; }

    struct LoadFacts;

private:
    bool recordCall(KRenderCommand& command);
    // Records a load with its payload, or runs it on the device at once.
    bool recordLoad(int32_t code, const char* first, const char* second, int32_t kind);
    // Copies what the last replayed load left into the wrapper's own fields.
    void takeLoadFacts();
    static bool execute(KRenderCommand& command, bool skipDrawing);
    static bool release(KRenderCommand& command, bool flag);

    KShaderProgram* m_device;
    KDeferredRenderer* m_renderer;
    bool m_active = false;
    // Shared with the recorded loads, which outlive a wrapper deleted
    // before its frame is replayed.
    std::shared_ptr<LoadFacts> m_facts;
    uint32_t m_factsSeen = 0;
    bool m_valid = false;
};
