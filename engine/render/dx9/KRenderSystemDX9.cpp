/*
 * Runs a Direct3D 9 device from creation to release: it chooses formats, creates the device,
 * presents frames, brings the device back after a loss or mode change, and reads back the screen.
 * createGameWindow() must succeed first and ties the object to its thread; after that drawing
 * happens in a scene which flipBackBuffer() closes, presents and opens again. Each device reset is
 * framed by releaseDeviceObjects() and restoreDeviceObjects(), and both use the same g_present
 * record the device was created with. cleanup() undoes any stage of creation, so a failure at any
 * point can call it.
 */
#include "engine/render/dx9/KRenderSystemDX9.h"

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <thread>

#include "engine/image/KImageBuffer.h"
#include "engine/render/KGraphic.h"
#include "engine/render/KVertexCache.h"
#include "engine/render/dx9/KBufferObjectDX9.h"
#include "engine/render/dx9/KShaderProgramD3D9.h"
#include "engine/render/dx9/KStaticGeometryDX9.h"
#include "engine/render/dx9/KTextureDX9.h"
#include "engine/system/KLog.h"
#include "engine/system/VeltraAssert.h"
#include "platform/d3d9/D3D9Runtime.h"

using namespace d3d9;

namespace {

// One Direct3D 9 render system at a time: these records are process-wide.
PresentParameters g_present;
// The desktop's format as found by createGameWindow(). setBackBuffer() returns to it for windowed
// mode, after a full-screen mode may have put another format into g_present.
Format g_desktopFormat = FORMAT_UNKNOWN;

constexpr uint32_t kSdkVersion = 32;

void sleepMilliseconds(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

// The longest setBackBuffer() waits in total: its wait for the device and its reset attempts share
// one deadline.
int32_t KRenderSystemDX9::resetWaitMilliseconds = 5000;

// The order matters: entry i here belongs to name i below and to m_formatSupport[i] for textures,
// with m_formatSupport[i + kFormatCount] for render targets.
const Format KRenderSystemDX9::kProbedFormats[kFormatCount] = {
    FORMAT_X1R5G5B5, FORMAT_R5G6B5, FORMAT_A1R5G5B5, FORMAT_A4R4G4B4, FORMAT_R8G8B8, FORMAT_X8R8G8B8, FORMAT_A8R8G8B8};
const char* const KRenderSystemDX9::kProbedFormatNames[kFormatCount] = {"X1R5G5B5", "R5G6B5",   "A1R5G5B5", "A4R4G4B4",
                                                                        "R8G8B8",   "X8R8G8B8", "A8R8G8B8"};

KRenderSystemDX9::KRenderSystemDX9(Runtime* runtime) : m_runtime(runtime ? runtime : defaultRuntime()) {}

KRenderSystemDX9::~KRenderSystemDX9()
{
    KRenderSystemDX9::cleanup();
}

const PresentParameters& KRenderSystemDX9::presentParameters() const
{
    return g_present;
}

// Answers from the table filled by createGameWindow(), without asking the device. A format outside
// the probed list counts as unsupported.
bool KRenderSystemDX9::formatSupport(Format format, bool renderTarget) const
{
    for (int i = 0; i < kFormatCount; ++i)
        if (kProbedFormats[i] == format)
            return m_formatSupport[i + (renderTarget ? kFormatCount : 0)];
    return false;
}

int32_t KRenderSystemDX9::colorBitsOf(Format format) const
{
    return (format == FORMAT_R8G8B8 || format == FORMAT_X8R8G8B8) ? 32 : 16;
}

// Logs, then releases whatever creation has made so far. It returns false so that
// createGameWindow() can fail in one return statement.
bool KRenderSystemDX9::failCreation(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    KLog::printV(format, args);
    va_end(args);
    cleanup();
    return false;
}

// Only g_present.backBufferFormat is set. The last choice, X1R5G5B5, is taken without a check, so
// the result is true in every case and an unusable format shows up only when the device is created
// or reset.
bool KRenderSystemDX9::chooseDisplayFormat()
{
    // The same format is passed as display format and as surface format, so a match needs no
    // conversion between back buffer and screen.
    auto accepted = [&](Format f) {
        return succeeded(m_d3d->checkDeviceFormat(0, DEVICE_HAL, f, USAGE_RENDER_TARGET, RESOURCE_SURFACE, f));
    };
    if (m_fields.requestedColorBits == 16) {
        g_present.backBufferFormat = accepted(FORMAT_R5G6B5) ? FORMAT_R5G6B5 : FORMAT_X1R5G5B5;
        return true;
    }
    for (Format f : {FORMAT_X8R8G8B8, FORMAT_R8G8B8, FORMAT_R5G6B5}) {
        if (accepted(f)) {
            g_present.backBufferFormat = f;
            return true;
        }
    }
    g_present.backBufferFormat = FORMAT_X1R5G5B5;
    return true;
}

bool KRenderSystemDX9::chooseDepthFormat()
{
    // A format chosen earlier is kept.
    if (g_present.enableAutoDepthStencil)
        return true;
    // The first format to pass both checks wins. The first check asks whether the format exists as
    // a depth surface in this display mode, the second whether it can be used together with the
    // back buffer's colour format.
    for (Format f : {FORMAT_D15S1, FORMAT_D24X8, FORMAT_D32, FORMAT_D24S8, FORMAT_D24X4S4}) {
        if (succeeded(m_d3d->checkDeviceFormat(0, DEVICE_HAL, g_present.backBufferFormat, USAGE_DEPTH_STENCIL,
                                               RESOURCE_SURFACE, f)) &&
            succeeded(m_d3d->checkDepthStencilMatch(0, DEVICE_HAL, g_present.backBufferFormat,
                                                    g_present.backBufferFormat, f))) {
            g_present.enableAutoDepthStencil = true;
            g_present.autoDepthStencilFormat = f;
            return true;
        }
    }
    return false;
}

// Creates the device in steps that build on each other: runtime, interface, presentation record,
// device, capabilities, built-in programs, first frame, vertex cache. Each fatal step leaves
// through failCreation(), which takes everything down again.
bool KRenderSystemDX9::createGameWindow()
{
    // Claimed before anything else, because beginFrame(), called further down, asserts that it
    // runs on this thread.
    claimDeviceThread();
    const uint64_t videoBytes = m_runtime->queryVideoMemory();
    // Kept in kilobytes, so the 64-bit byte count fits the 32-bit field: 536870912 bytes become
    // 524288.
    m_fields.videoMemory = static_cast<int32_t>(videoBytes / 1024);
    m_depthWanted = (m_fields.requestFlags & K_REQUEST_DEPTH) != 0;
    // The full-screen size is the desktop's; the window already matches it.
    KLog::print("D3D9: creating %dx%d game window (%s mode)", m_fields.backBufferWidth, m_fields.backBufferHeight,
                m_fields.fullscreen ? "fullscreen" : "windowed");

    if (!m_runtime->open())
        return failCreation("D3D9: couldn't open d3d9.dll, ERROR");
    // Set only after open() succeeded, so that cleanup() closes the runtime only if it was opened.
    m_runtimeOpen = true;
    if (!m_runtime->findCreate())
        return failCreation("D3D9: couldn't map Direct3DCreate9, ERROR");
    m_d3d = m_runtime->create(kSdkVersion);
    if (m_d3d == nullptr)
        return failCreation("D3D9: failed to initialize Direct3D9 interface, ERROR");

    DisplayMode desktop;
    m_d3d->getAdapterDisplayMode(0, &desktop);
    g_desktopFormat = desktop.format;
    g_present = PresentParameters{};
    g_present.backBufferWidth =
        static_cast<uint32_t>(m_fields.fullscreen ? static_cast<int32_t>(desktop.width) : m_fields.backBufferWidth);
    g_present.backBufferHeight =
        static_cast<uint32_t>(m_fields.fullscreen ? static_cast<int32_t>(desktop.height) : m_fields.backBufferHeight);
    g_present.backBufferFormat = desktop.format;
    g_present.backBufferCount = 2;
    // Direct3D 9 allows a multisampled back buffer only with the discard swap effect, and the loop
    // below may choose one.
    g_present.swapEffect = SWAP_DISCARD;
    g_present.deviceWindow = m_fields.window;
    g_present.windowed = !m_fields.fullscreen;
    g_present.presentationInterval = PRESENT_INTERVAL_ONE;
    m_fields.rendererName.clear();

    AdapterIdentifier id;
    const bool identified = succeeded(m_d3d->getAdapterIdentifier(0, &id));
    if (identified) {
        KLog::print("D3D9: display adapter is '%s': vendor 0x%04X, device 0x%04X, subsystem 0x%08X", id.description,
                    id.vendorId, id.deviceId, id.subSystemId);
        m_fields.rendererName = id.description;
        KLog::print("D3D9: display driver is '%s'", id.driver);
    }
    // A window keeps the desktop's format set above; only full screen may choose its own. This has
    // to come before the depth and multisample checks, which test against the chosen back buffer
    // format.
    if (m_fields.fullscreen)
        chooseDisplayFormat();
    if (m_depthWanted && !chooseDepthFormat())
        return failCreation("D3D9: couldn't find suitable depth buffer format for backbuffer format 0x%X, ERROR",
                            static_cast<uint32_t>(g_present.backBufferFormat));
    // Goes down from type 4 and stops at the first one that both the colour and the depth format
    // accept; 0 means no multisampling. The device reports a number of quality levels, while the
    // record wants an index, hence one less: 3 levels give quality 2.
    for (int32_t n = 4; n >= 0; --n) {
        uint32_t quality = 0, depthQuality = 0;
        const bool colorOk = succeeded(m_d3d->checkDeviceMultiSampleType(0, DEVICE_HAL, g_present.backBufferFormat,
                                                                         g_present.windowed, n, &quality));
        const bool depthOk = !g_present.enableAutoDepthStencil || succeeded(m_d3d->checkDeviceMultiSampleType(
                                                                      0, DEVICE_HAL, g_present.autoDepthStencilFormat,
                                                                      g_present.windowed, n, &depthQuality));
        if (colorOk && depthOk) {
            g_present.multiSampleType = n;
            g_present.multiSampleQuality = quality > 0 ? quality - 1 : 0;
            break;
        }
    }

    Caps caps;
    Result r = m_d3d->getDeviceCaps(0, DEVICE_HAL, &caps);
    if (failed(r))
        return failCreation("D3D9: GetDeviceCaps returned 0x%X, ERROR", static_cast<uint32_t>(r));
    // Without this flag Direct3D 9 may switch the calling thread's floating-point unit to single
    // precision, which would affect calculations elsewhere in the program.
    uint32_t behaviour = CREATE_FPU_PRESERVE;
    // Hardware processing needs reported capabilities, and one adapter, recognised by its exact
    // description, gets software processing regardless. If the adapter could not be identified,
    // the description is not consulted.
    const bool hardware =
        caps.vertexProcessingCaps != 0 && !(identified && KString(id.description) == "Mobile Intel(R) 965");
    behaviour |= hardware ? CREATE_HARDWARE_VERTEX_PROCESSING : CREATE_SOFTWARE_VERTEX_PROCESSING;
    r = m_d3d->createDevice(0, DEVICE_HAL, m_fields.window, behaviour, &g_present, &m_device);
    if (failed(r)) {
        // Makes sure that cleanup() takes its path without a device.
        m_device = nullptr;
        return failCreation("D3D9: CreateDevice returned 0x%08X, ERROR", static_cast<uint32_t>(r));
    }
    KLog::print("D3D9: device created successfully");

    m_fields.colorBits = colorBitsOf(g_present.backBufferFormat);
    if (m_fields.fullscreen)
        KLog::print("D3D9: switched to fullscreen mode, %dx%dx%d", g_present.backBufferWidth,
                    g_present.backBufferHeight, m_fields.colorBits);
    if (g_present.enableAutoDepthStencil)
        KLog::print("D3D9: created %d bits depth buffer", g_present.autoDepthStencilFormat == FORMAT_D15S1 ? 15
                                                          : g_present.autoDepthStencilFormat == FORMAT_D32 ? 32
                                                                                                           : 24);
    KLog::print(hardware ? "D3D9: display adapter uses hardware vertex processing"
                         : "D3D9: display adapter uses software vertex processing");

    // Asked again, this time of the device itself, since its answers can depend on the vertex
    // processing mode it was created with.
    r = m_device->getDeviceCaps(&caps);
    if (failed(r))
        return failCreation("D3D9: GetDeviceCaps returned 0x%X, ERROR", static_cast<uint32_t>(r));
    const bool squareOnly = (caps.textureCaps & TEXTURECAPS_SQUARE_ONLY) != 0;
    // 30 and 31 differ only in the lowest bit, which is left out for devices that take square
    // textures only.
    m_fields.capabilities = squareOnly ? 30u : 31u;
    m_maxTextureWidth = static_cast<int32_t>(caps.maxTextureWidth);
    m_maxTextureHeight = static_cast<int32_t>(caps.maxTextureHeight);
    KLog::print("D3D9: non-square textures are %s", squareOnly ? "NOT supported" : "supported");
    KLog::print("D3D9: display adapter supports %dx%d textures", m_maxTextureWidth, m_maxTextureHeight);
    // The major version is in bits 8 to 15 and the minor one in bits 0 to 7, so a version ending
    // in 0x0300 reads as 3.0.
    const int vsMajor = static_cast<int>((caps.vertexShaderVersion >> 8) & 0xFF);
    const int psMajor = static_cast<int>((caps.pixelShaderVersion >> 8) & 0xFF);
    KLog::print("D3D9: vertex shader model: %i.%i", vsMajor, static_cast<int>(caps.vertexShaderVersion & 0xFF));
    KLog::print("D3D9: pixel shader model: %i.%i", psMajor, static_cast<int>(caps.pixelShaderVersion & 0xFF));
    // Both stages have to manage a shader model, so the lower one counts: vertex 3 with pixel 2
    // gives 2.
    m_shaderModel = std::min(vsMajor, psMajor);
    m_fields.maxTextureSize = std::max(m_maxTextureWidth, m_maxTextureHeight);
    // A reported maximum of 0 is not treated as a failure.
    if (m_fields.maxTextureSize > 0 && m_fields.maxTextureSize < m_fields.minTextureSize)
        return failCreation("D3D9: minimum requirement of %dx%d textures not met, ERROR", m_fields.minTextureSize,
                            m_fields.minTextureSize);

    m_renderWidth = m_targetTextureWidth = m_fields.backBufferWidth;
    m_renderHeight = m_targetTextureHeight = m_fields.backBufferHeight;
    for (int i = 0; i < kFormatCount; ++i) {
        m_formatSupport[i] = succeeded(m_d3d->checkDeviceFormat(0, DEVICE_HAL, g_present.backBufferFormat, 0,
                                                                RESOURCE_TEXTURE, kProbedFormats[i]));
        KLog::print("D3D9: %s textures are %s", kProbedFormatNames[i],
                    m_formatSupport[i] ? "supported" : "NOT supported");
        m_formatSupport[i + kFormatCount] = succeeded(m_d3d->checkDeviceFormat(
            0, DEVICE_HAL, g_present.backBufferFormat, USAGE_RENDER_TARGET, RESOURCE_TEXTURE, kProbedFormats[i]));
        KLog::print("D3D9: %s render targets are %s", kProbedFormatNames[i],
                    m_formatSupport[i + kFormatCount] ? "supported" : "NOT supported");
    }

    // A built-in program that fails to load does not stop creation; its slot just stays empty. The
    // white texture, a single opaque pixel, is made only when the textured program is there.
    if (auto textured = std::make_unique<KShaderProgramD3D9>(this); textured->loadBuiltInShader(0)) {
        m_builtIn[0] = std::move(textured);
        auto white = std::make_unique<KTextureDX9>(this);
        const uint32_t pixel = 0xFFFFFFFFu;
        if (white->copyPixelsToTexture(&pixel, 1, 1, false, true, false)) {
            white->setFilter(false);
            m_whiteTexture = std::move(white);
        }
    }
    if (auto color = std::make_unique<KShaderProgramD3D9>(this); color->loadBuiltInShader(1))
        m_builtIn[1] = std::move(color);
    // Rounded up to whole megabytes: 1048577 bytes are reported as 2 MB.
    KLog::print("D3D9: %u bytes (%u MB) of VRAM available", static_cast<uint32_t>(videoBytes),
                static_cast<uint32_t>((videoBytes + 1048575) / 1048576));

    // Moving and showing the window belong to the window layer on this
    // platform.
    setDefaultRenderStates();
    m_renderingToTarget = false;
    // Clears and presents twice, so that black is shown before the first real frame. Each pass is
    // a complete scene of its own, since none may be open while presenting.
    for (int pass = 0; pass < 2; ++pass) {
        m_device->beginScene();
        m_device->clear(CLEAR_TARGET, 0, 1.0f, 0);
        m_device->endScene();
        m_device->present();
    }
    Viewport viewport{0, 0, g_present.backBufferWidth, g_present.backBufferHeight, 0.0f, 1.0f};
    r = m_device->setViewport(viewport);
    if (failed(r))
        return failCreation("D3D9: SetViewport returned 0x%X, ERROR", static_cast<uint32_t>(r));
    beginFrame(false);

    if (m_fields.requestFlags & K_REQUEST_RENDER_TARGET_TEST) {
        // The probe graphic is destroyed at the end of this block, before the target records are
        // cleared and the regular scene begins.
        const std::unique_ptr<KGraphic> probe(createGraphic());
        const bool made = probe->makeRenderTarget(256, 256, true, true, false);
        KLog::print("D3D9: render targets are %s", made ? "supported" : "NOT supported");
        if (!made)
            return failCreation("D3D9: minimum requirement of render targets support not met, ERROR");
    }

    m_deviceLost = false;
    m_inScene = succeeded(m_device->beginScene());
    for (KTextureDX9*& t : m_targets)
        t = nullptr;
    resetStateCache();
    if (!getSurfaces())
        return failCreation("D3D9: device surfaces unavailable, ERROR");
    // Comes last because init() creates the device buffers and maps the first pool at once, which
    // needs a working device.
    newVertexCacheAllocator();
    return true;
}

// Hands a new allocator to the cache, which owns it from then on. When a device is restored,
// releaseDeviceObjects() must already have shut the cache down, or the old buffers would be lost.
void KRenderSystemDX9::newVertexCacheAllocator()
{
    KVertexCache::init(new KBufferObjectAllocatorDX9(this));
}

// The fixed state for flat drawing: no depth test, lighting or culling, and only texture stage 0
// active. A reset puts the device's states back to their defaults, so restoreDeviceObjects() calls
// this again.
void KRenderSystemDX9::setDefaultRenderStates()
{
    Device* d = m_device;
    d->setRenderState(RS_ALPHABLENDENABLE, 0);
    d->setRenderState(RS_SEPARATEALPHABLENDENABLE, 0);
    d->setRenderState(RS_BLENDOPALPHA, BLENDOP_ADD);
    d->setRenderState(RS_DITHERENABLE, 0);
    d->setRenderState(RS_SPECULARENABLE, 0);
    d->setRenderState(RS_LIGHTING, 0);
    d->setRenderState(RS_COLORVERTEX, 1);
    d->setRenderState(RS_ZENABLE, 0);
    d->setRenderState(RS_ZWRITEENABLE, 0);
    d->setRenderState(RS_CULLMODE, CULL_NONE);
    d->setTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    d->setTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
    d->setTextureStageState(0, TSS_ALPHAARG2, TA_CURRENT);
    d->setTextureStageState(0, TSS_TEXCOORDINDEX, 0);
    d->setTextureStageState(1, TSS_COLOROP, TOP_DISABLE);
    d->setTextureStageState(1, TSS_ALPHAOP, TOP_DISABLE);
    d->setTextureStageState(1, TSS_TEXCOORDINDEX, 1);
    d->setPixelShader(nullptr);
}

// Forgets the remembered textures, stage settings and blend factors, and puts the device into a
// known state, so that later drawing does not rely on stale records. Without a device only the
// records are cleared.
void KRenderSystemDX9::resetStateCache()
{
    for (int s = 0; s < 4; ++s) {
        m_fields.stageTextures[s] = nullptr;
        m_stages[s] = StageCache{};
    }
    m_blendSource = m_blendDestination = -1;
    if (m_device != nullptr) {
        m_device->setTexture(0, nullptr);
        m_device->setRenderState(RS_ALPHABLENDENABLE, 0);
        m_device->setRenderState(RS_SEPARATEALPHABLENDENABLE, 0);
        m_worldMatrix.SetIdentity();
        setTransform(TRANSFORM_WORLD, m_worldMatrix);
    }
}

void KRenderSystemDX9::releaseSurfaces()
{
    releaseObject(m_backBufferSurface);
    releaseObject(m_depthSurface);
}

// Fetches the back buffer and, if depth was requested, the depth surface. Both calls add a
// reference, so the old ones are released first, and the new ones have to be given back before the
// next reset. On failure the pointer is nulled so that nothing is released through it.
bool KRenderSystemDX9::getSurfaces()
{
    releaseSurfaces();
    Result r = m_device->getBackBuffer(0, &m_backBufferSurface);
    if (failed(r)) {
        KLog::print("D3D9: GetBackBuffer returned 0x%X, ERROR", static_cast<uint32_t>(r));
        m_backBufferSurface = nullptr;
        return false;
    }
    if (m_depthWanted) {
        r = m_device->getDepthStencilSurface(&m_depthSurface);
        if (failed(r)) {
            KLog::print("D3D9: GetStencilDepthBuffer returned 0x%X, ERROR", static_cast<uint32_t>(r));
            m_depthSurface = nullptr;
            return false;
        }
    }
    return true;
}

// Lets go of what must not survive into a device reset. Direct3D 9 refuses to reset while
// default-pool resources, such as render targets or the cache's dynamic buffers, still exist.
// restoreDeviceObjects() is the counterpart after a successful reset.
void KRenderSystemDX9::releaseDeviceObjects()
{
    releaseSurfaces();
    // Only the device textures go; the objects keep their requested sizes.
    for (KTextureDX9* target : m_renderTargets)
        target->destroy();
    KShaderProgramD3D9::releaseAll();
    KVertexCache::shutdown();
    for (auto& [key, declaration] : m_declarations)
        releaseObject(declaration);
    m_declarations.clear();
    for (int s = 0; s < 4; ++s)
        m_stages[s] = StageCache{};
}

// Rebuilds what releaseDeviceObjects() let go of, after a successful reset. States and viewport
// come first, the vertex cache last. The callers clear m_deviceLost beforehand and begin the
// regular scene afterwards.
void KRenderSystemDX9::restoreDeviceObjects(uint32_t clearColor)
{
    setDefaultRenderStates();
    setViewport(0, 0, static_cast<int32_t>(g_present.backBufferWidth),
                static_cast<int32_t>(g_present.backBufferHeight));
    for (int pass = 0; pass < 2; ++pass) {
        m_device->beginScene();
        m_device->clear(CLEAR_TARGET, clearColor, 1.0f, 0);
        m_device->endScene();
        m_device->present();
    }
    setViewport(0, 0, static_cast<int32_t>(g_present.backBufferWidth),
                static_cast<int32_t>(g_present.backBufferHeight));
    beginFrame(false);
    for (KTextureDX9* target : m_renderTargets)
        target->recreate();
    KShaderProgramD3D9::recreateAll();
    resetStateCache();
    getSurfaces();
    newVertexCacheAllocator();
}

// Negative values are raised to 0 before the unsigned conversion, which would otherwise turn them
// into huge numbers. The size is not reduced to match: x = -10 with width 100 becomes x = 0 with
// width 100.
void KRenderSystemDX9::setViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    Viewport v{static_cast<uint32_t>(std::max(x, 0)),
               static_cast<uint32_t>(std::max(y, 0)),
               static_cast<uint32_t>(std::max(width, 0)),
               static_cast<uint32_t>(std::max(height, 0)),
               0.0f,
               1.0f};
    m_device->setViewport(v);
}

// Changes the viewport between two scenes. A scene is begun afterwards even if none was open
// before, so callers can count on one if the device agrees.
void KRenderSystemDX9::setViewportAroundScene(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (m_inScene) {
        m_device->endScene();
        m_inScene = false;
    }
    setViewport(x, y, width, height);
    m_inScene = succeeded(m_device->beginScene());
}

// Copies the sixteen elements in storage order, without transposing.
void KRenderSystemDX9::setTransform(TransformKind kind, const Opal::Matrix4& matrix)
{
    Matrix m;
    for (int i = 0; i < 16; ++i)
        m.m[i] = matrix[i];
    m_device->setTransform(kind, m);
}

// Changes the size and mode by resetting the device. The new values go into the fields and
// g_present first, then device objects are released, the device is reset and everything is
// rebuilt. False after that point means that the device stayed lost: the objects are gone, but the
// new settings remain in place.
bool KRenderSystemDX9::setBackBuffer(bool fullscreen, int32_t width, int32_t height)
{
    if (m_device == nullptr)
        return false;
    m_fields.fullscreen = fullscreen;
    m_fields.backBufferWidth = width;
    m_fields.backBufferHeight = height;
    m_renderWidth = m_targetTextureWidth = width;
    m_renderHeight = m_targetTextureHeight = height;
    m_renderingToTarget = false;
    g_present.backBufferWidth = static_cast<uint32_t>(width);
    g_present.backBufferHeight = static_cast<uint32_t>(height);
    g_present.windowed = true;
    g_present.presentationInterval = PRESENT_INTERVAL_ONE;
    if (fullscreen)
        chooseDisplayFormat();
    else
        g_present.backBufferFormat = g_desktopFormat;

    // Marked lost before the objects go, and cleared only after a successful reset, so this state
    // also holds on both timeout returns.
    m_deviceLost = true;
    if (m_inScene) {
        m_device->endScene();
        m_inScene = false;
    }
    releaseDeviceObjects();

    // Wait for the device, bounded: a device that never comes back leaves
    // the display change failed and the device lost.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(resetWaitMilliseconds);
    bool logged = false;
    for (;;) {
        const Result r = m_device->testCooperativeLevel();
        // "Not reset" is as good as success here: it says that the device is back and waits for
        // the reset() below.
        if (succeeded(r) || static_cast<uint32_t>(r) == RESULT_DEVICE_NOT_RESET)
            break;
        if (!logged) {
            KLog::print("D3D9: waiting for device in toggleFullScreen, TestCooperativeLevel returned 0x%X",
                        static_cast<uint32_t>(r));
            logged = true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            KLog::print("D3D9: device did not return in toggleFullScreen, ERROR");
            return false;
        }
        sleepMilliseconds(1);
    }
    KLog::print("D3D9: toggling display mode to %s, depth %d", fullscreen ? "fullscreen" : "windowed",
                colorBitsOf(g_present.backBufferFormat));
    logged = false;
    // Retries until the same deadline as the loop above. If that one used 4900 of 5000
    // milliseconds, about 100 remain, but at least one reset is attempted. Only the first failure
    // is logged, not one per millisecond.
    for (;;) {
        const Result r = m_device->reset(&g_present);
        if (succeeded(r))
            break;
        if (!logged) {
            KLog::print("D3D9: waiting for device in resizeDevice, reset returned 0x%X", static_cast<uint32_t>(r));
            switch (static_cast<uint32_t>(r)) {
            case RESULT_OUT_OF_VIDEO_MEMORY: KLog::print("D3D9: Out of Video Memory"); break;
            case RESULT_DRIVER_INTERNAL_ERROR: KLog::print("D3D9: Internal Error"); break;
            case RESULT_DEVICE_LOST: KLog::print("D3D9: Device Lost"); break;
            case RESULT_INVALID_CALL: KLog::print("D3D9: Invalid call"); break;
            case RESULT_DEVICE_REMOVED: KLog::print("D3D9: Device Removed"); break;
            default: break;
            }
            logged = true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            KLog::print("D3D9: device could not be reset in resizeDevice, ERROR");
            return false;
        }
        sleepMilliseconds(1);
    }
    // Has to precede the restoring: KVertexCache::init() maps a pool, and mapBuffer() returns null
    // while the device counts as lost.
    m_deviceLost = false;
    restoreDeviceObjects(0x00000000u);
    m_inScene = succeeded(m_device->beginScene());
    return true;
}

// Ends the frame: closes the scene, finishes render targets left open, checks the device and
// recovers it if possible, presents, and opens the next scene. A lost device is not waited for at
// length; each call makes one attempt and leaves the rest to the next frame.
void KRenderSystemDX9::flipBackBuffer()
{
    VELTRA_ASSERT(onDeviceThread(), "a render back end is used only by the thread that made its window");
    if (m_device == nullptr)
        return;
    if (m_inScene) {
        m_device->endScene();
        m_inScene = false;
    }
    // Runs until no target is active any more. endRenderToTarget() may open a scene again, so it
    // is closed after each round to keep presenting and resetting outside a scene.
    while (m_targets[0] != nullptr) {
        KLog::print("D3D9: missing endRenderToTarget");
        m_targets[0]->endRenderToTarget();
        if (m_inScene) {
            m_device->endScene();
            m_inScene = false;
        }
    }
    resetStateCache();

    Result r = m_device->testCooperativeLevel();
    if (succeeded(r)) {
        m_deviceLost = false;
    } else {
        m_deviceLost = true;
        if (static_cast<uint32_t>(r) == RESULT_DEVICE_LOST) {
            KLog::print("D3D9: device lost, waiting...");
            // Gives the device one short chance to come back before this frame is given up.
            sleepMilliseconds(2);
            r = m_device->testCooperativeLevel();
        }
        if (static_cast<uint32_t>(r) == RESULT_DRIVER_INTERNAL_ERROR) {
            KLog::print("D3D9: internal driver error...  :-/");
            // Returns with the device marked lost and no scene open; nothing is presented.
            return;
        }
        if (static_cast<uint32_t>(r) == RESULT_DEVICE_NOT_RESET) {
            // The device can be reset now. The order is fixed: release, reset, clear the flag,
            // restore, because the reset fails with objects still alive and the restoring needs a
            // device that is not marked lost.
            KLog::print("D3D9: device lost, resetting!");
            releaseDeviceObjects();
            r = m_device->reset(&g_present);
            if (failed(r)) {
                // Left lost: the next end of frame tries again.
                KLog::print("D3D9: Reset returned 0x%X for flipBackBuffer, ERROR", static_cast<uint32_t>(r));
            } else {
                m_deviceLost = false;
                restoreDeviceObjects(0xFF000000u);
            }
        } else if (succeeded(r)) {
            m_deviceLost = false;
        }
    }
    if (!m_deviceLost)
        m_device->present();
    // Waits until the device has worked through the commands issued so far, which keeps the
    // processor from running frames ahead of it. The limit of 1000 polls stops a device that never
    // answers from hanging the program.
    if (m_fields.fullscreen) {
        Query* query = nullptr;
        if (succeeded(m_device->createEventQuery(&query)) && query) {
            query->issueEnd();
            for (int tries = 0; tries < 1000 && query->getData() == RESULT_STILL_DRAWING; ++tries)
                sleepMilliseconds(0);
            query->release();
        }
    }
    // Drawing into a target may have left a smaller viewport, so the new frame starts with the
    // whole back buffer.
    setViewport(0, 0, static_cast<int32_t>(g_present.backBufferWidth),
                static_cast<int32_t>(g_present.backBufferHeight));
    m_inScene = succeeded(m_device->beginScene());
}

// For callers that notice a failure themselves. flipBackBuffer() tests the device again, so the
// mark disappears at once if the device turns out to be working.
void KRenderSystemDX9::markDeviceLostAndFlip()
{
    m_deviceLost = true;
    flipBackBuffer();
}

// Asks the device for its current state instead of relying on m_deviceLost, which is only as
// recent as the last flip or mode change.
bool KRenderSystemDX9::isDeviceUsable()
{
    return m_device != nullptr && succeeded(m_device->testCooperativeLevel());
}

void KRenderSystemDX9::setClearColor(float r, float g, float b, float a)
{
    // Expects values from 0 to 1 and drops the fraction: 1.0 gives 255 and 0.5 gives 127. Nothing
    // is clamped; the mask only keeps a channel from spilling into its neighbours.
    auto channel = [](float v) { return static_cast<uint32_t>(static_cast<int32_t>(v * 255.0f)) & 0xFFu; };
    // Packed as alpha, red, green, blue from the top byte down: opaque (1, 0.5, 0) becomes
    // 0xFFFF7F00.
    m_clearColor = (channel(a) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

void KRenderSystemDX9::set2DMatrices(float left, float top, float width, float height)
{
    // The 2D frame: x right, y up (vertices carry y negated), the rectangle
    // mapped to the whole viewport. The translation is part of the
    // projection so view and world stay identity.
    Opal::Matrix4 projection;
    if (width != 0.0f && height != 0.0f) {
        // For a rectangle of 800 x 600 at 0, 0 the scales are 0.0025 and 1/300, and the
        // translations -1 and 1. So x runs from -1 at 0 to 1 at 800, and y, stored negated, from 1
        // at the top to -1 at -600.
        projection[0] = 2.0f / width;
        projection[5] = 2.0f / height;
        projection[12] = (-left - width / 2.0f) * projection[0];
        projection[13] = (top + height / 2.0f) * projection[5];
    } else {
        // An empty rectangle would mean dividing by zero. This matrix instead sends every point to
        // the origin, so nothing visible is drawn.
        for (int i = 0; i < 16; ++i)
            projection[i] = 0.0f;
        projection[15] = 1.0f;
    }
    m_projectionMatrix = projection;
    m_viewMatrix.SetIdentity();
    setTransform(TRANSFORM_PROJECTION, m_projectionMatrix);
    setTransform(TRANSFORM_VIEW, m_viewMatrix);
}

// Prepares drawing for the current target or the back buffer: applies a pending viewport change,
// sets the 2D matrices to the render size and clears on request. It does not begin a scene unless
// the viewport changed.
void KRenderSystemDX9::beginFrame(bool clear)
{
    VELTRA_ASSERT(onDeviceThread(), "a render back end is used only by the thread that made its window");
    if (m_device == nullptr)
        return;
    if (m_viewportChanged) {
        if (m_renderingToTarget)
            setViewportAroundScene(0, 0, m_renderWidth, m_renderHeight);
        else
            setViewportAroundScene(0, 0, static_cast<int32_t>(g_present.backBufferWidth),
                                   static_cast<int32_t>(g_present.backBufferHeight));
        m_viewportChanged = false;
    }
    set2DMatrices(0.0f, 0.0f, static_cast<float>(m_renderWidth), static_cast<float>(m_renderHeight));
    m_worldMatrix.SetIdentity();
    setTransform(TRANSFORM_WORLD, m_worldMatrix);
    if (clear) {
        // Direct3D 9 rejects a clear that names a depth buffer when none is attached, and the
        // colour would not be cleared either. So the flag depends on what the current target
        // really has.
        const bool depth = m_renderingToTarget ? (m_targets[0] && m_targets[0]->depthSurface())
                                               : m_depthSurface != nullptr || g_present.enableAutoDepthStencil;
        m_device->clear(CLEAR_TARGET | (depth ? CLEAR_ZBUFFER : 0u), m_clearColor, 1.0f, 0);
    }
}

int32_t KRenderSystemDX9::getAvailableVideoMemory()
{
    if (m_device == nullptr)
        return 0;
    // Rounded up to whole kilobytes: 1025 bytes count as 2.
    return static_cast<int32_t>((static_cast<uint64_t>(m_device->getAvailableTextureMem()) + 1023) / 1024);
}

// Fills four floats: width, height, width over height and height over width. 800 x 600 gives 800,
// 600, 1.333 and 0.75; a zero divisor gives 0 instead of infinity. The caller provides room for
// all four.
void KRenderSystemDX9::getScreenSize(float* size4)
{
    const float w = static_cast<float>(m_renderWidth);
    const float h = static_cast<float>(m_renderHeight);
    size4[0] = w;
    size4[1] = h;
    size4[2] = h != 0.0f ? w / h : 0.0f;
    size4[3] = w != 0.0f ? h / w : 0.0f;
}

// Copies the back buffer into an image of the requested size. The pixels go through a texture in
// system memory, because the back buffer was not created lockable. Each early return gives back
// the references held at that point; a back buffer reference left over would make the next reset
// fail.
bool KRenderSystemDX9::getBackBufferAsImage(int32_t width, int32_t height, KImageBuffer* image)
{
    if (m_device == nullptr || image == nullptr)
        return false;
    Surface* backBuffer = nullptr;
    Result r = m_device->getBackBuffer(0, &backBuffer);
    if (failed(r)) {
        KLog::print("D3D9: GetBackBuffer returned 0x%X for getBackBufferAsImage, ERROR", static_cast<uint32_t>(r));
        return false;
    }
    SurfaceDesc desc;
    r = backBuffer->getDesc(&desc);
    if (failed(r)) {
        backBuffer->release();
        KLog::print("D3D9: GetDesc returned 0x%X for getBackBufferAsImage, ERROR", static_cast<uint32_t>(r));
        return false;
    }
    Texture* copy = nullptr;
    // getRenderTargetData() needs a destination in system memory with the same size and format, so
    // both are taken from the back buffer's description.
    r = m_device->createTexture(desc.width, desc.height, 1, 0, desc.format, POOL_SYSTEM_MEMORY, &copy);
    if (failed(r)) {
        backBuffer->release();
        KLog::print("D3D9: CreateTexture returned 0x%X for getBackBufferAsImage, ERROR", static_cast<uint32_t>(r));
        return false;
    }
    Surface* level = nullptr;
    copy->getSurfaceLevel(0, &level);
    r = level ? m_device->getRenderTargetData(backBuffer, level) : result(RESULT_INVALID_CALL);
    if (level)
        level->release();
    // Released before the result is examined, so the failure paths below only have the copy to
    // deal with.
    backBuffer->release();
    if (failed(r)) {
        copy->release();
        KLog::print("D3D9: GetRenderTargetData returned 0x%X for getBackBufferAsImage, ERROR",
                    static_cast<uint32_t>(r));
        return false;
    }
    LockedRect locked;
    r = copy->lockRect(0, &locked, LOCK_READ_ONLY);
    if (failed(r)) {
        copy->release();
        KLog::print("D3D9: LockRect returned 0x%X for getBackBufferAsImage, ERROR", static_cast<uint32_t>(r));
        return false;
    }
    const int32_t bpp = bytesPerPixel(desc.format);
    // The range check relies on the numeric order of the Direct3D formats, where the 24-, 32- and
    // 16-bit colour formats handled below follow one another.
    if (desc.format < FORMAT_R8G8B8 || desc.format > FORMAT_A1R5G5B5 || bpp == 0) {
        copy->unlockRect(0);
        copy->release();
        KLog::print("D3D9: unsupported backbuffer format 0x%X in getBackBufferAsImage, ERROR",
                    static_cast<uint32_t>(desc.format));
        return false;
    }
    // The surface's own size and pixel size: a back buffer smaller than the
    // render system is read only as far as it goes.
    const int32_t w = static_cast<int32_t>(desc.width);
    const int32_t h = static_cast<int32_t>(desc.height);
    KPixelArray pixels;
    if (!pixels.Allocate(static_cast<size_t>(w) * static_cast<size_t>(h))) {
        copy->unlockRect(0);
        copy->release();
        return false;
    }
    for (int32_t y = 0; y < h; ++y) {
        // Rows are found through the pitch, not the width, because the driver may pad them.
        const uint8_t* row = static_cast<const uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch;
        uint8_t* out = reinterpret_cast<uint8_t*>(&pixels[static_cast<size_t>(y) * w]);
        for (int32_t x = 0; x < w; ++x, row += bpp, out += 4) {
            uint32_t r8 = 0, g8 = 0, b8 = 0;
            // 24- and 32-bit pixels lie in memory as blue, green, red, so the order is reversed
            // for the image.
            if (bpp >= 3) {
                b8 = row[0];
                g8 = row[1];
                r8 = row[2];
            } else {
                const uint16_t v = static_cast<uint16_t>(row[0] | (row[1] << 8));
                if (desc.format == FORMAT_R5G6B5) {
                    // Scales to the full 8-bit range: 31 becomes 255 and 16 becomes 16 * 255 / 31
                    // = 131. A plain shift would stop at 248.
                    r8 = ((v >> 11) & 31) * 255 / 31;
                    g8 = ((v >> 5) & 63) * 255 / 63;
                    b8 = (v & 31) * 255 / 31;
                } else {
                    // Both remaining 16-bit formats have five bits per channel at the same places;
                    // their top bit is ignored.
                    r8 = ((v >> 10) & 31) * 255 / 31;
                    g8 = ((v >> 5) & 31) * 255 / 31;
                    b8 = (v & 31) * 255 / 31;
                }
            }
            out[0] = static_cast<uint8_t>(r8);
            out[1] = static_cast<uint8_t>(g8);
            out[2] = static_cast<uint8_t>(b8);
            // The picture is always opaque, whatever the back buffer holds in its fourth byte.
            out[3] = 255;
        }
    }
    copy->unlockRect(0);
    copy->release();
    image->Set(w, h, false, pixels);
    // Scaled only now, so the copy above always works at the surface's own size.
    image->Resize(width, height);
    return true;
}

// Writes the screen to a file in the given image format. A width or height of 0 stands for the
// back buffer's own. The file is opened only after the image has been encoded, so a failed capture
// leaves an existing file alone.
bool KRenderSystemDX9::saveBackBuffer(const char* path, int32_t format, int32_t width, int32_t height)
{
    if (width == 0)
        width = m_fields.backBufferWidth;
    if (height == 0)
        height = m_fields.backBufferHeight;
    KImageBuffer image;
    if (!getBackBufferAsImage(width, height, &image))
        return false;
    unsigned char* bytes = nullptr;
    int size = 0;
    if (!image.Encode(static_cast<KImageType>(format), &bytes, &size, 94) || bytes == nullptr) {
        delete[] bytes;
        KLog::print("D3D9: failed to encode image in format %d for saveBackBuffer", format);
        return false;
    }
    // Takes over the encoded bytes, so the returns below need no delete of their own.
    std::unique_ptr<unsigned char[]> owned(bytes);
    FILE* file = path ? std::fopen(path, "wb") : nullptr;
    if (file == nullptr) {
        KLog::print("D3D9: couldn't open '%s' for saveBackBuffer, ERROR", path ? path : "");
        return false;
    }
    const bool written = std::fwrite(bytes, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size);
    // The close counts as well, because buffered data may reach the disk only then and a full disk
    // would show up here. A failed write leaves the incomplete file in place.
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

void KRenderSystemDX9::getRenderTargetTextureSize(int32_t width, int32_t height, int32_t* textureWidth,
                                                  int32_t* textureHeight) const
{
    KTextureDX9::targetSize(width, height, isCapable(K_CAPS_NPOT_TEXTURES), textureWidth, textureHeight);
}

// Like the three factories below, this returns a new object bound to this render system, which
// must outlive it. The caller owns the result.
KGraphic* KRenderSystemDX9::createGraphic()
{
    return new KGraphic(this);
}

KTexture* KRenderSystemDX9::createTexture()
{
    return new KTextureDX9(this);
}

KShaderProgram* KRenderSystemDX9::createShaderProgram()
{
    return new KShaderProgramD3D9(this);
}

KStaticGeometry* KRenderSystemDX9::createStaticGeometry()
{
    return new KStaticGeometryDX9(this);
}

// Takes everything down in reverse order of dependence. It serves failCreation() as well as the
// destructor, so it can meet a half-built system and can run twice; each step therefore copes with
// missing parts.
void KRenderSystemDX9::cleanup()
{
    if (m_device != nullptr) {
        if (m_inScene) {
            m_device->endScene();
            m_inScene = false;
        }
        releaseDeviceObjects();
    } else {
        releaseSurfaces();
    }
    // The built-in programs and the white texture belong to the device, so they go before it does.
    m_builtIn[0].reset();
    m_builtIn[1].reset();
    m_whiteTexture.reset();
    m_programStack.clear();
    releaseObject(m_device);
    releaseObject(m_d3d);
    // The runtime is closed last, since the device and the interface released above come from it.
    if (m_runtimeOpen) {
        m_runtime->close();
        m_runtimeOpen = false;
        KLog::print("D3D9: cleaned up");
    }
}
