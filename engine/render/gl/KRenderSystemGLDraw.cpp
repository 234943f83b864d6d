// The drawing half of the OpenGL back end: texture stages, the program of
// each draw, uniform upload and the drawing of geometry descriptions with
// their streams bound to the fixed attribute locations.

#include <algorithm>

#include "engine/render/KTexture.h"
#include "engine/render/KVertexCache.h"
#include "engine/render/gl/KBufferObjectGL.h"
#include "engine/render/gl/KGLStateCache.h"
#include "engine/render/gl/KRenderSystemGL.h"
#include "engine/render/gl/KShaderProgramGL.h"
#include "engine/render/gl/KTextureGL.h"
#include "engine/system/VeltraAssert.h"

namespace {

// Counts draw calls for the whole process, across render systems. drawOne adds one right after
// each glDrawArrays or glDrawElements, so geometries that are skipped or fail to bind are not
// counted.
uint64_t g_drawCalls = 0;

// The factor's numeric value is the table index, so the table must keep the order of KBlendFactor:
// value 5 gives GL_ONE_MINUS_SRC_ALPHA. A new factor needs both a table entry and a higher upper
// bound in the range check.
GLenum blendFactor(KBlendFactor factor)
{
    static const GLenum kFactors[] = {GL_ZERO,
                                      GL_ONE,
                                      GL_DST_COLOR,
                                      GL_ONE_MINUS_DST_COLOR,
                                      GL_SRC_ALPHA,
                                      GL_ONE_MINUS_SRC_ALPHA,
                                      GL_DST_ALPHA,
                                      GL_ONE_MINUS_DST_ALPHA,
                                      GL_SRC_ALPHA_SATURATE,
                                      GL_SRC_COLOR,
                                      GL_ONE_MINUS_SRC_COLOR};
    // Any value outside 0 to 10 would index past the table, so it becomes source alpha, for a
    // source and a destination factor alike.
    if (factor < 0 || factor > 10)
        return GL_SRC_ALPHA;
    return kFactors[factor];
}

GLenum drawMode(KPrimitiveType type)
{
    switch (type) {
    case K_PRIMITIVE_POINT_LIST: return GL_POINTS;
    case K_PRIMITIVE_LINE_LIST: return GL_LINES;
    case K_PRIMITIVE_LINE_STRIP: return GL_LINE_STRIP;
    case K_PRIMITIVE_TRIANGLE_STRIP: return GL_TRIANGLE_STRIP;
    case K_PRIMITIVE_TRIANGLE_FAN: return GL_TRIANGLE_FAN;
    // Every type without a case of its own is drawn as separate triangles.
    default: return GL_TRIANGLES;
    }
}

// Attribute locations of the programs (see KShaderProgramGL::kAttributes).
enum : GLuint {
    // These numbers must match KShaderProgramGL::kAttributes, which fixes them at link time.
    // Position keeps location 0 because in a compatibility context generic attribute 0 stands for
    // the vertex position.
    A_POSITION = 0,
    A_TEXCOORD = 1,
    A_COLOR = 2,
    A_COLOR2 = 3,
    A_NORMAL = 4,
    A_BLEND = 5,
    A_TEXCOORD2 = 6,
    A_USER4F = 7,
};

// Whether a stream feeds attributes, by its kind and slot.
bool feedsAttributes(const KVertexStream& stream)
{
    switch (stream.kind) {
    case K_STREAM_BATCH_VERTEX:
    case K_STREAM_FLOAT3:
    case K_STREAM_FLOAT1:
    case K_STREAM_FLOAT4: return true;
    // Only slot 1 of these kinds is bound, to the second texture coordinate and second colour; the
    // first ones come from the interleaved batch vertex. bindStreams and unbindStreams both ask
    // this function, so they agree on which streams to touch.
    case K_STREAM_FLOAT2:
    case K_STREAM_FLOAT4_COLOR: return stream.slot == 1;
    default: return false;
    }
}

// glVertexAttribPointer records the array buffer bound at that moment, so the stream's buffer must
// be bound before this call. With a buffer object the address is a byte offset into it; with
// buffer 0 it is a real pointer.
void attribute(GLuint location, GLint components, GLsizei stride, const uint8_t* address)
{
    glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, stride, address);
    glEnableVertexAttribArray(location);
}

}  // namespace

