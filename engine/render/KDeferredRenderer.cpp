/*
 * Records render calls into one of two sets of commands, geometry and texture stages, and replays
 * the other set on the back end. flushDynamicGeometry swaps the sets and starts recording, replay
 * runs the previous set's commands, and discardFrame stops recording and empties that set's
 * stores. Outside recording, state calls on the device thread go straight to the back end, while
 * draws and texture commands are dropped. Pictures, shader programs and static geometry are handed
 * out as wrappers, whose device halves are deleted apart from them in collectRetired, cleanup or
 * the destructor.
 */
#include "engine/render/KDeferredRenderer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/render/KBatch.h"
#include "engine/render/KGraphicDeferred.h"
#include "engine/render/KShaderProgramDeferred.h"
#include "engine/render/KShaderUniformDB.h"
#include "engine/render/KStaticGeometryDeferred.h"
#include "engine/system/KLog.h"
#include "engine/system/VeltraAssert.h"

namespace {

// Each code fixes which values, args and flags a command carries. The recording method packs them
// and executeRenderCommand unpacks them, so both have to change together.
enum RenderCode : int32_t {
    CODE_CLEAR_COLOR = 0,
    CODE_BEGIN_FRAME = 1,
    CODE_WORLD_MATRIX = 2,
    CODE_CLIP_RECT = 3,
    CODE_BEGIN_3D = 4,
    CODE_MATRIX = 5,
    CODE_END_3D = 6,
    CODE_SAVE_BACK_BUFFER = 7,
    CODE_DRAW = 8,
    CODE_TEXTURE = 9,
    CODE_DEVICE_LOST = 10,
    CODE_DEVICE_LOST_FLIP = 11,
    CODE_GLOBAL_CONSTANT = 12,
};

// Holds its own copy of the path, because the caller's string may be gone by the time the command
// is replayed. A null path is stored as an empty string.
struct PathPayload : KCommandPayload {
    explicit PathPayload(const char* text) : path(text ? text : "") {}
    std::string path;
};

// Valid only for commands recorded with all 16 matrix values in data.f.
Opal::Matrix4 matrixOf(const KRenderCommand& command)
{
    Opal::Matrix4 matrix;
    std::memcpy(matrix.m, command.data.f, sizeof(matrix.m));
    return matrix;
}

// Weighs the old average 7 to 1 against the new frame: 800 followed by 1600 gives (5600 + 1600) /
// 8 = 900. An average of 0 takes the frame's value at once. The shift drops the fraction, so an
// average of 100 stays at 100 for frames of 107.
int32_t runningAverage(int32_t average, int32_t frame)
{
    return average == 0 ? frame : (average * 7 + frame) >> 3;
}

}  // namespace

// Takes ownership of the back end, which the destructor deletes. The constructing thread becomes
// the device thread until createGameWindow sets it again.
KDeferredRenderer::KDeferredRenderer(KRenderSystem* backEnd) : m_backEnd(backEnd)
{
    m_mainThread.store(std::this_thread::get_id());
    if (m_backEnd)
        copyState(*m_backEnd);
}

// The order matters: recorded commands give up their payloads first, then the device objects are
// deleted while the back end that made them still exists, and the back end goes last.
KDeferredRenderer::~KDeferredRenderer()
{
    discardRecorded();
    auto forget = [this](KGraphic* picture) { forgetPendingUpload(picture); };
    m_retiredGraphics.deleteAll(forget);
    m_retiredPrograms.deleteAll([](KShaderProgram*) {});
    m_retiredGeometry.deleteAll([](KStaticGeometry*) {});
    // Another renderer may have been installed for the batches since, and that one must stay in
    // place.
    if (KBatch::getRenderSystem() == this)
        KBatch::setRenderSystem(nullptr);
    delete m_backEnd;
}

// Off the device thread this is true even outside recording. A false result from record therefore
// means the caller is on the device thread and may call the back end directly.
bool KDeferredRenderer::recordsCalls() const
{
    return m_recording.load() || !onDeviceThread();
}

// Tests recordsCalls again under the lock, since discardFrame may have ended recording after the
// caller's own test. The lock also keeps the current set from changing between its choice and the
// append.
bool KDeferredRenderer::newCommand(const KRenderCommand& command)
{
    std::lock_guard<std::mutex> guard(m_listLock);
    if (!recordsCalls())
        return false;
    m_lists[m_current.load()].append(command);
    return true;
}

