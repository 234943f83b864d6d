/*
 * Stands in for a device picture while a frame is being recorded: calls become commands that are
 * replayed on the device picture later, or go straight to it when nothing is recorded. The wrapper
 * computes its own splices and piece sizes at once, so drawing code can work out texture
 * coordinates before any pixel is uploaded. Its piece table borrows the textures of the device
 * picture and does not own them. The record calls fill a KRenderCommand whose code, arguments and
 * payload execute reads back; release disposes of a command without running it.
 */
#include "engine/render/KGraphicDeferred.h"

#include <algorithm>

#include "engine/render/KDeferredRenderer.h"
#include "engine/render/KTexture.h"

namespace {

// Written into command.code when a call is recorded and switched on in execute; a new code needs a
// case there, or its replay returns false.
enum PictureCode : int32_t {
    CODE_MIPMAPS = 0,
    CODE_UPLOAD = 1,
    CODE_RENDER_TARGET = 2,
    CODE_CLEAR_ON_BEGIN = 3,
    CODE_BEGIN_TARGET = 4,
    CODE_END_TARGET = 5,
    CODE_FILTER = 6,
    CODE_WRAP = 7,
    CODE_COVERAGE_ONLY = 8,
    CODE_TEXTURE_SCALE = 9,
};

// What an upload needs beyond the command's fixed fields. The handle keeps the pixel array alive
// until the command is replayed or released, however soon the caller lets go of its own.
struct UploadPayload : KCommandPayload {
    KPixelRef pixels;
    bool spliced = false;
    KSplice splices[K_MAX_SPLICES];
};

// The empty pixel handle the wrapper uploads to itself: it computes the
// placement without moving any pixel.
const KPixelRef& emptyPixels()
{
    static const KPixelRef empty;
    return empty;
}

}  // namespace

// The renderer doubles as the base class's render system, so the inherited drawing code sends its
// geometry to the renderer and not to the device directly.
KGraphicDeferred::KGraphicDeferred(KDeferredRenderer* renderer, KGraphic* device)
    : KGraphic(renderer), m_device(device), m_renderer(renderer)
{}

KGraphicDeferred::~KGraphicDeferred()
{
    // The renderer is told first, while m_device and the piece table are still filled in.
    m_renderer->retireGraphic(this);
    m_device = nullptr;
    // The textures belong to the device picture. Left in the table, they would be deleted by the
    // base destructor and then again by their owner.
    std::fill(std::begin(m_pieces), std::end(m_pieces), nullptr);
}

// Replays one command on the device picture. With skipDrawing the begin and end of a target are
// left out, while uploads and state changes still happen, so that later frames find the picture as
// recorded.
bool KGraphicDeferred::execute(KRenderCommand& command, bool skipDrawing)
{
    auto* device = static_cast<KGraphic*>(command.target);
    // release clears the target, and such a command has nothing to act on; its payload is still
    // let go.
    if (device == nullptr) {
        command.releasePayload();
        return false;
    }
    bool result = true;
    switch (command.code) {
    case CODE_MIPMAPS: device->setMipmaps(command.args[0] != 0); break;
    case CODE_UPLOAD: {
        auto* upload = static_cast<UploadPayload*>(command.payload);
        // The recorded placement is passed along so that the device picture is cut exactly as the
        // wrapper assumed when the draws were recorded. An upload recorded as unsplit also forbids
        // splitting here.
        result = device->makePictureFromArray(upload->pixels, command.args[0], command.args[1], command.flags[0] != 0,
                                              command.flags[1] != 0, upload->spliced,
                                              upload->spliced ? upload->splices : nullptr);
        // The recording call has long returned true, so nobody is left to retry a refused upload;
        // the renderer is given the device picture for that.
        if (!result && device->hasPendingUpload())
            static_cast<KDeferredRenderer*>(command.owner)->keepPendingUpload(device);
        break;
    }
    case CODE_RENDER_TARGET:
        result = device->makeRenderTarget(command.args[0], command.args[1], command.flags[0] != 0,
                                          command.flags[1] != 0, command.args[2] != 0);
        break;
    case CODE_CLEAR_ON_BEGIN: device->setClearOnBegin(); break;
    case CODE_BEGIN_TARGET:
        if (!skipDrawing)
            device->beginRenderToTarget();
        break;
    case CODE_END_TARGET:
        if (!skipDrawing)
            device->endRenderToTarget();
        break;
    case CODE_FILTER: device->setFilter(command.args[0] != 0); break;
    case CODE_WRAP: device->setWrapMode(command.args[0]); break;
    case CODE_COVERAGE_ONLY: device->setCoverageOnly(command.args[0] != 0); break;
    case CODE_TEXTURE_SCALE: device->setTextureScale(command.data.f[0], command.data.f[1]); break;
    default: result = false; break;
    }
    // Reached from every case, the unknown code included, so the payload is let go whatever the
    // result.
    command.releasePayload();
    return result;
}

