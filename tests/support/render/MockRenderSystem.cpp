/*
 * Implements a render system that works in memory: calls become lines of text, and draws, uniforms
 * and matrix constants are kept as data for a test to read. createGameWindow must come first when
 * geometry lives in the vertex cache, because it starts the cache with mock buffers, and
 * drawGeometry later resolves cache ranges through them. Texture commands and setMatrix store
 * state that drawGeometry copies into each recorded draw. Textures, programs, geometries and
 * graphics keep live counts on the render system that made them and lower them in their
 * destructors, so that system must outlive them.
 */
#include "tests/support/render/MockRenderSystem.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "engine/render/KVertexCache.h"

namespace mockrender {

namespace {

// Declared apart from the definition because GCC does not accept an attribute after the parameter
// list of a definition. It lets the compiler check the arguments against the format.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...)
{
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    return text;
}

}  // namespace

// With recordCalls off only this text log stops; draws, uniforms and matrix constants are still
// kept. The formatting is repeated here because variable arguments cannot be handed on to another
// "..." function. Text beyond 511 characters is cut.
void MockRenderSystem::record(const char* fmt, ...)
{
    if (!recordCalls)
        return;
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    calls.push_back(text);
}

// --- buffers ---------------------------------------------------------------

std::atomic<int> MockBuffer::s_freed{0};

bool MockBuffer::allocBufferObject(const void* data, int32_t size)
{
    if (size < 1)
        return false;
    // Set before update() is called below, which refuses a size above m_size.
    m_size = size;
    // Rounds up to a multiple of 16: 20 bytes take 32, and 32 stay 32. Storage that is already
    // large enough is reused with its old contents, while growing replaces it and drops them.
    const size_t rounded = (static_cast<size_t>(size) + 15) / 16 * 16;
    if (capacity < rounded) {
        storage.reset(new uint8_t[rounded]);
        capacity = rounded;
    }
    if (data)
        return update(data, size);
    return true;
}

void MockBuffer::freeBufferObject()
{
    // A buffer freed while mapped is unmapped first, so mapCount and unmapCount still balance.
    if (m_mapped)
        unmapBuffer(0);
    ++freeCount;
    // freeCount counts each call, but s_freed, shared by all buffers, counts only those that gave
    // up storage; freeing twice adds one to it.
    if (storage)
        s_freed.fetch_add(1);
    storage.reset();
    capacity = 0;
    m_size = 0;
    m_baseOffset = 0;
    m_mapped = false;
}

// Writes from the start of the buffer, so a shorter update leaves the bytes after it as they were.
bool MockBuffer::update(const void* data, int32_t size)
{
    if (size > m_size || !storage)
        return false;
    std::memcpy(storage.get(), data, static_cast<size_t>(size));
    return true;
}

void* MockBuffer::mapBuffer(int32_t mode, bool discard)
{
    if (failMap || !storage || mode != K_BUFFER_MAP_WRITE)
        return nullptr;
    // The hook runs after the refusals and before the counters, so it sees mapCount without this
    // call and does not run for a map that fails.
    if (onMap)
        onMap();
    ++mapCount;
    // A discarding map is only counted; the old bytes stay in the storage that is returned.
    if (discard)
        ++discardCount;
    m_mapped = true;
    return storage.get();
}

void MockBuffer::unmapBuffer(int32_t)
{
    ++unmapCount;
    m_mapped = false;
}

// --- texture ---------------------------------------------------------------

namespace {

// A device gives a texture its handle when the texture first gets storage,
// on the thread that drives the device (as the OpenGL back end does), so a
// handle read from the wrong thread is a race the sanitizer sees.
void giveHandle(int32_t& handle)
{
    // One counter serves all textures in the process, so no two share a handle. A texture keeps
    // its first handle through later uploads.
    static std::atomic<int32_t> nextHandle{1};
    if (handle == -1)
        handle = nextHandle.fetch_add(1);
}

}  // namespace

MockTexture::MockTexture(MockRenderSystem* owner) : owner(owner)
{
    // -1 means no handle yet, the value giveHandle tests for.
    m_handle = -1;
    ++owner->texturesAlive;
}

MockTexture::~MockTexture()
{
    --owner->texturesAlive;
}

void MockTexture::beginRenderToTarget()
{
    ++begins;
    m_clearRequested = false;
}

void MockTexture::endRenderToTarget()
{
    ++ends;
    // A render target starts with its content lost and counts as filled only once a pass into it
    // has ended.
    m_contentLost = false;
}

bool MockTexture::createRenderTarget(int32_t width, int32_t height, bool trueColor, bool alpha, bool depth)
{
    // Refused before anything changes, so the texture keeps its old handle and size.
    if (!owner->isCapable(K_CAPS_RENDER_TARGETS))
        return false;
    giveHandle(m_handle);
    m_width = static_cast<float>(width);
    m_height = static_cast<float>(height);
    m_trueColor = trueColor;
    m_alpha = alpha;
    m_depth = depth;
    m_renderTarget = true;
    m_contentLost = true;
    return true;
}

bool MockTexture::copyPixelsToTexture(const uint32_t* data, int32_t width, int32_t height, bool trueColor, bool alpha,
                                      bool mipmaps)
{
    giveHandle(m_handle);
    m_width = static_cast<float>(width);
    m_height = static_cast<float>(height);
    m_trueColor = trueColor;
    m_alpha = alpha;
    m_mipmaps = mipmaps;
    // The source must hold width x height pixels without row padding: 4 x 2 copies 8. The copy
    // lets the caller free its data afterwards.
    pixels.assign(data, data + static_cast<size_t>(width) * static_cast<size_t>(height));
    ++uploads;
    uploadThread = std::this_thread::get_id();
    m_contentLost = false;
    return true;
}

void MockTexture::destroy()
{
    // The handle and the size remain, so an upload after this reuses the same handle.
    pixels.clear();
    m_contentLost = true;
}

// --- shader program -------------------------------------------------------

MockShaderProgram::~MockShaderProgram()
{
    // Balances the increment in createShaderProgram.
    --owner->programsAlive;
}

// Treats the text as a list of uniforms split at spaces, commas and newlines, each a name with an
// optional ":type". "u_a:3,u_b" declares u_a with type 3 and u_b with unknown type, and new names
// get rising locations in that order.
void MockShaderProgram::declare(const char* text)
{
    if (text == nullptr)
        return;
    std::string words(text);
    for (char& c : words)
        if (c == ',' || c == '\n')
            c = ' ';
    std::istringstream in(words);
    std::string word;
    while (in >> word) {
        int32_t type = K_UNIFORM_UNKNOWN;
        const size_t colon = word.find(':');
        if (colon != std::string::npos) {
            // Real shader source (a content test's) has colons that are no
            // type: such a word declares a name of unknown type.
            const std::string number = word.substr(colon + 1);
            char* end = nullptr;
            const long value = std::strtol(number.c_str(), &end, 10);
            // The whole rest of the word must be a number: "x:4f" stops at the f and stays
            // unknown. The empty check is needed for "x:", where strtol also ends at the
            // terminator and would yield type 0.
            if (!number.empty() && end != nullptr && *end == 0)
                type = static_cast<int32_t>(value);
            word = word.substr(0, colon);
        }
        KShaderUniform& uniform = findUniform(word.c_str());
        // A name declared again keeps its location, and the first known type stands: "u_a", then
        // "u_a:2", then "u_a:5" ends as type 2.
        if (uniform.location < 0)
            uniform.location = m_nextLocation++;
        if (uniform.type == K_UNIFORM_UNKNOWN)
            uniform.type = type;
    }
}

bool MockShaderProgram::loadShaderProgram(const char* path)
{
    // Logged before the outcome is known, so failed loads are listed too. The path doubles as the
    // uniform list, and one containing "fail" makes the load fail.
    loads.push_back(format("path %s", path ? path : "(none)"));
    if (path && std::strstr(path, "fail"))
        return failLoad("MockShaderProgram: load failed");
    declare(path);
    m_valid = true;
    m_loaded = true;
    return true;
}

bool MockShaderProgram::loadShaderProgramStr(const char* first, const char* second)
{
    loads.push_back(format("str %s | %s", first ? first : "(none)", second ? second : "(none)"));
    if ((first && std::strstr(first, "fail")) || (second && std::strstr(second, "fail")))
        return failLoad("MockShaderProgram: load failed");
    // Both texts feed one table: a name found in both gets a single location, and numbering runs
    // on from the first text into the second.
    declare(first);
    declare(second);
    m_valid = true;
    m_loaded = true;
    return true;
}

bool MockShaderProgram::loadBuiltInShader(int32_t kind)
{
    loads.push_back(format("builtin %d", kind));
    // Kinds listed in the owner's failBuiltInShaders fail before any uniform is declared.
    if (owner != nullptr && std::find(owner->failBuiltInShaders.begin(), owner->failBuiltInShaders.end(), kind) !=
                                owner->failBuiltInShaders.end())
        return false;
    for (int i = 0; i < KRenderSystem::kBuiltInUniformCount; ++i)
        declare(KRenderSystem::kBuiltInUniformNames[i]);
    m_valid = true;
    return true;
}

void MockShaderProgram::freeShaderProgram()
{
    loads.push_back("free");
    m_valid = false;
}

void MockShaderProgram::setActive(bool active)
{
    m_active = active;
    // Goes to the render system's log, not to loads, so its order among the draws can be checked.
    owner->record("program.setActive %d", active ? 1 : 0);
}

// --- static geometry ---------------------------------------------------------

MockStaticGeometry::~MockStaticGeometry()
{
    --owner->geometriesAlive;
}

void MockStaticGeometry::setVertices(const KBatchVertex* data, int32_t count, KPrimitiveType type)
{
    KStaticGeometry::setVertices(data, count, type);
    vertices.assign(data, data + count);
}

bool MockStaticGeometry::updateVertices(const KBatchVertex* data, int32_t count, int32_t flags)
{
    // The base class decides first, and the copy changes only when it accepts, which keeps the two
    // in step. Replacing the copy can move its memory, so ranges taken earlier from
    // getGeometryRange must be fetched again.
    if (!KStaticGeometry::updateVertices(data, count, flags))
        return false;
    vertices.assign(data, data + count);
    return true;
}

void MockStaticGeometry::setIndices(const uint16_t* data, int32_t count)
{
    KStaticGeometry::setIndices(data, count);
    indices.assign(data, data + count);
}

bool MockStaticGeometry::updateIndices(const uint16_t* data, int32_t count)
{
    if (!KStaticGeometry::updateIndices(data, count))
        return false;
    indices.assign(data, data + count);
    return true;
}

void MockStaticGeometry::setNormals(const float* data, int32_t count)
{
    KStaticGeometry::setNormals(data, count);
    // Three floats per normal: a count of 4 copies 12.
    normals.assign(data, data + static_cast<size_t>(count) * 3);
}

bool MockStaticGeometry::updateNormals(const float* data, int32_t count)
{
    if (!KStaticGeometry::updateNormals(data, count))
        return false;
    normals.assign(data, data + static_cast<size_t>(count) * 3);
    return true;
}

void MockStaticGeometry::getGeometryRange(KGeometry& geometry, int32_t first, int32_t count)
{
    // Reset comes before the ready check, so a caller who reuses a geometry gets an empty one, not
    // its old streams.
    geometry.reset();
    if (!isReady())
        return;
    KBufferRange range;
    range.data = reinterpret_cast<uint8_t*>(vertices.data());
    // Offset and size are in bytes, and 36 must equal the size of KBatchVertex, since drawGeometry
    // adds the offset before casting. First 10 and count 6 give offset 360 and size 216.
    range.offset = first * 36;
    range.size = count * 36;
    range.frame = -1000;  // a retained range, never the cache's
    geometry.addVertexBuffer(range, count, m_primitiveType);
}

void MockStaticGeometry::getGeometry(KGeometry& geometry)
{
    getGeometryRange(geometry, 0, m_vertexCount);
}

// --- picture ---------------------------------------------------------------

MockGraphic::MockGraphic(MockRenderSystem* owner) : KGraphic(owner), owner(owner)
{
    ++owner->graphicsAlive;
}

MockGraphic::~MockGraphic()
{
    --owner->graphicsAlive;
}

// --- render system ---------------------------------------------------------

MockRenderSystem::MockRenderSystem() = default;

MockRenderSystem::~MockRenderSystem()
{
    // Ends the vertex cache if the test did not call cleanup itself; after an earlier cleanup this
    // does nothing.
    cleanup();
}

// Matches by prefix, so "markDeviceLost" also counts "markDeviceLostAndFlip" entries. Add the
// arguments or a space to tell such calls apart.
int MockRenderSystem::count(const std::string& prefix) const
{
    int n = 0;
    for (const std::string& call : calls)
        if (call.compare(0, prefix.size(), prefix) == 0)
            ++n;
    return n;
}

// Empties the records only. Bound textures, blend state, the world matrix and counters such as
// flips carry on into the next draws.
void MockRenderSystem::clearRecord()
{
    calls.clear();
    draws.clear();
    appliedUniforms.clear();
    matrixConstants.clear();
}

bool MockRenderSystem::createGameWindow()
{
    record("createGameWindow");
    if (failCreateWindow)
        return false;
    // The scripted values are copied at this moment, so a test must set them before creating the
    // window.
    m_fields.capabilities = scriptedCapabilities;
    m_fields.maxTextureSize = scriptedMaxTextureSize;
    m_fields.rendererName = "mock";
    KVertexCache::init(new MockBufferAllocator());
    // Set only after the cache has started, so a failed window never shuts down a cache it did not
    // start.
    cacheOwner = true;
    return true;
}

void MockRenderSystem::cleanup()
{
    if (cacheOwner) {
        KVertexCache::shutdown();
        cacheOwner = false;
    }
}

bool MockRenderSystem::setBackBuffer(bool fullscreen, int32_t width, int32_t height)
{
    record("setBackBuffer %d %d %d", fullscreen ? 1 : 0, width, height);
    m_fields.fullscreen = fullscreen;
    m_fields.backBufferWidth = width;
    m_fields.backBufferHeight = height;
    return true;
}

void MockRenderSystem::flipBackBuffer()
{
    record("flipBackBuffer");
    ++flips;
    // Textures must be bound again after a flip, or draws record a null texture; the blend state
    // in stages is kept.
    for (KTexture*& texture : m_fields.stageTextures)
        texture = nullptr;
}

void MockRenderSystem::setClearColor(float r, float g, float b, float a)
{
    record("setClearColor %g %g %g %g", r, g, b, a);
}

void MockRenderSystem::beginFrame(bool clear)
{
    record("beginFrame %d", clear ? 1 : 0);
}

void MockRenderSystem::setWorldMatrix(const Opal::Matrix4& matrix)
{
    // This matrix is separate from the one recorded with draws, which setMatrix stores for
    // K_MATRIX_WORLD.
    m_worldMatrix = matrix;
    record("setWorldMatrix %g", matrix.m[12]);
}

void MockRenderSystem::setClipRect(bool enable, float x1, float y1, float x2, float y2)
{
    record("setClipRect %d %g %g %g %g", enable ? 1 : 0, x1, y1, x2, y2);
}

void MockRenderSystem::begin3D(bool clearDepth, bool depthWrite, int32_t cullMode)
{
    record("begin3D %d %d %d", clearDepth ? 1 : 0, depthWrite ? 1 : 0, cullMode);
}

void MockRenderSystem::setMatrix(int32_t kind, const Opal::Matrix4& matrix)
{
    record("setMatrix %d %g", kind, matrix.m[12]);
    if (kind == K_MATRIX_WORLD)
        world = matrix;
}

void MockRenderSystem::end3D()
{
    record("end3D");
}

bool MockRenderSystem::saveBackBuffer(const char* path, int32_t format_, int32_t width, int32_t height)
{
    // No file is written; the call is logged and reports success.
    record("saveBackBuffer %s %d %d %d", path ? path : "(none)", format_, width, height);
    return true;
}

bool MockRenderSystem::drawGeometry(const KGeometry& geometry)
{
    MockDraw draw;
    draw.primitiveCount = geometry.getPrimitiveCount();
    draw.primitiveType = geometry.getPrimitiveType();
    // Texture, blend and world matrix are taken now, so later state changes do not alter this
    // entry. The texture is a plain pointer and may outlive its object.
    draw.texture = m_fields.stageTextures[0];
    draw.blendSource = stages[0].state.m_blendSource;
    draw.blendDestination = stages[0].state.m_blendDestination;
    getTextureParams(0, draw.textureParams);
    draw.world = world;
    for (const KVertexStream& stream : geometry.getStreams()) {
        if (stream.kind != K_STREAM_BATCH_VERTEX)
            continue;
        const uint8_t* base = stream.range.data;
        // A range with its own data, such as one from a static geometry, is read directly. Only
        // one with neither data nor buffer goes to the cache, whose buffers are MockBuffer because
        // createGameWindow gave it the mock allocator.
        if (base == nullptr && stream.range.buffer == nullptr) {
            // A cache range: resolve it the way a back end does.
            auto* buffer = static_cast<MockBuffer*>(KVertexCache::getVertexBuffer(stream.range));
            base = buffer ? buffer->storage.get() : nullptr;
        }
        // The draw is still recorded below, but without vertices and without resolved being set by
        // this stream.
        if (base == nullptr)
            continue;
        const auto* first = reinterpret_cast<const KBatchVertex*>(base + stream.range.offset);
        if (recordVertices)
            draw.vertices.assign(first, first + geometry.getVertexCount());
        // Set even with recordVertices off, so a test can check that the data was found without
        // paying for the copy.
        draw.resolved = true;
    }
    record("drawGeometry %d", draw.primitiveCount);
    draws.push_back(std::move(draw));
    return true;
}

void MockRenderSystem::drawGeometryList(const KGeometry* geometries, int32_t count)
{
    // Each geometry gets its own log line and draw entry; the list call itself is not logged.
    for (int32_t i = 0; i < count; ++i)
        drawGeometry(geometries[i]);
}

void MockRenderSystem::applyTextureCommand(const KTextureStageCommand& command)
{
    record("applyTextureCommand %d %d", command.kind, command.stage);
    // Stages above 3 share slot 3 when applied: stage 5 lands there. Unbinding stage 5 is only
    // logged, so it cannot clear what slot 3 holds. The log shows the number as given.
    const int32_t stage = command.stage > 3 ? 3 : command.stage;
    if (stage < 0)
        return;
    if (command.kind == KTextureStageCommand::KIND_UNBIND) {
        if (command.stage <= 3) {
            stages[stage] = KTextureStageCommand{};
            setStageTexture(stage, nullptr);
        }
    } else if (command.kind == KTextureStageCommand::KIND_APPLY) {
        stages[stage] = command;
        setStageTexture(stage, command.state.m_currentTexture);
    }
}

KGraphic* MockRenderSystem::createGraphic()
{
    return new MockGraphic(this);
}

KTexture* MockRenderSystem::createTexture()
{
    return new MockTexture(this);
}

KShaderProgram* MockRenderSystem::createShaderProgram()
{
    // Counted here and lowered in the program's destructor, while textures and graphics count
    // themselves in their constructors.
    ++programsAlive;
    return new MockShaderProgram(this);
}

KStaticGeometry* MockRenderSystem::createStaticGeometry()
{
    ++geometriesAlive;
    return new MockStaticGeometry(this);
}

void MockRenderSystem::markDeviceLost()
{
    record("markDeviceLost");
}

void MockRenderSystem::markDeviceLostAndFlip()
{
    // Only logs: flips does not rise and the stage textures stay bound.
    record("markDeviceLostAndFlip");
}

void MockRenderSystem::discardFrame()
{
    record("discardFrame");
}

void MockRenderSystem::setMatrixConstant(int32_t location, int32_t kind)
{
    matrixConstants.emplace_back(location, kind);
}

void MockRenderSystem::applyUniform(const KShaderUniform& uniform)
{
    appliedUniforms.push_back(uniform);
}

void MockRenderSystem::getScreenSize(float* size4)
{
    const float w = static_cast<float>(m_fields.backBufferWidth);
    const float h = static_cast<float>(m_fields.backBufferHeight);
    size4[0] = w;
    size4[1] = h;
    // Width over height, then height over width, with 0 in place of a division by zero: 800 x 600
    // gives about 1.33 and 0.75. The caller's array needs room for four floats.
    size4[2] = h != 0 ? w / h : 0;
    size4[3] = w != 0 ? h / w : 0;
}

}  // namespace mockrender
