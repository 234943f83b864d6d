// Drawing for the Direct3D 9 back end: texture stages and blending, vertex
// declarations, geometry, matrices and shader constants, clipping through the
// viewport, the 3D state and the render-target stack.

#include <algorithm>
#include <cmath>

#include "engine/render/KShaderUniformDB.h"
#include "engine/render/KVertexCache.h"
#include "engine/render/dx9/KBufferObjectDX9.h"
#include "engine/render/dx9/KRenderSystemDX9.h"
#include "engine/render/dx9/KShaderProgramD3D9.h"
#include "engine/render/dx9/KTextureDX9.h"
#include "engine/system/VeltraAssert.h"

using namespace d3d9;

namespace {

// The cull value begin3D keeps between calls (one render system at a time).
uint32_t g_cullMode = CULL_NONE;

}  // namespace

// The factor is an index into the table, so the order of its entries is the numbering callers rely
// on: 4 gives BLEND_SRCALPHA and 5 gives BLEND_INVSRCALPHA. A value outside 0 to 10 is answered
// with BLEND_SRCALPHA instead of reading past the table.
uint32_t KRenderSystemDX9::mapBlendFactor(int32_t factor)
{
    static const uint32_t map[] = {BLEND_ZERO,        BLEND_ONE,         BLEND_DESTCOLOR,  BLEND_INVDESTCOLOR,
                                   BLEND_SRCALPHA,    BLEND_INVSRCALPHA, BLEND_DESTALPHA,  BLEND_INVDESTALPHA,
                                   BLEND_SRCALPHASAT, BLEND_SRCCOLOR,    BLEND_INVSRCCOLOR};
    if (factor < 0 || factor > 10)
        return BLEND_SRCALPHA;
    return map[factor];
}

// Each stream's position in the geometry becomes its device stream number, and drawOne passes the
// same position to setStreamSource; the two loops must keep agreeing. A kind with no case here
// adds no element but still takes up its number.
std::vector<VertexElement> KRenderSystemDX9::vertexElements(const KGeometry& geometry)
{
    std::vector<VertexElement> elements;
    const KVertexStreamArray& streams = geometry.getStreams();
    for (int32_t i = 0; i < streams.size(); ++i) {
        const KVertexStream& s = streams[i];
        const auto stream = static_cast<uint16_t>(i);
        const auto index = static_cast<uint8_t>(s.slot);
        switch (s.kind) {
        // The one interleaved layout: 12 bytes of position, 8 of texture coordinates from offset
        // 12 and 16 of colour from offset 20, 36 bytes a vertex. Its elements name stream 0
        // whatever i is, so this stream has to come first in the geometry.
        case K_STREAM_BATCH_VERTEX:
            elements.push_back({0, 0, DECL_FLOAT3, 0, USAGE_POSITION, 0});
            elements.push_back({0, 12, DECL_FLOAT2, 0, USAGE_TEXCOORD, 0});
            elements.push_back({0, 20, DECL_FLOAT4, 0, USAGE_COLOR, 0});
            break;
        case K_STREAM_FLOAT2: elements.push_back({stream, 0, DECL_FLOAT2, 0, USAGE_TEXCOORD, index}); break;
        case K_STREAM_FLOAT4_COLOR: elements.push_back({stream, 0, DECL_FLOAT4, 0, USAGE_COLOR, index}); break;
        case K_STREAM_FLOAT3: elements.push_back({stream, 0, DECL_FLOAT3, 0, USAGE_NORMAL, index}); break;
        case K_STREAM_FLOAT1: elements.push_back({stream, 0, DECL_FLOAT1, 0, USAGE_BLENDWEIGHT, index}); break;
        default: break;
        }
    }
    // createVertexDeclaration is given no count and reads elements until it meets this end marker.
    elements.push_back(DECL_END);
    return elements;
}