bool KGraphicDeferred::release(KRenderCommand& command, bool)
{
    command.target = nullptr;
    command.releasePayload();
    return true;
}

// Records a call that carries at most one integer. False means that nothing was recorded, and the
// callers then apply the change to the device picture directly.
bool KGraphicDeferred::recordSimple(int32_t code, int32_t value)
{
    if (!m_device || !m_renderer->recordsCalls())
        return false;
    KRenderCommand command;
    command.execute = execute;
    command.release = release;
    command.code = code;
    command.target = m_device;
    command.owner = m_renderer;
    command.args[0] = value;
    return m_renderer->newCommand(command);
}

void KGraphicDeferred::setFilter(bool smooth)
{
    // The wrapper's own copy changes at once, while the device picture changes when the command is
    // replayed, in order with the draws around it.
    m_filter = smooth;
    if (!recordSimple(CODE_FILTER, smooth) && m_device)
        m_device->setFilter(smooth);
}

void KGraphicDeferred::setWrapMode(int32_t mode)
{
    m_wrapMode = mode;
    if (!recordSimple(CODE_WRAP, mode) && m_device)
        m_device->setWrapMode(mode);
}

void KGraphicDeferred::selectTexture()
{
    // An index beyond the pieces falls back to piece 0 here, where the base class would select no
    // texture.
    if (m_currentTextureIndex >= m_pieceCount || m_currentTextureIndex < 0)
        m_currentTextureIndex = 0;
    // Only the piece is chosen here: its device handle is made and read on
    // the main thread, which binds it when it replays the draw.
    m_currentTexture = m_pieces[m_currentTextureIndex];
}

void KGraphicDeferred::setUploadCallback(KUploadCallback callback, void* userValue)
{
    // Handed to the device picture without being recorded. The wrapper keeps no callback of its
    // own, so its placement pass in makePictureFromArray does not trigger one; the call comes from
    // the real upload.
    if (m_device)
        m_device->setUploadCallback(callback, userValue);
}

void KGraphicDeferred::setMipmaps(bool mipmaps)
{
    m_mipmaps = mipmaps;
    if (!recordSimple(CODE_MIPMAPS, mipmaps) && m_device)
        m_device->setMipmaps(mipmaps);
}

void KGraphicDeferred::setCoverageOnly(bool coverageOnly)
{
    m_coverageOnly = coverageOnly;
    if (!recordSimple(CODE_COVERAGE_ONLY, coverageOnly) && m_device)
        m_device->setCoverageOnly(coverageOnly);
}

bool KGraphicDeferred::makePictureFromArray(const KPixelRef& pixels, int32_t width, int32_t height, bool trueColor,
                                            bool alpha, bool allowSplice, const KSplice* splices)
{
    // Places the pieces (and computes the splices) on the wrapper itself;
    // no pixel moves.
    KGraphic::makePictureFromArray(emptyPixels(), width, height, trueColor, alpha, allowSplice, splices);
    // Taken from the placement just computed, not from allowSplice: a picture that was allowed to
    // split but fits one texture is uploaded as unsplit.
    const bool spliced = m_spliceCount != 0;
    m_trueColor = trueColor;
    m_alpha = alpha;
    m_width = static_cast<float>(width);
    m_height = static_cast<float>(height);
    if (!m_device)
        return false;

    if (m_renderer->recordsCalls()) {
        auto* upload = new UploadPayload;
        upload->pixels = pixels;
        upload->spliced = spliced;
        // Copied because m_splices may be overwritten by another upload before this one is
        // replayed.
        if (spliced)
            std::copy(std::begin(m_splices), std::end(m_splices), upload->splices);
        KRenderCommand command;
        command.execute = execute;
        command.release = release;
        command.code = CODE_UPLOAD;
        command.target = m_device;
        command.owner = m_renderer;
        command.payload = upload;
        command.args[0] = width;
        command.args[1] = height;
        command.flags[0] = trueColor;
        command.flags[1] = alpha;
        if (m_renderer->newCommand(command))
            return true;
        // The renderer did not take the command, so the payload is still owned here; the upload
        // then goes directly to the device picture below.
        delete upload;
    }
    return m_device->makePictureFromArray(pixels, width, height, trueColor, alpha, spliced,
                                          spliced ? m_splices : nullptr);
}

