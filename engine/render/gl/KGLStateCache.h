#pragma once

// One process-wide filter in front of the OpenGL state the back end changes
// often: every operation compares with the value it last issued and skips
// the call when nothing would change. Main thread only (the thread owning
// the context, where get() asserts it); no lock.

#include <GL/glew.h>

#include <cstdint>

class KGLStateCache {
public:
    static constexpr int32_t kStages = 4;

    // The one cache, made on first use.
    static KGLStateCache& get();

    // Back to the construction values, issuing the cached colour pointer,
    // scissor, vertex pointer, colour, matrix mode and blend function, and
    // program 0; array buffer, element buffer and active stage become 0 in
    // the cache only.
    void reset();
    // Every stage's texture name and target become -1 (no OpenGL call).
    void forgetTextures();

    // Stages 0-3. Name -1 unbinds the stage (GL_TEXTURE_2D and the texture
    // coordinate array off). Stage 0 is left active afterwards.
    bool bindTexture(int32_t name, int32_t target, int32_t stage);
    int32_t getBoundTexture(int32_t stage) const;
    bool setActiveStage(int32_t stage);
    bool bindArrayBuffer(GLuint name);
    // Issued every time; the name is cached.
    bool bindElementBuffer(GLuint name);
    bool useProgram(GLuint name);
    bool setBlendFunc(GLenum source, GLenum destination);
    bool setColor(float r, float g, float b, float a, bool force);
    bool setMatrixMode(GLenum mode);
    bool setScissor(GLint x, GLint y, GLsizei width, GLsizei height);
    bool setVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);

    int32_t activeStage() const { return m_activeStage; }
    GLuint arrayBuffer() const { return m_arrayBuffer; }
    GLuint program() const { return m_program; }

private:
    KGLStateCache();

    struct Pointer {
        GLint size = 4;
        GLenum type = GL_FLOAT;
        GLsizei stride = 0;
        const void* pointer = nullptr;
    };

    float m_color[4] = {1, 1, 1, 1};
    GLenum m_matrixMode = GL_MODELVIEW;
    GLenum m_blendSource = GL_ONE;
    GLenum m_blendDestination = GL_ZERO;
    Pointer m_vertexPointer;
    Pointer m_colorPointer;
    GLint m_scissor[4] = {0, 0, 0, 0};
    GLuint m_arrayBuffer = 0;
    GLuint m_elementBuffer = 0;
    GLuint m_program = 0;
    int32_t m_textureName[kStages] = {-1, -1, -1, -1};
    int32_t m_textureTarget[kStages] = {-1, -1, -1, -1};
    int32_t m_activeStage = 0;
};