// Sends the device only what differs from the values remembered for the stage. That holds only
// while the cache mirrors the device, so code that changes these states by another route must
// correct or reset the cache too.
void KRenderSystemDX9::bindTextureStage(const KGraphicState& state, int32_t stage, bool blend)
{
    stage = std::clamp(stage, 0, 3);
    KTexture* texture = state.m_currentTexture;
    // White stands in both when no texture is given and when the given one has no device texture.
    // In the second case the caller's texture is still the one recorded for the stage, so drawOne
    // does not take the draw for a colour-only one.
    Texture* handle = texture ? static_cast<KTextureDX9*>(texture)->texture() : nullptr;
    if (handle == nullptr && m_whiteTexture != nullptr) {
        handle = m_whiteTexture->texture();
        if (texture == nullptr)
            texture = m_whiteTexture.get();
    }
    setStageTexture(stage, texture ? texture : m_whiteTexture.get());
    StageCache& cache = m_stages[stage];
    const auto s = static_cast<uint32_t>(stage);
    if (handle != cache.texture) {
        m_device->setTexture(s, handle);
        cache.texture = handle;
    }
    const int64_t filter = state.m_filter ? FILTER_LINEAR : FILTER_POINT;
    if (filter != cache.filter) {
        m_device->setSamplerState(s, SAMP_MAGFILTER, static_cast<uint32_t>(filter));
        m_device->setSamplerState(s, SAMP_MINFILTER, static_cast<uint32_t>(filter));
        m_device->setSamplerState(s, SAMP_MIPFILTER, FILTER_NONE);
        cache.filter = filter;
    }
    // The mirror bit is tested first and wins when both bits are set; with neither, coordinates
    // clamp to the edge.
    const int64_t address = (state.m_wrapMode & K_WRAP_MIRRORED) ? ADDRESS_MIRROR
                            : (state.m_wrapMode & K_WRAP_REPEAT) ? ADDRESS_WRAP
                                                                 : ADDRESS_CLAMP;
    if (address != cache.address) {
        m_device->setSamplerState(s, SAMP_ADDRESSU, static_cast<uint32_t>(address));
        m_device->setSamplerState(s, SAMP_ADDRESSV, static_cast<uint32_t>(address));
        m_device->setSamplerState(s, SAMP_ADDRESSW, static_cast<uint32_t>(address));
        cache.address = address;
    }
    if (blend) {
        if (!cache.blend) {
            m_device->setRenderState(RS_ALPHABLENDENABLE, 1);
            m_device->setRenderState(RS_SEPARATEALPHABLENDENABLE, 1);
            cache.blend = true;
        }
        const int64_t source = mapBlendFactor(state.m_blendSource);
        const int64_t destination = mapBlendFactor(state.m_blendDestination);
        if (source != m_blendSource || destination != m_blendDestination) {
            m_device->setRenderState(RS_SRCBLEND, static_cast<uint32_t>(source));
            m_device->setRenderState(RS_DESTBLEND, static_cast<uint32_t>(destination));
            // Alpha gets its own factors, which is why separate alpha blending is switched on
            // above. With the additive blend operation, a source alpha of 0.25 over a stored 0.5
            // leaves 0.75, whatever factors the colour uses.
            m_device->setRenderState(RS_SRCBLENDALPHA, BLEND_ONE);
            m_device->setRenderState(RS_DESTBLENDALPHA, BLEND_ONE);
            m_blendSource = source;
            m_blendDestination = destination;
        }
    } else if (cache.blend) {
        m_device->setRenderState(RS_ALPHABLENDENABLE, 0);
        m_device->setRenderState(RS_SEPARATEALPHABLENDENABLE, 0);
        cache.blend = false;
    }
}

// The two kinds of command treat a bad stage differently: an unbind outside 0 to 3 is ignored,
// while a bind is brought into range, so stage 7 binds to stage 3.
void KRenderSystemDX9::applyTextureCommand(const KTextureStageCommand& command)
{
    if (m_device == nullptr || command.kind == KTextureStageCommand::KIND_NOTHING)
        return;
    if (command.kind == KTextureStageCommand::KIND_UNBIND) {
        if (command.stage >= 0 && command.stage <= 3) {
            // The cache is cleared along with the device. If it kept the old pointer, binding the
            // same texture again would look unchanged and be skipped.
            m_stages[command.stage].texture = nullptr;
            m_device->setTexture(static_cast<uint32_t>(command.stage), nullptr);
            setStageTexture(command.stage, nullptr);
        }
        return;
    }
    bindTextureStage(command.state, std::min(command.stage, 3), command.state.m_blend);
}

