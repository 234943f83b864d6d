/*
 * Gives Direct3D 9 tests a render system running on an in-memory runtime, plus small shader blobs
 * to feed it. SetUp fills in the requested settings but creates no device, so a test can still
 * change them or the runtime's script before calling create(). Rule violations the runtime has
 * recorded become test failures in TearDown.
 */
#pragma once

// A Direct3D 9 render system over the in-memory device, created for one test.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/dx9/KRenderSystemDX9.h"
#include "tests/support/d3d9/D3D9MemoryDevice.h"
#include "tests/engine/render/RenderTestSupport.h"

// Shader bytecode the in-memory device accepts: version token, `extra`
// padding tokens, end token.
inline std::vector<uint8_t> shaderBlob(bool vertex, int model, int extra = 0)
{
    std::vector<uint32_t> words;
    // The upper half marks the shader kind and the second byte holds the model: a vertex shader of
    // model 3 gives 0xFFFE0300.
    words.push_back((vertex ? 0xFFFE0000u : 0xFFFF0000u) | (static_cast<uint32_t>(model) << 8));
    for (int i = 0; i < extra; ++i)
        words.push_back(0);
    words.push_back(0x0000FFFFu);
    std::vector<uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

class DX9Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_log = std::make_unique<LogCapture>();
        m_rs = std::make_unique<KRenderSystemDX9>(&m_runtime);
        KRenderSystemFields& f = m_rs->fields();
        f.backBufferWidth = 800;
        f.backBufferHeight = 600;
        f.requestedColorBits = 32;
        f.minTextureSize = 2048;
        f.requestFlags = K_REQUEST_RENDER_TARGET_TEST;
    }
    void TearDown() override
    {
        // The render system goes first so that violations during its own teardown are counted too;
        // the log goes last and still captures messages from that step.
        m_rs.reset();
        for (const std::string& v : m_runtime.violations())
            ADD_FAILURE() << "device check: " << v;
        m_log.reset();
    }
    bool create() { return m_rs->createGameWindow(); }
    d3d9::MemoryDevice& device() { return *m_runtime.device(); }
    std::string log() const { return m_log->text(); }
    bool logged(const std::string& line) const { return m_log->contains(line); }

    d3d9::MemoryRuntime m_runtime;
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<KRenderSystemDX9> m_rs;
};
