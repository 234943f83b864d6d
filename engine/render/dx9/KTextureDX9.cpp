/*
 * Creates, fills and rebuilds device textures. Pixel uploads and render targets both go through
 * createDeviceTexture, which picks a format, pool and usage; an upload then locks the top level
 * and converts the pixels, while a target also gets a surface and, on request, a depth buffer. The
 * requested size and flags of a target are kept, so that recreate can repeat the creation after a
 * reset. The clear request, the lost-content flag and the reset counter carry a target's state
 * across frames.
 */
#include "engine/render/dx9/KTextureDX9.h"

#include <algorithm>
#include <cstring>

#include "engine/render/KGraphic.h"
#include "engine/render/dx9/KRenderSystemDX9.h"
#include "engine/system/KLog.h"

using namespace d3d9;

KTextureDX9::KTextureDX9(KRenderSystemDX9* renderSystem) : m_renderSystem(renderSystem) {}

KTextureDX9::~KTextureDX9()
{
    KTextureDX9::destroy();
    // Leaves the render system's list, which would otherwise keep a pointer to a destroyed object.
    if (m_listed)
        m_renderSystem->removeRenderTarget(this);
}

void KTextureDX9::getHandle(int32_t* handle)
{
    // The handle stands for the device texture; only its identity matters.
    *handle = static_cast<int32_t>(reinterpret_cast<intptr_t>(m_texture));
}

// Reading the request also clears it, so one createRenderTarget yields true once and then false
// until the target is created again.
bool KTextureDX9::takeClearRequest()
{
    const bool clear = m_clearRequested;
    m_clearRequested = false;
    return clear;
}

void KTextureDX9::beginRenderToTarget()
{
    if (m_renderTarget)
        m_renderSystem->beginRenderToTarget(this);
}

void KTextureDX9::endRenderToTarget()
{
    if (m_renderTarget)
        m_renderSystem->endRenderToTarget();
    // Decides how many finished passes it takes until the content no longer counts as lost. With
    // the counter at 0, the first pass clears the flag. After recreate it is 1, so the passes take
    // it to -1, then to 0, and the third clears the flag.
    if (m_contentLost) {
        if (m_resetCounter == 0)
            m_contentLost = false;
        else if (m_resetCounter > 0)
            m_resetCounter -= 2;
        else
            m_resetCounter = 0;
    }
}

void KTextureDX9::targetSize(int32_t width, int32_t height, bool anySize, int32_t* outWidth, int32_t* outHeight)
{
    // Raises zero and negative sizes to 1 before the unsigned conversion. For 100 x 300, anySize
    // gives 128 x 512; without it both sides come from 300, giving 512 x 512.
    auto round = [](int32_t n) {
        return static_cast<int32_t>(std::max<uint32_t>(nextPowerOfTwo(static_cast<uint32_t>(std::max(n, 1))), 64));
    };
    if (anySize) {
        *outWidth = round(width);
        *outHeight = round(height);
    } else {
        *outWidth = *outHeight = round(std::max(width, height));
    }
}

// Picks the first format the device supports for this use. The last choice in each branch is
// returned without a test, so an unsupported one shows up only when createTexture fails.
Format KTextureDX9::chooseFormat(bool trueColor, bool alpha, bool renderTarget) const
{
    auto supported = [&](Format f) {
        return renderTarget ? m_renderSystem->isRenderTargetFormatSupported(f)
                            : m_renderSystem->isTextureFormatSupported(f);
    };
    if (trueColor && alpha)
        return supported(FORMAT_A8R8G8B8) ? FORMAT_A8R8G8B8 : FORMAT_A4R4G4B4;
    if (trueColor) {
        // Three-byte R8G8B8 rows are never used: uploads write four-byte
        // pixels, so X8R8G8B8 comes first.
        for (Format f : {FORMAT_X8R8G8B8, FORMAT_R5G6B5})
            if (supported(f))
                return f;
        return FORMAT_X1R5G5B5;
    }
    if (alpha)
        return FORMAT_A4R4G4B4;
    return supported(FORMAT_R5G6B5) ? FORMAT_R5G6B5 : FORMAT_X1R5G5B5;
}