// A format key other than -1 is looked up in m_declarations, and a new declaration is stored there
// for later geometries, so the caller only borrows it. Key -1 means the layout cannot be shared:
// *owned becomes true and the caller must release the result. On failure the result is null and
// *owned stays false.
VertexDeclaration* KRenderSystemDX9::declarationFor(KGeometry& geometry, bool* owned)
{
    *owned = false;
    const int32_t key = geometry.getFormatKey();
    if (key != -1) {
        auto found = m_declarations.find(key);
        if (found != m_declarations.end())
            return found->second;
    }
    const std::vector<VertexElement> elements = vertexElements(geometry);
    VertexDeclaration* declaration = nullptr;
    if (failed(m_device->createVertexDeclaration(elements.data(), &declaration)))
        return nullptr;
    if (key == -1)
        *owned = true;
    else
        m_declarations[key] = declaration;
    return declaration;
}

// Programs leave the stack here and not when they are switched off, since setActive(false) only
// changes a flag. With A active below B inactive, B is popped, both shaders are cleared and A is
// bound. Null tells drawOne to use a built-in program.
KShaderProgramD3D9* KRenderSystemDX9::selectActiveProgram()
{
    while (!m_programStack.empty()) {
        KShaderProgramD3D9* top = m_programStack.back();
        if (top->isActive()) {
            // A program whose shaders failed to load draws with the built-ins
            // rather than with whatever shaders were bound before.
            if (!top->isValid())
                return nullptr;
            top->bind();
            return top;
        }
        m_programStack.pop_back();
        // KShaderProgramD3D9::bind sets only the stages a program has. Without this clearing, a
        // program with just a pixel shader would run with the vertex shader of the one popped
        // above it.
        m_device->setVertexShader(nullptr);
        m_device->setPixelShader(nullptr);
    }
    return nullptr;
}

// Sets up declaration, streams, program and uniforms in that order, then draws. Ranges unmapped on
// the way are appended to ranges; release says whether they are given back right after this draw
// or left for the caller, as drawGeometryList does for a whole list.
bool KRenderSystemDX9::drawOne(KGeometry& geometry, std::vector<KBufferRange>& ranges, bool release)
{
    bool owned = false;
    VertexDeclaration* declaration = declarationFor(geometry, &owned);
    if (declaration == nullptr)
        return false;
    // Releases an unshared declaration on every way out of the function, including the early
    // returns; a cached one is left alone.
    struct OwnedDeclaration {
        VertexDeclaration* d;
        bool owned;
        ~OwnedDeclaration()
        {
            if (owned)
                d->release();
        }
    } guard{declaration, owned};
    if (failed(m_device->setVertexDeclaration(declaration))) {
        m_deviceLost = true;
        return false;
    }
    const KVertexStreamArray& streams = geometry.getStreams();
    for (int32_t i = 0; i < streams.size(); ++i) {
        const KVertexStream& stream = streams[i];
        if (stream.range.isEmpty())
            return false;
        // The device must not read a buffer that is still mapped. Only ranges for which this call
        // returns true are collected, and just those are passed to releaseAfterDraw.
        if (KVertexCache::unmapForDraw(stream.range))
            ranges.push_back(stream.range);
        auto* buffer = static_cast<KBufferObjectDX9*>(KVertexCache::getVertexBuffer(stream.range));
        if (buffer == nullptr || buffer->vertexBuffer() == nullptr) {
            // A missing buffer is handled like a lost device: the flag makes this and later draws
            // return early for as long as it stays set.
            m_deviceLost = true;
            return false;
        }
        // The byte offset moves the start of the stream to the range's first vertex, which is why
        // the draw calls below can count vertices from 0.
        m_device->setStreamSource(static_cast<uint32_t>(i), buffer->vertexBuffer(),
                                  static_cast<uint32_t>(stream.range.offset), static_cast<uint32_t>(stream.stride));
    }

    KShaderProgramD3D9* program = selectActiveProgram();
    if (program != nullptr) {
        // The active program may sample stage 0 even if no texture was set, so a default state is
        // bound there; bindTextureStage replaces a missing texture with the white one, which
        // leaves a colour multiplied by it unchanged.
        if (m_fields.stageTextures[0] == nullptr && m_whiteTexture != nullptr) {
            KGraphicState plain;
            plain.m_blend = false;
            bindTextureStage(plain, 0, false);
        }
    } else {
        // The white texture counts as no texture, because multiplying by white changes nothing.
        // Such draws take built-in program 1; textured ones take program 0, which also serves when
        // program 1 does not exist.
        const bool colorOnly =
            m_fields.stageTextures[0] == nullptr || m_fields.stageTextures[0] == m_whiteTexture.get();
        program = (m_builtIn[1] != nullptr && colorOnly) ? m_builtIn[1].get() : m_builtIn[0].get();
        if (program == nullptr) {
            m_deviceLost = true;
            return false;
        }
        program->bind();
    }
    // Has to follow the choice of program, because register locations belong to the program that
    // declares them.
    bindShaderUniforms(program);

    // The device is asked just before drawing, and a failure is remembered in m_deviceLost. The
    // flag is tested as well, so a loss noticed earlier stops the draw even if the device now
    // answers well.
    if (failed(m_device->testCooperativeLevel()) || m_deviceLost) {
        m_deviceLost = true;
        return false;
    }
    const auto type = static_cast<PrimitiveType>(geometry.getPrimitiveType());
    const KVertexStream& indexStream = geometry.getIndexStream();
    // Without a 16-bit index stream the vertices are drawn in order and the geometry's own
    // primitive count is used; the indexed branch works the count out from the number of indices.
    if (indexStream.kind != K_STREAM_INDEX16 || indexStream.range.isEmpty()) {
        m_device->drawPrimitive(type, 0, static_cast<uint32_t>(geometry.getPrimitiveCount()));
    } else {
        auto* indices = static_cast<KBufferObjectDX9*>(KVertexCache::getIndexBuffer(indexStream.range));
        if (indices != nullptr && indices->indexBuffer() != nullptr) {
            if (KVertexCache::unmapForDraw(indexStream.range))
                ranges.push_back(indexStream.range);
            m_device->setIndices(indices->indexBuffer());
            // The range offset is in bytes and an index takes two, so an offset of 24 starts at
            // index 12. The base vertex stays 0 because setStreamSource has already applied the
            // vertex offsets.
            m_device->drawIndexedPrimitive(type, 0, 0, static_cast<uint32_t>(geometry.getVertexCount()),
                                           static_cast<uint32_t>(indexStream.range.offset / 2),
                                           static_cast<uint32_t>(primitiveCount(type, geometry.getIndexCount())));
        }
    }
    if (release) {
        for (const KBufferRange& range : ranges)
            KVertexCache::releaseAfterDraw(range);
        ranges.clear();
    }
    return true;
}