uint64_t KRenderSystemGL::drawCallCount()
{
    return g_drawCalls;
}

// glUniform calls write to the program in use, so the program that owns the location must be bound
// first; drawOne and useBuiltInProgram keep that order.
void KRenderSystemGL::applyUniform(const KShaderUniform& uniform)
{
    const GLint location = uniform.location;
    // A location of -1 means the linked program has no such uniform.
    if (location == -1)
        return;
    const float* f = uniform.value.f;
    const GLint* i = uniform.value.i;
    switch (uniform.type) {
    case K_UNIFORM_FLOAT: glUniform1f(location, f[0]); break;
    case K_UNIFORM_VEC2F: glUniform2fv(location, 1, f); break;
    case K_UNIFORM_VEC3F: glUniform3fv(location, 1, f); break;
    case K_UNIFORM_VEC4F: glUniform4fv(location, 1, f); break;
    case K_UNIFORM_INTEGER:
    case K_UNIFORM_BOOLEAN: glUniform1i(location, i[0]); break;
    case K_UNIFORM_VEC2I:
    case K_UNIFORM_VEC2B: glUniform2iv(location, 1, i); break;
    case K_UNIFORM_VEC3I:
    case K_UNIFORM_VEC3B: glUniform3iv(location, 1, i); break;
    case K_UNIFORM_VEC4I:
    case K_UNIFORM_VEC4B: glUniform4iv(location, 1, i); break;
    case K_UNIFORM_MATRIX: glUniformMatrix4fv(location, 1, GL_FALSE, f); break;
    // Samplers end here without an upload, because link has already tied tex0 to tex3 to their
    // units.
    default: break;
    }
}

// Puts the state's texture on the stage, or the white texture when there is none, then sets
// sampler state, blending and colour. The stage record follows what was really bound, and drawOne
// reads it to choose between the built-in programs.
void KRenderSystemGL::bindTextureStage(const KGraphicState& state, int32_t stage, bool blend)
{
    // Out-of-range stages are moved to the nearest valid one (7 becomes 3), whereas an unbind
    // command for such a stage is ignored.
    stage = std::clamp(stage, 0, 3);
    KGLStateCache& cache = KGLStateCache::get();
    KTexture* texture = state.m_currentTexture;
    int32_t handle = -1;
    if (texture) {
        setStageTexture(stage, texture);
        texture->getHandle(&handle);
        if (texture->getFilter() != state.m_filter)
            texture->setFilter(state.m_filter);
        if (texture->getWrapMode() != state.m_wrapMode)
            texture->setWrapMode(state.m_wrapMode);
    }
    // The handle is still -1 when the state has no texture or the texture supplied no handle.
    // White leaves a modulated colour unchanged, so a shader that samples this stage can still
    // run.
    if (handle == -1) {
        if (m_whiteTexture) {
            int32_t white = -1;
            m_whiteTexture->getHandle(&white);
            cache.bindTexture(white, GL_TEXTURE_2D, stage);
            setStageTexture(stage, m_whiteTexture.get());
        } else {
            cache.bindTexture(-1, -1, stage);
            setStageTexture(stage, nullptr);
        }
    } else {
        if (cache.getBoundTexture(stage) == -1)
            cache.setActiveStage(stage);
        cache.bindTexture(handle, GL_TEXTURE_2D, stage);
    }
    // GL sets texture parameters on the texture bound to the active unit, so this stage must be
    // active before the sampler state is applied.
    cache.setActiveStage(stage);
    if (texture && handle != -1) {
        texture->setFilter(state.m_filter);
        texture->setWrapMode(state.m_wrapMode);
        texture->applySamplerState();
    }
    if (blend) {
        glEnable(GL_BLEND);
        cache.setBlendFunc(blendFactor(state.m_blendSource), blendFactor(state.m_blendDestination));
    } else {
        glDisable(GL_BLEND);
    }
    cache.setColor(state.m_color[0], state.m_color[1], state.m_color[2], state.m_color[3], false);
    // Unit 0 is left active, whichever stage was set up.
    cache.setActiveStage(0);
}