// Returns false when the call is not to be recorded, and the caller then makes it directly. The
// counts are not checked against the command's arrays; the largest used here are 16 values and 3
// args.
bool KDeferredRenderer::record(int32_t code, const float* values, int32_t valueCount, const int32_t* args,
                               int32_t argCount, bool flag0, bool flag1, KCommandPayload* payload)
{
    if (!recordsCalls())
        return false;
    KRenderCommand command;
    command.execute = executeRenderCommand;
    command.release = releaseRenderCommand;
    command.code = code;
    command.target = m_backEnd;
    command.owner = this;
    command.payload = payload;
    for (int32_t i = 0; i < valueCount; ++i)
        command.data.f[i] = values[i];
    for (int32_t i = 0; i < argCount; ++i)
        command.args[i] = args[i];
    command.flags[0] = flag0;
    command.flags[1] = flag1;
    // A refused command is in no list, so nothing would release its payload later; it is deleted
    // here.
    if (!newCommand(command)) {
        delete payload;
        return false;
    }
    return true;
}

// Runs one command on the back end. With skipDrawing the clear colour, frame start, matrices, clip
// rectangle and back buffer saves still take effect, while 3D passes, draws, textures, device loss
// and global constants are left out. Only a save, a draw or an unknown code can make the result
// false. The payload is released on every path.
bool KDeferredRenderer::executeRenderCommand(KRenderCommand& command, bool skipDrawing)
{
    auto* backEnd = static_cast<KRenderSystem*>(command.target);
    auto* renderer = static_cast<KDeferredRenderer*>(command.owner);
    if (backEnd == nullptr) {
        command.releasePayload();
        return false;
    }
    const float* f = command.data.f;
    bool result = true;
    switch (command.code) {
    case CODE_CLEAR_COLOR: backEnd->setClearColor(f[0], f[1], f[2], f[3]); break;
    case CODE_BEGIN_FRAME: backEnd->beginFrame(command.flags[0] != 0); break;
    case CODE_WORLD_MATRIX: backEnd->setWorldMatrix(matrixOf(command)); break;
    case CODE_CLIP_RECT: backEnd->setClipRect(command.flags[0] != 0, f[0], f[1], f[2], f[3]); break;
    case CODE_BEGIN_3D:
        if (!skipDrawing)
            backEnd->begin3D(command.flags[0] != 0, command.flags[1] != 0, command.args[0]);
        break;
    case CODE_MATRIX: backEnd->setMatrix(command.args[0], matrixOf(command)); break;
    case CODE_END_3D:
        if (!skipDrawing)
            backEnd->end3D();
        break;
    case CODE_SAVE_BACK_BUFFER: {
        auto* path = static_cast<PathPayload*>(command.payload);
        result = backEnd->saveBackBuffer(path ? path->path.c_str() : nullptr, command.args[0], command.args[1],
                                         command.args[2]);
        break;
    }
    case CODE_DRAW:
        // args[0] is an index into the store of the set named by args[1], so that store must stay
        // filled until its commands have been replayed.
        if (!skipDrawing && renderer)
            result = backEnd->drawGeometry(renderer->m_geometry[command.args[1] & 1].get(command.args[0]));
        break;
    case CODE_TEXTURE:
        if (!skipDrawing && renderer)
            backEnd->applyTextureCommand(renderer->m_textures[command.args[1] & 1].get(command.args[0]));
        break;
    case CODE_DEVICE_LOST:
        if (!skipDrawing)
            backEnd->markDeviceLost();
        break;
    case CODE_DEVICE_LOST_FLIP:
        if (!skipDrawing)
            backEnd->markDeviceLostAndFlip();
        break;
    case CODE_GLOBAL_CONSTANT:
        if (!skipDrawing)
            backEnd->setGlobalShaderConstantKey(static_cast<uint32_t>(command.args[0]), f[0], f[1], f[2], f[3]);
        break;
    default: result = false; break;
    }
    command.releasePayload();
    return result;
}

// The counterpart for commands that are thrown away: frees the payload without touching the back
// end.
bool KDeferredRenderer::releaseRenderCommand(KRenderCommand& command, bool)
{
    command.releasePayload();
    return true;
}

// --- frame cycle -----------------------------------------------------------