// Draws a copy because drawOne takes a geometry it may change. m_ranges is a member used as
// scratch space, so it is emptied before each use.
bool KRenderSystemDX9::drawGeometry(const KGeometry& geometry)
{
    VELTRA_ASSERT(onDeviceThread(), "a render back end is used only by the thread that made its window");
    if (geometry.getVertexCount() == 0 || m_device == nullptr)
        return false;
    if (geometry.getStreams().empty() || m_deviceLost)
        return false;
    KGeometry copy = geometry;
    m_ranges.clear();
    return drawOne(copy, m_ranges, true);
}

// Empty geometries are skipped, and one that fails to draw does not stop those after it. Ranges
// are given back only after the last draw, so a buffer shared by several entries is not released
// between them.
void KRenderSystemDX9::drawGeometryList(const KGeometry* geometries, int32_t count)
{
    if (m_deviceLost || m_device == nullptr || geometries == nullptr)
        return;
    m_ranges.clear();
    for (int32_t i = 0; i < count; ++i) {
        if (geometries[i].getVertexCount() == 0 || geometries[i].getStreams().empty())
            continue;
        KGeometry copy = geometries[i];
        drawOne(copy, m_ranges, false);
    }
    for (const KBufferRange& range : m_ranges)
        KVertexCache::releaseAfterDraw(range);
    m_ranges.clear();
}

void KRenderSystemDX9::setWorldMatrix(const Opal::Matrix4& matrix)
{
    m_worldMatrix = matrix;
    if (m_device)
        setTransform(TRANSFORM_WORLD, matrix);
}

