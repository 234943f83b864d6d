/*
 * Keeps a copy of the last issued bindings, blend function, colour, matrix mode, scissor and
 * vertex pointer, so that repeated settings cost a comparison instead of a driver call. Callers
 * reach it through get(), and the setters return true when they issued something. The copy is
 * right only while this state is changed through here: a direct OpenGL call on the same state
 * makes a later comparison skip a needed call. reset and forgetTextures bring both sides together
 * again, the first by issuing values, the second by forgetting them.
 */
#include "engine/render/gl/KGLStateCache.h"

#include "engine/render/gl/KGLContext.h"
#include "engine/system/VeltraAssert.h"

KGLStateCache& KGLStateCache::get()
{
    VELTRA_ASSERT(KGLContext::isCurrentOnThisThread(), "the OpenGL state is changed only where the context is current");
    static KGLStateCache cache;
    return cache;
}

KGLStateCache::KGLStateCache()
{
    // Construction issues nothing: the cache may be made before a context
    // exists. Device creation resets it with the context current.
    forgetTextures();
}

// The cache is static and can outlive a context, so these calls are issued without comparing.
// Texture entries are not touched here, which is why createGameWindow calls forgetTextures right
// after.
void KGLStateCache::reset()
{
    m_color[0] = m_color[1] = m_color[2] = m_color[3] = 1.0f;
    m_matrixMode = GL_MODELVIEW;
    m_blendSource = GL_ONE;
    m_blendDestination = GL_ZERO;
    glColorPointer(m_colorPointer.size, m_colorPointer.type, m_colorPointer.stride, m_colorPointer.pointer);
    glScissor(m_scissor[0], m_scissor[1], m_scissor[2], m_scissor[3]);
    glVertexPointer(m_vertexPointer.size, m_vertexPointer.type, m_vertexPointer.stride, m_vertexPointer.pointer);
    glColor4f(m_color[0], m_color[1], m_color[2], m_color[3]);
    glMatrixMode(m_matrixMode);
    glBlendFuncSeparate(m_blendSource, m_blendDestination, GL_ONE, GL_ONE);
    m_arrayBuffer = 0;
    m_elementBuffer = 0;
    m_activeStage = 0;
    m_program = 0;
    glUseProgram(0);
}

void KGLStateCache::forgetTextures()
{
    for (int32_t stage = 0; stage < kStages; ++stage) {
        m_textureName[stage] = -1;
        m_textureTarget[stage] = -1;
    }
}

bool KGLStateCache::bindTexture(int32_t name, int32_t target, int32_t stage)
{
    if (stage < 0 || stage >= kStages)
        return false;
    // Name and target must both match. After forgetTextures a stage holds -1 and -1, so the next
    // real name reaches OpenGL whatever is bound there, while unbinding with target -1 returns
    // here.
    if (m_textureName[stage] == name && m_textureTarget[stage] == target)
        return false;
    const bool switched = setActiveStage(stage);
    if (name == -1) {
        glDisable(GL_TEXTURE_2D);
        m_textureName[stage] = -1;
        m_textureTarget[stage] = -1;
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        // Leave nothing bound, so a deleted or foreign texture is never
        // sampled through this stage.
        glBindTexture(GL_TEXTURE_2D, 0);
    } else {
        if (m_textureName[stage] != name)
            glBindTexture(static_cast<GLenum>(target), static_cast<GLuint>(name));
        m_textureName[stage] = name;
        m_textureTarget[stage] = target;
        glEnable(GL_TEXTURE_2D);
    }
    // Stage 0 comes back only when this call made the switch; a stage the caller had already made
    // active stays active.
    if (switched && stage != 0)
        setActiveStage(0);
    return true;
}

int32_t KGLStateCache::getBoundTexture(int32_t stage) const
{
    // -1 stands both for a stage out of range and for a stage with no known texture.
    if (stage < 0 || stage >= kStages)
        return -1;
    return m_textureName[stage];
}

bool KGLStateCache::setActiveStage(int32_t stage)
{
    // False covers a bad stage as well as one already active; bindTexture uses the result to know
    // whether it has to switch back.
    if (stage < 0 || stage >= kStages || stage == m_activeStage)
        return false;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(stage));
    m_activeStage = stage;
    return true;
}

bool KGLStateCache::bindArrayBuffer(GLuint name)
{
    if (m_arrayBuffer == name)
        return false;
    glBindBuffer(GL_ARRAY_BUFFER, name);
    m_arrayBuffer = name;
    return true;
}

bool KGLStateCache::bindElementBuffer(GLuint name)
{
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
    m_elementBuffer = name;
    return true;
}

bool KGLStateCache::useProgram(GLuint name)
{
    if (m_program == name)
        return false;
    glUseProgram(name);
    m_program = name;
    return true;
}

bool KGLStateCache::setBlendFunc(GLenum source, GLenum destination)
{
    if (m_blendSource == source && m_blendDestination == destination)
        return false;
    // Only the colour factors vary. Alpha is added up: source 0.25 over destination 0.5 stores
    // 0.75.
    glBlendFuncSeparate(source, destination, GL_ONE, GL_ONE);
    m_blendSource = source;
    m_blendDestination = destination;
    return true;
}

bool KGLStateCache::setColor(float r, float g, float b, float a, bool force)
{
    // Drawing with the colour array enabled leaves OpenGL's current colour undefined, which this
    // comparison cannot notice; force issues the colour regardless.
    if (!force && m_color[0] == r && m_color[1] == g && m_color[2] == b && m_color[3] == a)
        return false;
    glColor4f(r, g, b, a);
    m_color[0] = r;
    m_color[1] = g;
    m_color[2] = b;
    m_color[3] = a;
    return true;
}

bool KGLStateCache::setMatrixMode(GLenum mode)
{
    if (m_matrixMode == mode)
        return false;
    glMatrixMode(mode);
    m_matrixMode = mode;
    return true;
}

bool KGLStateCache::setScissor(GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (m_scissor[0] == x && m_scissor[1] == y && m_scissor[2] == width && m_scissor[3] == height)
        return false;
    glScissor(x, y, width, height);
    m_scissor[0] = x;
    m_scissor[1] = y;
    m_scissor[2] = width;
    m_scissor[3] = height;
    return true;
}

bool KGLStateCache::setVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    Pointer& p = m_vertexPointer;
    if (p.size == size && p.type == type && p.stride == stride && p.pointer == pointer)
        return false;
    glVertexPointer(size, type, stride, pointer);
    p.size = size;
    p.type = type;
    p.stride = stride;
    p.pointer = pointer;
    return true;
}