void KRenderSystemGL::applyTextureCommand(const KTextureStageCommand& command)
{
    switch (command.kind) {
    case KTextureStageCommand::KIND_NOTHING: return;
    case KTextureStageCommand::KIND_UNBIND:
        if (command.stage >= 0 && command.stage <= 3) {
            KGLStateCache::get().bindTexture(-1, -1, command.stage);
            setStageTexture(command.stage, nullptr);
        }
        return;
    default: bindTextureStage(command.state, command.stage, true); return;
    }
}

// Deactivating a program only clears its flag, so stale entries are dropped here. With A below an
// inactive B, B is popped, program 0 is set, then A is bound and the result is true. On success
// the bound program is the top of the stack, which drawOne relies on.
bool KRenderSystemGL::selectActiveProgram()
{
    while (!m_programStack.empty()) {
        KShaderProgramGL* program = m_programStack.back();
        if (program->isActive()) {
            program->bind();
            return true;
        }
        m_programStack.pop_back();
        KGLStateCache::get().useProgram(0);
    }
    return false;
}

void KRenderSystemGL::useBuiltInProgram(KShaderProgramGL* program)
{
    program->bind();
    bindShaderUniforms(program);
}

// Points the attributes at the geometry's streams and adds each range it had to unmap to the
// release list. It can fail after some attributes are already enabled, so the caller must run
// unbindStreams on failure too.
bool KRenderSystemGL::bindStreams(const KGeometry& geometry, std::vector<KBufferRange>& release)
{
    KGLStateCache& cache = KGLStateCache::get();
    for (const KVertexStream& stream : geometry.getStreams()) {
        if (!feedsAttributes(stream))
            continue;
        if (stream.range.isEmpty())
            return false;
        const uint8_t* base = nullptr;
        if (KBufferObject* buffer = KVertexCache::getVertexBuffer(stream.range)) {
            // GL rejects a draw that reads from a mapped buffer, so it is unmapped first and noted
            // for releaseAfterDraw.
            if (buffer->isMapped()) {
                KVertexCache::unmapForDraw(stream.range);
                release.push_back(stream.range);
            }
            cache.bindArrayBuffer(static_cast<GLuint>(buffer->getDeviceName()));
            if (buffer->getDeviceName() == 0) {
                // Client memory: the range must carry its memory base.
                if (stream.range.data == nullptr)
                    return false;
                base = stream.range.data;
            }
        } else {
            return false;
        }
        // The base stays null for a buffer object, which makes the address a plain byte offset.
        // For client memory it is the data pointer plus the offset.
        const uint8_t* address = base + stream.range.offset;
        switch (stream.kind) {
        case K_STREAM_BATCH_VERTEX:
            // A batch vertex is nine floats, 36 bytes: position at 0, texture coordinate at 12,
            // colour at 20. For a range starting at byte 720, that is vertex 20, the three
            // addresses are 720, 732 and 740.
            attribute(A_POSITION, 3, 36, address);
            attribute(A_TEXCOORD, 2, 36, address + 12);
            attribute(A_COLOR, 4, 36, address + 20);
            break;
        // The separate streams hold one attribute each, and stride 0 tells GL that the values are
        // tightly packed.
        case K_STREAM_FLOAT2: attribute(A_TEXCOORD2, 2, 0, address); break;
        case K_STREAM_FLOAT4_COLOR: attribute(A_COLOR2, 4, 0, address); break;
        case K_STREAM_FLOAT3: attribute(A_NORMAL, 3, 0, address); break;
        case K_STREAM_FLOAT1: attribute(A_BLEND, 1, 0, address); break;
        case K_STREAM_FLOAT4: attribute(A_USER4F, 4, 0, address); break;
        default: break;
        }
    }
    return true;
}

void KRenderSystemGL::unbindStreams(const KGeometry& geometry)
{
    for (const KVertexStream& stream : geometry.getStreams()) {
        if (!feedsAttributes(stream))
            continue;
        switch (stream.kind) {
        case K_STREAM_BATCH_VERTEX: {
            glDisableClientState(GL_COLOR_ARRAY);
            glDisableVertexAttribArray(A_POSITION);
            glDisableVertexAttribArray(A_TEXCOORD);
            glDisableVertexAttribArray(A_COLOR);
            // GL leaves the current colour undefined after drawing with a colour array, so it is
            // set to the geometry's last colour and the cache learns of it.
            const float* c = geometry.getLastColor();
            KGLStateCache::get().setColor(c[0], c[1], c[2], c[3], false);
            break;
        }
        case K_STREAM_FLOAT2: glDisableVertexAttribArray(A_TEXCOORD2); break;
        case K_STREAM_FLOAT4_COLOR: glDisableVertexAttribArray(A_COLOR2); break;
        case K_STREAM_FLOAT3: glDisableVertexAttribArray(A_NORMAL); break;
        case K_STREAM_FLOAT1: glDisableVertexAttribArray(A_BLEND); break;
        case K_STREAM_FLOAT4: glDisableVertexAttribArray(A_USER4F); break;
        default: break;
        }
    }
}