void KRenderSystemDX9::setMatrix(int32_t kind, const Opal::Matrix4& matrix)
{
    if (m_device == nullptr)
        return;
    switch (kind) {
    case K_MATRIX_PROJECTION: {
        // The half-pixel shift of this device's texel centres comes first.
        Opal::Matrix4 shift;
        // With shift on the left, the offset is applied to a point before the projection. The
        // stored matrix keeps the shift, so the products made by updateMatrices and the projection
        // constant sent to shaders contain it too.
        shift.Translation(-0.5f, 0.5f, 0.0f);
        m_projectionMatrix = shift.Multiply(matrix);
        setTransform(TRANSFORM_PROJECTION, m_projectionMatrix);
        break;
    }
    case K_MATRIX_VIEW:
        m_viewMatrix = matrix;
        setTransform(TRANSFORM_VIEW, matrix);
        break;
    case K_MATRIX_WORLD: setWorldMatrix(matrix); break;
    // There is no device transform for this one; it is only stored, and reaches shaders through
    // setMatrixConstant.
    case K_MATRIX_NORMAL: m_normalMatrix = matrix; break;
    default: break;
    }
}

// Multiplies in row-vector order: world, then view, then projection. The setters do not refresh
// these products, so this must run after a matrix changes and before setMatrixConstant sends
// either of them.
void KRenderSystemDX9::updateMatrices()
{
    m_modelViewMatrix = m_worldMatrix.Multiply(m_viewMatrix);
    m_mvpMatrix = m_modelViewMatrix.Multiply(m_projectionMatrix);
}

// Writes one pixel shader register; the vertex stage is not touched. A negative location means the
// shader has no such constant, and the call does nothing.
void KRenderSystemDX9::setShaderConstant4f(int32_t location, float x, float y, float z, float w)
{
    if (m_device == nullptr || location < 0)
        return;
    const float v[4] = {x, y, z, w};
    m_device->setPixelShaderConstantF(static_cast<uint32_t>(location), v, 1);
}

// A matrix fills four consecutive vertex shader registers, so location 4 writes 4 to 7. An unknown
// kind returns without changing any register.
void KRenderSystemDX9::setMatrixConstant(int32_t location, int32_t kind)
{
    if (m_device == nullptr || location < 0)
        return;
    const Opal::Matrix4* matrix = nullptr;
    switch (kind) {
    case K_CONSTANT_MVP: matrix = &m_mvpMatrix; break;
    case K_CONSTANT_WORLD: matrix = &m_worldMatrix; break;
    case K_CONSTANT_MODELVIEW: matrix = &m_modelViewMatrix; break;
    case K_CONSTANT_PROJECTION: matrix = &m_projectionMatrix; break;
    case K_CONSTANT_NORMAL: matrix = &m_normalMatrix; break;
    default: return;
    }
    m_device->setVertexShaderConstantF(static_cast<uint32_t>(location), matrix->Data(), 4);
}

// The range tests need the float, integer and boolean types to be numbered as three unbroken
// groups; a type added in the wrong place would go to the wrong register set. Location -1 marks a
// uniform with no register. A type that matches no test sets nothing.
void KRenderSystemDX9::applyUniform(const KShaderUniform& uniform)
{
    if (m_device == nullptr || uniform.location == -1)
        return;
    const auto reg = static_cast<uint32_t>(uniform.location);
    const bool pixel = uniform.stage == K_UNIFORM_STAGE_PIXEL;
    const int32_t type = uniform.type;
    if (type >= K_UNIFORM_FLOAT && type <= K_UNIFORM_VEC4F) {
        pixel ? m_device->setPixelShaderConstantF(reg, uniform.value.f, 1)
              : m_device->setVertexShaderConstantF(reg, uniform.value.f, 1);
    } else if (type >= K_UNIFORM_INTEGER && type <= K_UNIFORM_VEC4I) {
        pixel ? m_device->setPixelShaderConstantI(reg, uniform.value.i, 1)
              : m_device->setVertexShaderConstantI(reg, uniform.value.i, 1);
    } else if (type >= K_UNIFORM_BOOLEAN && type <= K_UNIFORM_VEC4B) {
        pixel ? m_device->setPixelShaderConstantB(reg, uniform.value.i, 1)
              : m_device->setVertexShaderConstantB(reg, uniform.value.i, 1);
    } else if (type == K_UNIFORM_MATRIX) {
        pixel ? m_device->setPixelShaderConstantF(reg, uniform.value.f, 4)
              : m_device->setVertexShaderConstantF(reg, uniform.value.f, 4);
    }
}