bool KDeferredRenderer::isCapable(uint32_t bits) const
{
    // Without a back end the base class answers.
    return m_backEnd ? m_backEnd->isCapable(bits) : KRenderSystem::isCapable(bits);
}

void KDeferredRenderer::getRenderTargetTextureSize(int32_t width, int32_t height, int32_t* textureWidth,
                                                   int32_t* textureHeight) const
{
    if (m_backEnd)
        m_backEnd->getRenderTargetTextureSize(width, height, textureWidth, textureHeight);
    else
        KRenderSystem::getRenderTargetTextureSize(width, height, textureWidth, textureHeight);
}

// Starts the next recording. If set 0 was being filled, a successful flush makes set 1 current and
// leaves set 0 to replay. If the back end's flush fails, the sets are not swapped, but recording
// is still switched on.
bool KDeferredRenderer::flushDynamicGeometry()
{
    const bool result = m_backEnd ? m_backEnd->flushDynamicGeometry() : false;
    // Recording threads pick their set under this lock, so a command lands wholly before or wholly
    // after the swap.
    std::lock_guard<std::mutex> guard(m_listLock);
    if (result)
        m_current.store(1 - m_current.load());  // in step with the vertex cache's pools
    m_recording.store(true);
    return result;
}

// Ends the frame once its previous set has been replayed; the stores cleared here are the ones the
// replayed draw and texture commands index. Must run on the device thread, as collectRetired
// asserts.
void KDeferredRenderer::discardFrame()
{
    {
        // Taken only for the flag: once it is released, no append that relied on recording being
        // on is still in progress. It is not held during the back end's work below.
        std::lock_guard<std::mutex> guard(m_listLock);
        m_recording.store(false);
    }
    if (m_backEnd)
        m_backEnd->discardFrame();
    const int32_t previous = previousSet();
    KGeometryStore& geometry = m_geometry[previous];
    for (int32_t i = 0; i < geometry.count(); ++i)
        geometry.at(i).resetCounts();
    geometry.clear();
    m_textures[previous].clear();
    collectRetired();
}

bool KDeferredRenderer::replay(bool skipDrawing)
{
    VELTRA_ASSERT(onDeviceThread(), "the recorded frame is replayed only by the thread that made the renderer");
    // Comes before the commands so that pictures whose upload was put off get another try before
    // they are drawn.
    retryPendingUploads();
    const int32_t previous = previousSet();
    KRenderCommandList& list = m_lists[previous];
    bool total = true;
    // Commands queued by other threads go to the current list only, so this
    // list is the main thread's alone until the next flush.
    for (int32_t i = 0; i < list.count(); ++i) {
        KRenderCommand& command = list[i];
        // execute stands on the left of && so that every command runs even after an earlier one
        // has failed.
        total = command.execute(command, skipDrawing) && total;
        command.spend();
    }
    list.setCount(0);
    return total && skipDrawing;
}

// Drops both sets without running them, for the destructor. Each command goes through its release
// function, so payloads such as a save's path are freed.
void KDeferredRenderer::discardRecorded()
{
    std::lock_guard<std::mutex> guard(m_listLock);
    for (int32_t set = 0; set < 2; ++set) {
        KRenderCommandList& list = m_lists[set];
        for (int32_t i = 0; i < list.count(); ++i) {
            list[i].release(list[i], false);
            list[i].spend();
        }
        list.setCount(0);
        for (int32_t i = 0; i < m_geometry[set].count(); ++i)
            m_geometry[set].at(i).resetCounts();
        m_geometry[set].clear();
    }
    m_recording.store(false);
}

// Deletes retired device objects, then mirrors the back end's state. A picture is also taken off
// the pending uploads as it goes, or retryPendingUploads would call through a dangling pointer.
void KDeferredRenderer::collectRetired()
{
    VELTRA_ASSERT(onDeviceThread(), "device objects are deleted only by the thread that made the renderer");
    m_retiredGraphics.collect([this](KGraphic* picture) { forgetPendingUpload(picture); });
    m_retiredPrograms.collect([](KShaderProgram*) {});
    m_retiredGeometry.collect([](KStaticGeometry*) {});
    if (m_backEnd)
        copyState(*m_backEnd);
}

// Keeps a plain pointer without owning the picture, and at most once, so a picture that reports
// itself repeatedly is retried once per replay.
void KDeferredRenderer::keepPendingUpload(KGraphic* devicePicture)
{
    if (std::find(m_pendingUploads.begin(), m_pendingUploads.end(), devicePicture) == m_pendingUploads.end())
        m_pendingUploads.push_back(devicePicture);
}