bool KTextureDX9::createDeviceTexture(int32_t width, int32_t height, bool trueColor, bool alpha, bool renderTarget,
                                      bool mipmaps)
{
    Device* device = m_renderSystem->device();
    if (device == nullptr)
        return false;
    m_trueColor = trueColor;
    m_alpha = alpha;
    const Format format = chooseFormat(trueColor, alpha, renderTarget);
    // A mipmapped texture asks for 0 levels, which means the full chain, and the driver generates
    // the lower ones; uploads therefore write level 0 only. Render targets ignore the mipmap
    // request and have a single level.
    const uint32_t usage = renderTarget ? USAGE_RENDER_TARGET : (mipmaps ? USAGE_AUTOGEN_MIPMAP : 0u);
    const Pool pool = renderTarget ? POOL_DEFAULT : POOL_MANAGED;
    const uint32_t levels = (mipmaps && !renderTarget) ? 0u : 1u;
    // A plain texture of the same size and format is kept, so repeated uploads of equal size do
    // not allocate again. It keeps its old pixels, since the zero fill below is skipped too.
    if (!renderTarget && !mipmaps && m_texture != nullptr && m_format == format &&
        static_cast<int32_t>(m_width) == width && static_cast<int32_t>(m_height) == height) {
        return true;
    }
    releaseObject(m_texture);
    m_handle = 0;
    Result r = device->createTexture(static_cast<uint32_t>(width), static_cast<uint32_t>(height), levels, usage, format,
                                     pool, &m_texture);
    if (failed(r)) {
        m_texture = nullptr;
        // With no texture, the format must not match a real one in the reuse test above.
        m_format = -1;
        if (!renderTarget)
            return false;
        if (static_cast<uint32_t>(r) == RESULT_OUT_OF_VIDEO_MEMORY) {
            KLog::print("D3D9: out of VRAM for render target, size %dx%d, pixel format %d, flushing", width, height,
                        format);
            // Render targets need video memory in the default pool, so managed textures are
            // evicted to make room. Their system memory copies let Direct3D load them again when
            // used. The creation is retried once; other errors are not retried.
            device->evictManagedResources();
            r = device->createTexture(static_cast<uint32_t>(width), static_cast<uint32_t>(height), levels, usage,
                                      format, pool, &m_texture);
            if (failed(r)) {
                m_texture = nullptr;
                KLog::print(
                    "D3D9: CreateSurface (render target) returned 0x%X after flushing managed textures, "
                    "size %dx%d, pixel format %d, ERROR",
                    static_cast<uint32_t>(r), width, height, format);
                return false;
            }
        } else {
            KLog::print("D3D9: CreateSurface returned 0x%08X for a render target, size %dx%d, pixel format %d, ERROR",
                        static_cast<uint32_t>(r), width, height, format);
            return false;
        }
    }
    // New texture memory has undefined content, so level 0 starts as zeros. The fill goes by
    // pitch, which can exceed the width in bytes. A failed lock only skips the fill.
    if (!renderTarget) {
        LockedRect locked;
        if (succeeded(m_texture->lockRect(0, &locked, LOCK_DISCARD))) {
            std::memset(locked.bits, 0, static_cast<size_t>(locked.pitch) * static_cast<size_t>(height));
            m_texture->unlockRect(0);
        }
    }
    m_format = format;
    m_width = static_cast<float>(width);
    m_height = static_cast<float>(height);
    return true;
}

// Rebuilds from scratch on each call: the old objects are destroyed first, and the size actually
// used comes from the render system, so it can differ from the requested one.
bool KTextureDX9::createRenderTarget(int32_t width, int32_t height, bool trueColor, bool alpha, bool depth)
{
    // Listing comes before the steps that can fail, and happens once, because recreate calls this
    // method again for a target already in the list.
    if (!m_listed) {
        m_renderSystem->addRenderTarget(this);
        m_listed = true;
    }
    m_requestedWidth = width;
    m_requestedHeight = height;
    destroy();
    // Set before the device is asked, so after a failure recreate still knows that this is a
    // render target and with which options to try again.
    m_trueColor = trueColor;
    m_alpha = alpha;
    m_depth = depth;
    m_renderTarget = true;

    int32_t w = 0, h = 0;
    m_renderSystem->getRenderTargetTextureSize(width, height, &w, &h);
    if (!createDeviceTexture(w, h, trueColor, alpha, true, false))
        return false;

    m_texture->getSurfaceLevel(0, &m_surface);
    if (depth) {
        Device* device = m_renderSystem->device();
        Result r = result(RESULT_INVALID_CALL);
        // The first format the device accepts wins, starting with the 16-bit ones. If none works,
        // the log shows the result of the last attempt.
        for (Format f : {FORMAT_D16, FORMAT_D15S1, FORMAT_D24X8, FORMAT_D32, FORMAT_D24S8, FORMAT_D24X4S4}) {
            r = device->createDepthStencilSurface(static_cast<uint32_t>(w), static_cast<uint32_t>(h), f,
                                                  MULTISAMPLE_NONE, true, &m_depthSurface);
            if (succeeded(r))
                break;
            m_depthSurface = nullptr;
        }
        if (m_depthSurface == nullptr) {
            KLog::print(
                "D3D9: CreateDepthStencilSurface returned 0x%X while creating render target depth buffer, "
                "ERROR",
                static_cast<uint32_t>(r));
            // A target asked for with depth is not left without it: the colour texture goes as
            // well.
            destroy();
            return false;
        }
    }
    m_clearRequested = true;
    m_contentLost = true;
    m_width = static_cast<float>(w);
    m_height = static_cast<float>(h);
    return true;
}