// Clips by shrinking the viewport and giving the 2D matrices the same rectangle, so the scene
// keeps its place while everything outside is cut off. Corners are first limited to the render
// size: with a width of 800, an x2 of 900 becomes 800.
void KRenderSystemDX9::setClipRect(bool enable, float x1, float y1, float x2, float y2)
{
    if (m_device == nullptr || m_deviceLost)
        return;
    const float w = static_cast<float>(m_renderWidth);
    const float h = static_cast<float>(m_renderHeight);
    if (enable) {
        x1 = std::clamp(x1, 0.0f, w);
        x2 = std::clamp(x2, 0.0f, w);
        y1 = std::clamp(y1, 0.0f, h);
        y2 = std::clamp(y2, 0.0f, h);
        int32_t v[4] = {static_cast<int32_t>(x1), static_cast<int32_t>(y1), static_cast<int32_t>(x2),
                        static_cast<int32_t>(y2)};
        // On the back buffer the render size may differ from the real one, so corners are scaled:
        // x 100 at a render width of 800 becomes 200 on a buffer 1600 wide. In a render target the
        // coordinates are already its pixels. The casts drop fractions.
        if (!m_renderingToTarget && w > 0.0f && h > 0.0f) {
            const float sx = static_cast<float>(presentParameters().backBufferWidth) / w;
            const float sy = static_cast<float>(presentParameters().backBufferHeight) / h;
            v[0] = static_cast<int32_t>(static_cast<float>(v[0]) * sx);
            v[2] = static_cast<int32_t>(static_cast<float>(v[2]) * sx);
            v[1] = static_cast<int32_t>(static_cast<float>(v[1]) * sy);
            v[3] = static_cast<int32_t>(static_cast<float>(v[3]) * sy);
        }
        // A right edge left of the left edge gives a width of 0, not a negative one; the height is
        // treated the same way.
        setViewportAroundScene(v[0], v[1], std::max(v[2] - v[0], 0), std::max(v[3] - v[1], 0));
        m_clip[0] = x1;
        m_clip[1] = y1;
        m_clip[2] = x2;
        m_clip[3] = y2;
        set2DMatrices(x1, y1, x2 - x1, y2 - y1);
        m_viewportChanged = true;
        return;
    }
    // Switching clipping off restores the full viewport only if an earlier call narrowed it, so
    // repeated calls cost nothing.
    if (!m_viewportChanged)
        return;
    if (m_renderingToTarget)
        setViewportAroundScene(0, 0, m_renderWidth, m_renderHeight);
    else
        setViewportAroundScene(0, 0, static_cast<int32_t>(presentParameters().backBufferWidth),
                               static_cast<int32_t>(presentParameters().backBufferHeight));
    set2DMatrices(0.0f, 0.0f, w, h);
    m_viewportChanged = false;
}