void KDeferredRenderer::forgetPendingUpload(KGraphic* devicePicture)
{
    m_pendingUploads.erase(std::remove(m_pendingUploads.begin(), m_pendingUploads.end(), devicePicture),
                           m_pendingUploads.end());
}

void KDeferredRenderer::retryPendingUploads()
{
    // The index moves on only past a picture that is still waiting. Erasing shifts the next one
    // into the same place: with A, B, C and A done, B is then at index 0 and is tried next.
    for (size_t i = 0; i < m_pendingUploads.size();) {
        KGraphic* picture = m_pendingUploads[i];
        picture->retryPendingUpload();
        if (picture->hasPendingUpload())
            ++i;
        else
            m_pendingUploads.erase(m_pendingUploads.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// --- recorded operations -----------------------------------------------------

KRenderSystemType KDeferredRenderer::getType() const
{
    return m_backEnd ? m_backEnd->getType() : K_RENDER_NONE;
}

bool KDeferredRenderer::setBackBuffer(bool fullscreen, int32_t width, int32_t height)
{
    // Kept even without a back end, so that createGameWindow can pass it on. With one, copyState
    // afterwards takes over the back end's state whether or not the change succeeded.
    m_fields.fullscreen = fullscreen;
    if (!m_backEnd)
        return false;
    const bool result = m_backEnd->setBackBuffer(fullscreen, width, height);
    copyState(*m_backEnd);
    return result;
}

void KDeferredRenderer::flipBackBuffer()
{
    // The state the back end leaves is mirrored at discardFrame, once the
    // update pass, which reads the mirror while this frame is presented, is
    // idle.
    if (m_backEnd)
        m_backEnd->flipBackBuffer();
    // exchange reads and clears the counter in one step, so primitives that another thread adds
    // meanwhile count towards the next frame and are not lost.
    m_averagePrimitives.store(runningAverage(m_averagePrimitives.load(), m_framePrimitives.exchange(0)));
    m_averageBatchPrimitives.store(runningAverage(m_averageBatchPrimitives.load(), m_batchPrimitives.exchange(0)));
}

// The pattern of the state calls below: record the call, or, if it is not to be recorded, make it
// on the back end right away. Both paths must carry the same arguments.
void KDeferredRenderer::setClearColor(float r, float g, float b, float a)
{
    const float values[4] = {r, g, b, a};
    if (!record(CODE_CLEAR_COLOR, values, 4, nullptr, 0) && m_backEnd)
        m_backEnd->setClearColor(r, g, b, a);
}

void KDeferredRenderer::beginFrame(bool clear)
{
    if (!record(CODE_BEGIN_FRAME, nullptr, 0, nullptr, 0, clear) && m_backEnd)
        m_backEnd->beginFrame(clear);
}

void KDeferredRenderer::setWorldMatrix(const Opal::Matrix4& matrix)
{
    if (!record(CODE_WORLD_MATRIX, matrix.m, 16, nullptr, 0) && m_backEnd)
        m_backEnd->setWorldMatrix(matrix);
}

void KDeferredRenderer::setClipRect(bool enable, float x1, float y1, float x2, float y2)
{
    const float values[4] = {x1, y1, x2, y2};
    if (!record(CODE_CLIP_RECT, values, 4, nullptr, 0, enable) && m_backEnd)
        m_backEnd->setClipRect(enable, x1, y1, x2, y2);
}

void KDeferredRenderer::begin3D(bool clearDepth, bool depthWrite, int32_t cullMode)
{
    if (!record(CODE_BEGIN_3D, nullptr, 0, &cullMode, 1, clearDepth, depthWrite) && m_backEnd)
        m_backEnd->begin3D(clearDepth, depthWrite, cullMode);
}

void KDeferredRenderer::setMatrix(int32_t kind, const Opal::Matrix4& matrix)
{
    // kind travels in args[0] and the 16 elements in data.f, where matrixOf reads them back.
    if (!record(CODE_MATRIX, matrix.m, 16, &kind, 1) && m_backEnd)
        m_backEnd->setMatrix(kind, matrix);
}

void KDeferredRenderer::end3D()
{
    if (!record(CODE_END_3D, nullptr, 0, nullptr, 0) && m_backEnd)
        m_backEnd->end3D();
}

int32_t KDeferredRenderer::getAvailableVideoMemory()
{
    return m_backEnd ? m_backEnd->getAvailableVideoMemory() : 0;
}

// When recorded, true means only that the save was queued; whether it worked shows up in the
// command's result at replay.
bool KDeferredRenderer::saveBackBuffer(const char* path, int32_t format, int32_t width, int32_t height)
{
    // Asked before record so that the payload is allocated only for a call that is going to be
    // queued.
    if (recordsCalls()) {
        const int32_t args[3] = {format, width, height};
        if (record(CODE_SAVE_BACK_BUFFER, nullptr, 0, args, 3, false, false, new PathPayload(path)))
            return true;
    }
    return m_backEnd ? m_backEnd->saveBackBuffer(path, format, width, height) : false;
}

// Bypasses the command list and saves at once, so it has to be on the device thread; other threads
// get an error in the log and false.
bool KDeferredRenderer::saveReplayedFrame(const char* path, int32_t format, int32_t width, int32_t height)
{
    if (!onDeviceThread()) {
        KLog::print("ERROR: KDeferredRenderer::saveReplayedFrame: called off the main thread; nothing saved");
        return false;
    }
    return m_backEnd ? m_backEnd->saveBackBuffer(path, format, width, height) : false;
}

// Records a draw, or returns false outside recording; unlike the state calls it has no direct path
// to the back end. The primitives are counted before that test, so refused draws count towards the
// average too.
bool KDeferredRenderer::drawGeometry(const KGeometry& geometry)
{
    m_framePrimitives.fetch_add(geometry.getPrimitiveCount(), std::memory_order_relaxed);
    if (!m_recording.load())
        return false;  // outside recording nothing is drawn
    std::lock_guard<std::mutex> guard(m_listLock);
    // The first test avoids the lock in the common refusal; this one decides, as recording may
    // have ended while waiting for the lock.
    if (!m_recording.load())
        return false;
    const int32_t set = m_current.load();
    KRenderCommand command;
    command.execute = executeRenderCommand;
    command.release = releaseRenderCommand;
    command.code = CODE_DRAW;
    command.target = m_backEnd;
    command.owner = this;
    // The geometry goes into the store under the same lock as the command, so the index and the
    // set it records belong together.
    command.args[0] = m_geometry[set].add(geometry);
    command.args[1] = set;
    m_lists[set].append(command);
    return true;
}

void KDeferredRenderer::drawGeometryList(const KGeometry* geometries, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        // Stops at the first geometry after recording ends; the rest are then neither drawn nor
        // counted.
        if (!m_recording.load())
            return;
        drawGeometry(geometries[i]);
    }
}

// Follows drawGeometry: stored by index in the current set, and ignored outside recording. Sharing
// one list with the draws keeps each texture change in its place between them.
void KDeferredRenderer::applyTextureCommand(const KTextureStageCommand& stageCommand)
{
    if (!m_recording.load())
        return;
    std::lock_guard<std::mutex> guard(m_listLock);
    if (!m_recording.load())
        return;
    const int32_t set = m_current.load();
    KRenderCommand command;
    command.execute = executeRenderCommand;
    command.release = releaseRenderCommand;
    command.code = CODE_TEXTURE;
    command.target = m_backEnd;
    command.owner = this;
    command.args[0] = m_textures[set].add(stageCommand);
    command.args[1] = set;
    m_lists[set].append(command);
}

void KDeferredRenderer::markDeviceLost()
{
    if (!record(CODE_DEVICE_LOST, nullptr, 0, nullptr, 0) && m_backEnd)
        m_backEnd->markDeviceLost();
}

void KDeferredRenderer::markDeviceLostAndFlip()
{
    if (!record(CODE_DEVICE_LOST_FLIP, nullptr, 0, nullptr, 0) && m_backEnd)
        m_backEnd->markDeviceLostAndFlip();
}

void KDeferredRenderer::setGlobalShaderConstant(const char* name, float x, float y, float z, float w)
{
    // Hashing here lets the command carry a plain number, so the caller's name need not outlive
    // the call. The cast to int32_t keeps the bits, and replay casts back to the same key.
    const uint32_t key = KShaderUniformDB::hashName(name);
    const float values[4] = {x, y, z, w};
    const int32_t args[1] = {static_cast<int32_t>(key)};
    if (!record(CODE_GLOBAL_CONSTANT, values, 4, args, 1) && m_backEnd)
        m_backEnd->setGlobalShaderConstantKey(key, x, y, z, w);
    // Also called on this renderer itself, at once, whether the call above was recorded or passed
    // on.
    setGlobalShaderConstantKey(key, x, y, z, w);
}

// --- device objects --------------------------------------------------------

KGraphic* KDeferredRenderer::createGraphic()
{
    // No wrapper is made without a device picture, so callers must expect null; programs and
    // static geometry below get a wrapper even then.
    KGraphic* device = m_backEnd ? m_backEnd->createGraphic() : nullptr;
    if (device == nullptr)
        return nullptr;
    auto* wrapper = new KGraphicDeferred(this, device);
    // Entered under the base class pointer, the type in which retireGraphic later receives the
    // wrapper.
    m_retiredGraphics.enter(static_cast<KGraphic*>(wrapper), device);
    return wrapper;
}

KTexture* KDeferredRenderer::createTexture()
{
    // Handed out unwrapped: the caller holds the back end's own texture, and the retirement lists
    // do not know it.
    return m_backEnd ? m_backEnd->createTexture() : nullptr;
}

KShaderProgram* KDeferredRenderer::createShaderProgram()
{
    KShaderProgram* device = m_backEnd ? m_backEnd->createShaderProgram() : nullptr;
    // The wrapper may hold a null device program. Only a real one is entered for later deletion.
    auto* wrapper = new KShaderProgramDeferred(this, device);
    if (device)
        m_retiredPrograms.enter(static_cast<KShaderProgram*>(wrapper), device);
    return wrapper;
}

KStaticGeometry* KDeferredRenderer::createStaticGeometry()
{
    KStaticGeometry* device = m_backEnd ? m_backEnd->createStaticGeometry() : nullptr;
    auto* wrapper = new KStaticGeometryDeferred(this, device);
    if (device)
        m_retiredGeometry.enter(static_cast<KStaticGeometry*>(wrapper), device);
    return wrapper;
}

// Called for a wrapper that is going away. The device picture is left to collectRetired, because
// the wrapper may go on another thread or while recorded commands are still waiting.
void KDeferredRenderer::retireGraphic(const KGraphic* wrapper)
{
    m_retiredGraphics.retire(wrapper);
}

void KDeferredRenderer::retireShaderProgram(const KShaderProgram* wrapper)
{
    m_retiredPrograms.retire(wrapper);
}

void KDeferredRenderer::retireStaticGeometry(const KStaticGeometry* wrapper)
{
    m_retiredGeometry.retire(wrapper);
}

// --- window ----------------------------------------------------------------

void KDeferredRenderer::cleanup()
{
    // Device objects go before the back end's own cleanup, while the device they belong to is
    // still there.
    m_retiredGraphics.deleteAll([this](KGraphic* picture) { forgetPendingUpload(picture); });
    m_retiredPrograms.deleteAll([](KShaderProgram*) {});
    m_retiredGeometry.deleteAll([](KStaticGeometry*) {});
    if (m_backEnd)
        m_backEnd->cleanup();
    KBatch::setRenderSystem(this);
}

bool KDeferredRenderer::createGameWindow()
{
    if (!m_backEnd)
        return false;
    // The thread that creates the window becomes the device thread, even if another one
    // constructed the renderer.
    m_mainThread.store(std::this_thread::get_id());
    // The requested window settings were made on this renderer's fields, so they are handed down
    // before the back end creates the window. A new setting that the back end needs at creation
    // has to be added to this list.
    KRenderSystemFields& target = m_backEnd->fields();
    target.backBufferWidth = m_fields.backBufferWidth;
    target.backBufferHeight = m_fields.backBufferHeight;
    target.pixelScale = m_fields.pixelScale;
    target.fullscreen = m_fields.fullscreen;
    target.requestedColorBits = m_fields.requestedColorBits;
    target.window = m_fields.window;
    target.minTextureSize = m_fields.minTextureSize;
    target.requestFlags = m_fields.requestFlags;
    target.displayFrequency = m_fields.displayFrequency;
    const bool result = m_backEnd->createGameWindow();
    // Reads back what the back end actually ended up with, also after a failure.
    copyState(*m_backEnd);
    // Batches draw through this renderer and not the back end, so that their geometry is recorded
    // like any other.
    KBatch::setRenderSystem(this);
    return result;
}
