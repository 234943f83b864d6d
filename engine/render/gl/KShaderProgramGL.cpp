/*
 * Turns a pair of GLSL sources into a linked GL program that the render system can draw with. The
 * load methods only gather the two texts and end in link, which drops the former program,
 * compiles, fixes attribute locations, assigns texture units and records the active uniforms.
 * Activation is a separate step: setActive pushes the program on the render system's stack, where
 * selectActiveProgram later finds and binds it. Linking clears the active flag, so a program must
 * be activated again after a reload. The render system is reached only after an isAlive check,
 * since a program may outlive it.
 */
#include "engine/render/gl/KShaderProgramGL.h"

#include <cstdio>

#include "engine/files/KResource.h"
#include "engine/render/KRenderSystem.h"
#include "engine/render/gl/KBuiltInShadersGL.h"
#include "engine/render/gl/KGLContext.h"
#include "engine/render/gl/KGLStateCache.h"
#include "engine/render/gl/KRenderSystemGL.h"
#include "engine/system/KLog.h"
#include "engine/system/VeltraAssert.h"

// Every program gets the same locations, so the drawing code can bind streams without asking the
// program. The numbers must match the A_ constants there; binding a name a shader does not declare
// has no effect.
const KShaderProgramGL::Attribute KShaderProgramGL::kAttributes[KShaderProgramGL::kAttributeCount] = {
    {"in_Position", 0}, {"in_TexCoord", 1}, {"in_TexCoord2", 6}, {"in_Normal", 4},
    {"in_Color", 2},    {"in_Color2", 3},   {"in_Blend", 5},     {"in_User4F", 7},
};