// Switches the device to depth-tested drawing with a centred orthographic view; end3D must follow
// before the next call. Cull mode 3 acts like 2, and a value outside 0 to 3 keeps the mode of the
// previous call.
void KRenderSystemDX9::begin3D(bool clearDepth, bool depthWrite, int32_t cullMode)
{
    VELTRA_ASSERT(onDeviceThread(), "a render back end is used only by the thread that made its window");
    VELTRA_ASSERT(!m_in3D, "begin3D is not nested: end3D comes first");
    m_in3D = true;
    if (m_device == nullptr)
        return;
    // Cull mode 0 none, 1 clockwise faces are front (cull counter-clockwise),
    // 2 counter-clockwise faces are front (cull clockwise).
    if (cullMode == 0)
        g_cullMode = CULL_NONE;
    else if (cullMode == 1)
        g_cullMode = CULL_CCW;
    else if (cullMode == 2 || cullMode == 3)
        g_cullMode = CULL_CW;
    m_device->setRenderState(RS_MULTISAMPLEANTIALIAS, 1);
    m_device->setRenderState(RS_CLIPPING, 1);
    m_device->setRenderState(RS_ZENABLE, 1);
    m_device->setRenderState(RS_ZWRITEENABLE, depthWrite ? 1 : 0);
    m_device->setRenderState(RS_ZFUNC, CMP_LESSEQUAL);
    m_device->setRenderState(RS_CULLMODE, g_cullMode);
    if (clearDepth) {
        // Direct3D 9 rejects a depth clear when no depth surface is attached, so the clear is made
        // only if the current target, or the back buffer, has one.
        const bool hasDepth = m_renderingToTarget ? (m_targets[0] && m_targets[0]->depthSurface())
                                                  : presentParameters().enableAutoDepthStencil;
        if (hasDepth)
            m_device->clear(CLEAR_ZBUFFER, 0, 1.0f, 0);
    }
    const float w = static_cast<float>(m_renderWidth);
    const float h = static_cast<float>(m_renderHeight);
    Opal::Matrix4 projection;
    // Together with the view below, this maps pixels to clip space. At 800 by 600, x 0 to 800
    // becomes (x - 400) / 400, from -1 to 1, and y 0 to -600 runs from 1 down to -1. Depth becomes
    // 0.75 - 0.5z, so a larger z is nearer. A zero size gives scale 0 instead of a division by
    // zero.
    projection[0] = w != 0.0f ? 2.0f / w : 0.0f;
    projection[5] = h != 0.0f ? 2.0f / h : 0.0f;
    projection[10] = -0.5f;
    projection[14] = 0.5f;
    Opal::Matrix4 view;
    view.Translation(-w / 2.0f, h / 2.0f, -0.5f);
    setTransform(TRANSFORM_PROJECTION, projection);
    setTransform(TRANSFORM_VIEW, view);
}

// Puts back the flat drawing state: no depth test, no culling, no lighting, and a view without the
// depth offset begin3D used. m_in3D is cleared before the device check, so the pairing holds even
// with no device.
void KRenderSystemDX9::end3D()
{
    VELTRA_ASSERT(onDeviceThread(), "a render back end is used only by the thread that made its window");
    VELTRA_ASSERT(m_in3D, "end3D follows its begin3D");
    m_in3D = false;
    if (m_device == nullptr)
        return;
    m_device->setRenderState(RS_ZENABLE, 0);
    m_device->setRenderState(RS_ZWRITEENABLE, 0);
    m_device->setRenderState(RS_LIGHTING, 0);
    m_device->setRenderState(RS_AMBIENT, 0);
    m_device->setRenderState(RS_MULTISAMPLEANTIALIAS, 0);
    m_device->setRenderState(RS_CULLMODE, CULL_NONE);
    Material material = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, 0.0f};
    m_device->setMaterial(material);
    Opal::Matrix4 view;
    view.Translation(-static_cast<float>(m_renderWidth) / 2.0f, static_cast<float>(m_renderHeight) / 2.0f, 0.0f);
    setTransform(TRANSFORM_VIEW, view);
}

// Counts up to the first empty slot, so it is right only while the entries have no gaps;
// removeRenderTarget closes them for that reason.
int32_t KRenderSystemDX9::targetDepth() const
{
    int32_t n = 0;
    while (n < 4 && m_targets[n] != nullptr)
        ++n;
    return n;
}

// Makes m_targets[0] the drawing target; the slot must not be null. The open scene is ended before
// the surfaces change and a new one is begun afterwards, with m_inScene recording whether that
// succeeded.
void KRenderSystemDX9::bindTargetTop()
{
    KTextureDX9* texture = m_targets[0];
    if (m_inScene) {
        m_device->endScene();
        m_inScene = false;
    }
    if (texture->surface())
        m_device->setRenderTarget(0, texture->surface());
    if (texture->depthSurface())
        m_device->setDepthStencilSurface(texture->depthSurface());
    setViewport(0, 0, texture->requestedWidth(), texture->requestedHeight());
    m_inScene = succeeded(m_device->beginScene());
    // The render size is the size that was asked for, while the texture's own width and height are
    // kept apart from it, so the two may differ.
    m_renderWidth = texture->requestedWidth();
    m_renderHeight = texture->requestedHeight();
    m_targetTextureWidth = static_cast<int32_t>(texture->getWidth());
    m_targetTextureHeight = static_cast<int32_t>(texture->getHeight());
    m_renderingToTarget = true;
    // The clear colour is 0 only during beginFrame, so a requested clear leaves the target
    // transparent black; the caller's colour is put back right after.
    const uint32_t clearColor = m_clearColor;
    m_clearColor = 0;
    beginFrame(texture->takeClearRequest());
    m_clearColor = clearColor;
    // Makes the next texture bind send its states again, since the cached values cannot be relied
    // on after the switch.
    resetStateCache();
}

