#pragma once

// A GLSL 1.10 vertex and fragment ("pixel") shader linked into one OpenGL
// program, with its active uniforms entered in the uniform table. Programs
// come from a folder holding "glsl.vertex" and "glsl.pixel", from two texts
// (vertex first), or from the built-in pairs.

#include <GL/glew.h>

#include "engine/render/KShaderProgram.h"
#include "engine/system/KString.h"

class KRenderSystemGL;

class KShaderProgramGL : public KShaderProgram {
public:
    explicit KShaderProgramGL(KRenderSystemGL* renderSystem);
    ~KShaderProgramGL() override;

    [[nodiscard]] bool loadShaderProgram(const char* path) override;
    // first: the vertex text, second: the pixel text.
    [[nodiscard]] bool loadShaderProgramStr(const char* vertex, const char* pixel) override;
    [[nodiscard]] bool loadBuiltInShader(int32_t kind) override;
    void freeShaderProgram() override;
    // true also appends the program to the render system's program stack.
    void setActive(bool active) override;
    bool isActive() override { return m_active; }
    bool isValid() override { return m_program != -1; }
    // Uses the program when the device has shader programs and it is linked.
    virtual void bind();

    int32_t getProgramName() const { return m_program; }
    const KString& getVertexShaderName() const { return m_vertexName; }
    const KString& getPixelShaderName() const { return m_pixelName; }

    // The vertex attribute names and the locations every program binds them
    // to before linking.
    struct Attribute {
        const char* name;
        GLuint location;
    };
    static constexpr int kAttributeCount = 8;
    static const Attribute kAttributes[kAttributeCount];

    // The uniform type an OpenGL uniform type is entered with.
    static int32_t uniformTypeOf(GLenum glType);

private:
    bool link();

    KString m_pixelSource;
    KString m_vertexSource;
    KString m_pixelName = "BUILTIN_PIXEL_SHADER";
    KString m_vertexName = "BUILTIN_VERTEX_SHADER";
    bool m_active = false;
    int32_t m_program = -1;
    KRenderSystemGL* m_renderSystem;
};