bool KTextureDX9::copyPixelsToTexture(const uint32_t* pixels, int32_t width, int32_t height, bool trueColor, bool alpha,
                                      bool mipmaps)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return false;
    if (!createDeviceTexture(width, height, trueColor, alpha, false, mipmaps))
        return false;
    m_trueColor = trueColor;
    m_alpha = alpha;
    m_mipmaps = mipmaps;
    m_renderTarget = false;

    // The conversion follows the format of the texture itself, not the flags passed in, since
    // chooseFormat may have fallen back to a smaller one.
    SurfaceDesc desc;
    Result r = m_texture->getLevelDesc(0, &desc);
    if (failed(r)) {
        KLog::print("D3D9: GetLevelDesc returned 0x%X for copyPixelsToTexture, ERROR", static_cast<uint32_t>(r));
        return false;
    }
    LockedRect locked;
    r = m_texture->lockRect(0, &locked, LOCK_DISCARD);
    if (failed(r)) {
        KLog::print("D3D9: LockRect returned 0x%X for copyPixelsToTexture, ERROR", static_cast<uint32_t>(r));
        return false;
    }
    int32_t code = -1;
    switch (desc.format) {
    case FORMAT_X8R8G8B8: code = K_COPY_BGRA; break;
    case FORMAT_A8R8G8B8: code = K_COPY_BGRA_BLEED; break;
    case FORMAT_R5G6B5: code = K_COPY_RGB565; break;
    case FORMAT_A1R5G5B5: code = K_COPY_ARGB1555_BLEED; break;
    case FORMAT_A4R4G4B4: code = K_COPY_ARGB4444_BLEED; break;
    case FORMAT_X1R5G5B5:
        KLog::print("D3D9: unsupported texture format %d for copyPixelsToTexture, ERROR", desc.format);
        code = K_COPY_XRGB1555;
        break;
    default:
        // No conversion writes these rows (three-byte R8G8B8 among them).
        KLog::print("D3D9: unsupported texture format %d for copyPixelsToTexture, ERROR", desc.format);
        break;
    }
    const int32_t copyWidth = std::min(width, static_cast<int32_t>(desc.width));
    const int32_t copyHeight = std::min(height, static_cast<int32_t>(desc.height));
    if (code > 0)
        copyImage(pixels, width, height, locked.bits, locked.pitch, code, 0, 0, copyWidth, copyHeight, 0, 0);
    // Unlocks before the failure return too, so a format without a conversion does not leave the
    // texture locked.
    m_texture->unlockRect(0);
    if (code < 0)
        return false;
    m_format = desc.format;
    return true;
}

void KTextureDX9::destroy()
{
    // The render system is told while m_texture is still set, before the release below.
    if (m_texture != nullptr && m_renderSystem->device() != nullptr)
        m_renderSystem->forgetTexture(this);
    releaseObject(m_depthSurface);
    releaseObject(m_surface);
    releaseObject(m_texture);
    m_handle = 0;
    m_format = -1;
    // The target flag and the requested size survive, which is what recreate relies on.
    if (m_renderTarget)
        m_contentLost = true;
}

void KTextureDX9::recreate()
{
    // A nonzero counter makes endRenderToTarget wait for more passes before the content counts as
    // restored.
    m_resetCounter = 1;
    if (m_renderTarget) {
        // A target that does not come back has logged why; it stays without
        // a texture and its content counts as lost.
        static_cast<void>(createRenderTarget(m_requestedWidth, m_requestedHeight, m_trueColor, m_alpha, m_depth));
        m_resetCounter = 1;
    }
    // Done for plain textures as well, which otherwise need no rebuilding.
    m_renderSystem->unbindStage0();
}