// m_targets is a stack of four with the current target in slot 0. Pushing C onto B, A gives C, B,
// A; a fifth push shifts the oldest entry out.
void KRenderSystemDX9::beginRenderToTarget(KTextureDX9* texture)
{
    if (m_device == nullptr || texture == nullptr)
        return;
    for (int i = 3; i > 0; --i)
        m_targets[i] = m_targets[i - 1];
    m_targets[0] = texture;
    bindTargetTop();
}

// Returns to the back buffer first and only then pops the stack. If a target was nested in
// another, the outer one is now in slot 0 and bindTargetTop makes it current again.
void KRenderSystemDX9::endRenderToTarget()
{
    if (m_device == nullptr)
        return;
    if (m_inScene) {
        m_device->endScene();
        m_inScene = false;
    }
    if (m_backBufferSurface)
        m_device->setRenderTarget(0, m_backBufferSurface);
    if (m_depthSurface)
        m_device->setDepthStencilSurface(m_depthSurface);
    setViewport(0, 0, static_cast<int32_t>(presentParameters().backBufferWidth),
                static_cast<int32_t>(presentParameters().backBufferHeight));
    m_inScene = succeeded(m_device->beginScene());
    resetStateCache();
    m_renderWidth = m_targetTextureWidth = m_fields.backBufferWidth;
    m_renderHeight = m_targetTextureHeight = m_fields.backBufferHeight;
    m_renderingToTarget = false;
    // No clear is asked for here, so what was drawn on the back buffer before the target was begun
    // is kept.
    beginFrame(false);
    for (int i = 0; i < 3; ++i)
        m_targets[i] = m_targets[i + 1];
    m_targets[3] = nullptr;
    if (m_targets[0] != nullptr)
        bindTargetTop();
}

// Duplicates are not filtered, so a program activated twice is on the stack twice; the last one
// pushed and still active is the one that draws.
void KRenderSystemDX9::pushProgram(KShaderProgramD3D9* program)
{
    m_programStack.push_back(program);
}

// Removes every entry of the program, not just the top one. The program's destructor calls this so
// that selectActiveProgram never follows a pointer to a destroyed object.
void KRenderSystemDX9::forgetProgram(KShaderProgramD3D9* program)
{
    m_programStack.erase(std::remove(m_programStack.begin(), m_programStack.end(), program), m_programStack.end());
}

void KRenderSystemDX9::addRenderTarget(KTextureDX9* texture)
{
    m_renderTargets.push_back(texture);
}

// Takes the texture off the list and out of the target stack. The stable partition then moves the
// gaps to the end and keeps the nesting order: A, null, C, null becomes A, C, null, null.
void KRenderSystemDX9::removeRenderTarget(KTextureDX9* texture)
{
    m_renderTargets.erase(std::remove(m_renderTargets.begin(), m_renderTargets.end(), texture), m_renderTargets.end());
    for (KTextureDX9*& t : m_targets)
        if (t == texture)
            t = nullptr;
    std::stable_partition(std::begin(m_targets), std::end(m_targets), [](KTextureDX9* t) { return t != nullptr; });
}

// The device texture and the engine texture are compared separately, because a stage can hold
// white on the device while recording another texture. A stale device pointer must go: a later
// texture created at the same address would look already bound.
void KRenderSystemDX9::forgetTexture(KTextureDX9* texture)
{
    for (int s = 0; s < 4; ++s) {
        if (texture->texture() != nullptr && m_stages[s].texture == texture->texture()) {
            m_device->setTexture(static_cast<uint32_t>(s), nullptr);
            m_stages[s].texture = nullptr;
        }
        if (m_fields.stageTextures[s] == texture)
            m_fields.stageTextures[s] = nullptr;
    }
}

// Clears the cached pointer as well, so the next bind to stage 0 is sent even if it is the same
// texture.
void KRenderSystemDX9::unbindStage0()
{
    m_stages[0].texture = nullptr;
    if (m_device)
        m_device->setTexture(0, nullptr);
}