namespace {

// The whole file as text, or false when it cannot be read.
bool readText(const KString& path, KString* text)
{
    unsigned char* data = nullptr;
    std::size_t size = 0;
    if (!KResource::loadFile(path.c_str(), &data, &size))
        return false;
    // The size is passed because the loaded bytes need not end in a zero. The text is a copy, so
    // the buffer can be deleted straight after.
    text->assign(reinterpret_cast<const char*>(data), size);
    delete[] data;
    return true;
}

bool compile(GLuint shader, const KString& source)
{
    const GLchar* text = source.c_str();
    const GLint length = static_cast<GLint>(source.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    return status == GL_TRUE;
}

}  // namespace

KShaderProgramGL::KShaderProgramGL(KRenderSystemGL* renderSystem) : m_renderSystem(renderSystem)
{
    // The process-wide list does not own its programs; the destructor takes this one out again.
    KRenderSystemGL::programs().insertFront(this);
}

KShaderProgramGL::~KShaderProgramGL()
{
    freeShaderProgram();
    // The program stack may still name this program; it must not outlive it.
    if (KRenderSystemGL::isAlive(m_renderSystem))
        m_renderSystem->forgetProgram(this);
    KRenderSystemGL::programs().remove(this);
}

int32_t KShaderProgramGL::uniformTypeOf(GLenum glType)
{
    switch (glType) {
    case GL_FLOAT: return K_UNIFORM_FLOAT;
    case GL_FLOAT_VEC2: return K_UNIFORM_VEC2F;
    case GL_FLOAT_VEC3: return K_UNIFORM_VEC3F;
    case GL_FLOAT_VEC4: return K_UNIFORM_VEC4F;
    case GL_INT: return K_UNIFORM_INTEGER;
    case GL_INT_VEC2: return K_UNIFORM_VEC2I;
    case GL_INT_VEC3: return K_UNIFORM_VEC3I;
    case GL_INT_VEC4: return K_UNIFORM_VEC4I;
    case GL_BOOL: return K_UNIFORM_BOOLEAN;
    case GL_BOOL_VEC2: return K_UNIFORM_VEC2B;
    case GL_BOOL_VEC3: return K_UNIFORM_VEC3B;
    case GL_BOOL_VEC4: return K_UNIFORM_VEC4B;
    case GL_FLOAT_MAT2:
    case GL_FLOAT_MAT3:
    case GL_FLOAT_MAT4: return K_UNIFORM_MATRIX;
    case GL_SAMPLER_2D:
    case GL_SAMPLER_CUBE: return K_UNIFORM_SAMPLER;
    // Types without a match still get a table entry, but applyUniform uploads nothing for them.
    default: return K_UNIFORM_UNKNOWN;
    }
}

// Each half falls back on its own: a folder with only glsl.pixel is linked with the built-in
// common vertex shader, and one with neither file gives the built-in textured pair.
bool KShaderProgramGL::loadShaderProgram(const char* path)
{
    const KString folder(path ? path : "");
    const KString vertexPath = folder + "/glsl.vertex";
    KString text;
    if (readText(vertexPath, &text)) {
        m_vertexName = vertexPath;
        m_vertexSource = text;
    } else {
        m_vertexSource = builtInCommonVertexGL();
    }
    const KString pixelPath = folder + "/glsl.pixel";
    if (readText(pixelPath, &text)) {
        m_pixelName = pixelPath;
        m_pixelSource = text;
    } else {
        m_pixelSource = builtInTexturedPixelGL();
    }
    return link();
}

bool KShaderProgramGL::loadShaderProgramStr(const char* vertex, const char* pixel)
{
    // Null becomes an empty text, which link refuses before it creates any GL object.
    m_vertexSource = vertex ? vertex : "";
    m_pixelSource = pixel ? pixel : "";
    return link();
}

bool KShaderProgramGL::loadBuiltInShader(int32_t kind)
{
    const KBuiltInShaderGL* texts = builtInShaderGL(kind);
    // An unknown kind returns before link, so a program loaded earlier stays usable.
    if (texts == nullptr)
        return false;
    return loadShaderProgramStr(texts->vertex, texts->pixel);
}

void KShaderProgramGL::freeShaderProgram()
{
    if (m_program != -1) {
        KGLStateCache& cache = KGLStateCache::get();
        // GL only marks a program for deletion while it is in use, and the cache would keep a dead
        // name, so program 0 is selected first.
        if (cache.program() == static_cast<GLuint>(m_program))
            cache.useProgram(0);
        glDeleteProgram(static_cast<GLuint>(m_program));
    }
    m_program = -1;
    m_active = false;
}

void KShaderProgramGL::setActive(bool active)
{
    m_active = active;
    // Only activation touches the stack. An inactive entry stays there until selectActiveProgram
    // reaches it or the program is destroyed.
    if (active && KRenderSystemGL::isAlive(m_renderSystem))
        m_renderSystem->pushProgram(this);
}

void KShaderProgramGL::bind()
{
    // Without shader support or a linked program this does nothing, and the program in use stays
    // as it was.
    if (KRenderSystemGL::isAlive(m_renderSystem) && m_renderSystem->isCapable(K_CAPS_SHADERS) && m_program != -1)
        KGLStateCache::get().useProgram(static_cast<GLuint>(m_program));
}

bool KShaderProgramGL::link()
{
    m_loaded = true;
    // The former program goes before the new sources are tried, so a failed load cannot fall back
    // on it.
    freeShaderProgram();
    if (m_vertexSource.empty() || m_pixelSource.empty())
        return failLoad(nullptr);
    VELTRA_ASSERT(KGLContext::isCurrentOnThisThread(), "a program is compiled only where the context is current");

    const GLuint vertexShader = glCreateShader(GL_VERTEX_SHADER);
    const GLuint pixelShader = glCreateShader(GL_FRAGMENT_SHADER);
    const GLuint program = glCreateProgram();
    // Shared by every failure below. It checks each name, so it also serves when only some of the
    // three objects could be created.
    auto discard = [&] {
        if (vertexShader)
            glDeleteShader(vertexShader);
        if (pixelShader)
            glDeleteShader(pixelShader);
        if (program)
            glDeleteProgram(program);
    };
    if (program == 0 || vertexShader == 0 || pixelShader == 0) {
        discard();
        return failLoad(nullptr);
    }
    glAttachShader(program, vertexShader);
    glAttachShader(program, pixelShader);

    // Noted before compiling, so a compile that fails also has its working memory handed back at
    // the flip.
    if (KRenderSystemGL::isAlive(m_renderSystem))
        m_renderSystem->noteCompilerUsed();
    if (!compile(vertexShader, m_vertexSource)) {
        KLog::print("Vertex shader compilation error... %s", m_vertexName.c_str());
        discard();
        return failLoad(nullptr);
    }
    if (!compile(pixelShader, m_pixelSource)) {
        KLog::print("Pixel shader compilation error... %s", m_pixelName.c_str());
        discard();
        return failLoad(nullptr);
    }
    // Attribute locations take effect only at the next link, so they must be set before
    // glLinkProgram.
    for (const Attribute& attribute : kAttributes)
        glBindAttribLocation(program, attribute.location, attribute.name);
    glLinkProgram(program);
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        KLog::print("KShaderProgramGL failed to link %s with %s", m_vertexName.c_str(), m_pixelName.c_str());
        discard();
        return failLoad(nullptr);
    }

    // Tie the samplers "tex0".."tex3" to units 0..3, leaving the program in
    // use as it was.
    GLint previous = 0;
    // glUniform1i needs the new program in use. The switch and its reversal bypass the state
    // cache, whose record therefore stays true.
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    glUseProgram(program);
    for (int unit = 0; unit < 4; ++unit) {
        char name[8];
        std::snprintf(name, sizeof name, "tex%d", unit);
        const GLint location = glGetUniformLocation(program, name);
        if (location != -1)
            glUniform1i(location, unit);
    }
    glUseProgram(static_cast<GLuint>(previous));

    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[100];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), sizeof name, &length, &size, &type, name);
        if (length <= 0)
            continue;
        // Arrays are reported as "name[0]"; the table knows them by name.
        for (GLsizei c = 0; c < length; ++c) {
            // For example, "weights[0]" is cut to "weights".
            if (name[c] == '[') {
                name[c] = '\0';
                break;
            }
        }
        KShaderUniform& uniform = findUniform(name);
        // Locations can change with each link, so they are looked up anew. Built-in gl_ uniforms
        // are listed as active too but give -1, which applyUniform skips.
        uniform.location = glGetUniformLocation(program, name);
        uniform.type = uniformTypeOf(type);
    }

    // Stored only once everything has succeeded, so a value other than -1 means a linked program.
    m_program = static_cast<int32_t>(program);
    // Attached shaders are only marked here; GL frees them together with the program.
    glDeleteShader(vertexShader);
    glDeleteShader(pixelShader);
    return true;
}