bool KRenderSystemGL::drawOne(const KGeometry& geometry, std::vector<KBufferRange>& release)
{
    // The program.
    KTexture* stage0 = m_fields.stageTextures[0];
    // The newest active user program wins. Otherwise the colour program serves an empty or white
    // stage 0 and the textured program the rest; without a usable program the draw fails before
    // any stream is touched.
    if (selectActiveProgram()) {
        if (stage0 == nullptr) {
            KGraphicState plain;
            bindTextureStage(plain, 0, false);
        }
        bindShaderUniforms(m_programStack.back());
    } else if (m_colorProgram && (stage0 == nullptr || stage0 == m_whiteTexture.get())) {
        useBuiltInProgram(m_colorProgram.get());
    } else if (m_texturedProgram) {
        useBuiltInProgram(m_texturedProgram.get());
    } else {
        return false;
    }

    // The streams; a draw that cannot bind them releases nothing.
    const size_t releaseMark = release.size();
    if (!bindStreams(geometry, release)) {
        // Some attributes may already be enabled; disabling one that never was is harmless.
        unbindStreams(geometry);
        // Only this draw's ranges are cut off. If the list held 3 ranges before and this draw
        // added 2, it returns to 3, keeping those of earlier geometries in the same list.
        release.resize(releaseMark);
        return false;
    }

    // The draw.
    const GLenum mode = drawMode(geometry.getPrimitiveType());
    const KVertexStream& indexStream = geometry.getIndexStream();
    bool drawn = true;
    if (indexStream.kind == K_STREAM_NONE) {
        glDrawArrays(mode, 0, geometry.getVertexCount());
        ++g_drawCalls;
    } else {
        KBufferObject* indices = KVertexCache::getIndexBuffer(indexStream.range);
        const bool clientMemory = indices && indices->getDeviceName() == 0;
        if (indices == nullptr || (clientMemory && indexStream.range.data == nullptr)) {
            drawn = false;
        } else {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(indices->getDeviceName()));
            const uint8_t* base = clientMemory ? indexStream.range.data : nullptr;
            // Indices are 16 bits wide, so a byte offset of 600 starts at index 300. As with
            // vertices, the base is null when a buffer object is bound.
            glDrawElements(mode, geometry.getIndexCount(), GL_UNSIGNED_SHORT, base + indexStream.range.offset);
            ++g_drawCalls;
        }
    }

    // Unbinding.
    unbindStreams(geometry);
    if (!drawn)
        release.resize(releaseMark);
    return drawn;
}

bool KRenderSystemGL::drawGeometry(const KGeometry& geometry)
{
    VELTRA_ASSERT(onDeviceThread(), "a render back end is used only by the thread that made its window");
    if (geometry.getVertexCount() <= 0 || geometry.getStreams().empty())
        return false;
    m_release.clear();
    const bool drawn = drawOne(geometry, m_release);
    // Ranges are released only after the draw call has been issued, since it reads from them.
    for (const KBufferRange& range : m_release)
        KVertexCache::releaseAfterDraw(range);
    m_release.clear();
    return drawn;
}

void KRenderSystemGL::drawGeometryList(const KGeometry* geometries, int32_t count)
{
    m_release.clear();
    for (int32_t i = 0; i < count; ++i) {
        // Empty geometries are skipped and a failed draw does not stop the list. Ranges gather
        // across all of it and are released together at the end.
        if (geometries[i].getVertexCount() > 0 && !geometries[i].getStreams().empty())
            drawOne(geometries[i], m_release);
    }
    for (const KBufferRange& range : m_release)
        KVertexCache::releaseAfterDraw(range);
    m_release.clear();
}
