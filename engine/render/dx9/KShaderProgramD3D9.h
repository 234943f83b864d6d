#pragma once

// A Direct3D 9 vertex and pixel shader pair with its uniform table. The
// bytecode of both stages is kept so the shader objects can be rebuilt after
// a device reset; every live program is in one process-wide list, in order
// of creation. Shader files are raw bytecode ("dx9.vs20", "dx9.ps20",
// "dx9.vs30", "dx9.ps30", each with an optional ".uniforms" table); the
// built-in programs carry their bytecode as hexadecimal text.

#include <cstdint>
#include <vector>

#include "engine/system/KList.h"
#include "engine/render/KShaderProgram.h"
#include "platform/d3d9/D3D9Api.h"

class KRenderSystemDX9;

class KShaderProgramD3D9 : public KShaderProgram {
public:
    explicit KShaderProgramD3D9(KRenderSystemDX9* renderSystem);
    ~KShaderProgramD3D9() override;

    [[nodiscard]] bool loadShaderProgram(const char* directory) override;
    // Vertex text first, then pixel text; hexadecimal bytecode.
    [[nodiscard]] bool loadShaderProgramStr(const char* vertexText, const char* pixelText) override;
    [[nodiscard]] bool loadBuiltInShader(int32_t kind) override;
    void freeShaderProgram() override;
    void setActive(bool active) override;
    bool isActive() override { return m_active; }
    bool isValid() override { return m_pixelShader != nullptr && m_vertexShader != nullptr; }
    virtual void bind();

    [[nodiscard]] bool loadPixelShader(const char* path);
    [[nodiscard]] bool loadVertexShader(const char* path);
    void loadUniformsFile(const char* shaderPath, int32_t stage);
    void parseUniforms(const char* text, int32_t stage);

    // Over the process-wide list: release the shader objects (bytecode
    // stays), and make them again from the kept bytecode.
    static void releaseAll();
    static void recreateAll();
    static int32_t liveCount();

    d3d9::VertexShader* vertexShader() const { return m_vertexShader; }
    d3d9::PixelShader* pixelShader() const { return m_pixelShader; }

private:
    [[nodiscard]] bool loadStageText(const char* text, bool vertex);
    [[nodiscard]] bool createStage(bool vertex, bool logFailure);
    [[nodiscard]] bool loadStageFile(const char* path, bool vertex);
    void releaseShaders();

    d3d9::PixelShader* m_pixelShader = nullptr;
    d3d9::VertexShader* m_vertexShader = nullptr;
    std::vector<uint8_t> m_pixelBytecode;
    std::vector<uint8_t> m_vertexBytecode;
    KRenderSystemDX9* m_renderSystem;
    bool m_active = false;
};

// The built-in shader pairs, by number: bytecode as hexadecimal text and the
// uniform tables of both stages.
struct KD3D9BuiltInShader {
    const char* vertexHex;
    const char* pixelHex;
    const char* vertexUniforms;
    const char* pixelUniforms;
};
const KD3D9BuiltInShader& builtInShaderDX9(int32_t number);
// The common vertex shader and its table, and the texture x colour pixel
// shader, used when a shader folder lacks a file.
const char* commonVertexShaderHexDX9();
const char* commonVertexUniformsDX9();
const char* texturedPixelShaderHexDX9();