bool KGraphicDeferred::makeRenderTarget(int32_t width, int32_t height, bool trueColor, bool alpha, bool depth)
{
    // Fetched ahead of the replay so that draws recorded from this target already have a texture
    // to refer to. The device picture's getTexture allows for both threads asking at the same
    // time.
    if (m_device)
        m_pieces[0] = m_device->getTexture(0, true);
    // The texture the device will make, which may be larger than asked:
    // what is drawn into the target's (0, 0, width, height) lies in that
    // part of it, and texture coordinates count against the whole.
    m_renderer->getRenderTargetTextureSize(width, height, &m_pieceWidth[0], &m_pieceHeight[0]);
    // The wrapper describes itself as a finished target straight away, with one piece and no
    // splices, since the draws recorded next depend on these values before the device has made
    // anything.
    m_depth = depth;
    m_trueColor = trueColor;
    m_alpha = alpha;
    m_pieceCount = 1;
    m_spliceCount = 0;
    m_clearOnBegin = true;
    m_isRenderTarget = true;
    m_width = static_cast<float>(width);
    m_height = static_cast<float>(height);
    if (!m_device)
        return false;
    if (m_renderer->recordsCalls()) {
        KRenderCommand command;
        command.execute = execute;
        command.release = release;
        command.code = CODE_RENDER_TARGET;
        command.target = m_device;
        command.owner = m_renderer;
        command.args[0] = width;
        command.args[1] = height;
        command.args[2] = depth;
        command.flags[0] = trueColor;
        command.flags[1] = alpha;
        if (m_renderer->newCommand(command))
            return true;
    }
    return m_device->makeRenderTarget(width, height, trueColor, alpha, depth);
}

void KGraphicDeferred::setClearOnBegin()
{
    if (!recordSimple(CODE_CLEAR_ON_BEGIN, 0) && m_device)
        m_device->setClearOnBegin();
}

void KGraphicDeferred::beginRenderToTarget()
{
    if (!recordSimple(CODE_BEGIN_TARGET, 0) && m_device)
        m_device->beginRenderToTarget();
}

void KGraphicDeferred::endRenderToTarget()
{
    if (!recordSimple(CODE_END_TARGET, 0) && m_device)
        m_device->endRenderToTarget();
}

void KGraphicDeferred::setScale(float scale)
{
    // Both pictures need the same scale, because each divides its texture sizes by it. This change
    // is not recorded and takes effect on both at once.
    KGraphic::setScale(scale);
    if (m_device)
        m_device->setScale(scale);
}

void KGraphicDeferred::setTextureScale(float u, float v)
{
    // Records its own command because recordSimple has room for one integer and this call carries
    // two floats.
    if (m_device && m_renderer->recordsCalls()) {
        KRenderCommand command;
        command.execute = execute;
        command.release = release;
        command.code = CODE_TEXTURE_SCALE;
        command.target = m_device;
        command.owner = m_renderer;
        command.data.f[0] = u;
        command.data.f[1] = v;
        if (m_renderer->newCommand(command))
            return;
    }
    if (m_device)
        m_device->setTextureScale(u, v);
}

void KGraphicDeferred::freeTexture(int32_t index)
{
    // Forgets the texture without deleting it, as it belongs to the device picture. The recorded
    // size goes too, so a later size query does not answer for a piece that is gone.
    if (index >= 0 && index < K_MAX_PICTURE_TEXTURES) {
        m_pieces[index] = nullptr;
        m_pieceWidth[index] = m_pieceHeight[index] = 0;
    }
}

void KGraphicDeferred::updateTexture(int32_t index, int32_t width, int32_t height, const uint32_t*)
{
    // Runs during the placement pass, when the device texture may exist but has not been filled.
    // The size is therefore noted here, and the width and height queries use it in place of the
    // texture's own.
    if (m_device && index >= 0 && index < K_MAX_PICTURE_TEXTURES) {
        m_pieces[index] = m_device->getTexture(index, true);
        m_pieceWidth[index] = width;
        m_pieceHeight[index] = height;
    }
}

float KGraphicDeferred::getTextureWidth(int32_t index)
{
    // A piece recorded as 512 wide at scale 2 reports 256. Without a recorded size the base class
    // asks the texture itself, or answers 1 when there is none.
    if (index >= 0 && index < K_MAX_PICTURE_TEXTURES && m_pieces[index] && m_pieceWidth[index] > 0)
        return static_cast<float>(m_pieceWidth[index]) / m_scale;
    return KGraphic::getTextureWidth(index);
}

float KGraphicDeferred::getTextureHeight(int32_t index)
{
    if (index >= 0 && index < K_MAX_PICTURE_TEXTURES && m_pieces[index] && m_pieceHeight[index] > 0)
        return static_cast<float>(m_pieceHeight[index]) / m_scale;
    return KGraphic::getTextureHeight(index);
}

KRenderSystem* KGraphicDeferred::getRenderSystem()
{
    return m_renderer;
}
