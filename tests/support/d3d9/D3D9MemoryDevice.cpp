/*
 * Imitates a Direct3D 9 runtime in memory so that rendering code can be tested without a graphics
 * card. MemoryRuntime creates a MemoryDirect3D, which creates the MemoryDevice, which creates
 * surfaces, textures, buffers, shaders and queries. Objects are handed to the runtime's list and
 * only marked dead when their count reaches zero, so a late call is reported instead of touching
 * freed memory. Interface calls pass usable() first; misuse goes to the violation list, many calls
 * leave a text line in the log, and the script decides what is supported or fails. The runtime's
 * cooperative value (0 working, 1 lost, 2 awaiting reset) steers testCooperativeLevel, reset and
 * present.
 */
#include "tests/support/d3d9/D3D9MemoryDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace d3d9 {

namespace {

std::string hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%X", v);
    return text;
}

std::string num(int64_t v)
{
    return std::to_string(v);
}

// Copies the bytes because a blob need not be aligned for a 32-bit read.
uint32_t readWord(const uint8_t* bytes)
{
    uint32_t w;
    std::memcpy(&w, bytes, 4);
    return w;
}

// Shader version tokens: 0xFFFE (vertex) or 0xFFFF (pixel) above the model.
constexpr uint32_t kVertexToken = 0xFFFE0000u;
constexpr uint32_t kPixelToken = 0xFFFF0000u;
constexpr uint32_t kEndToken = 0x0000FFFFu;

}  // namespace

// --- runtime ------------------------------------------------------------

MemoryRuntime::MemoryRuntime() : m_thread(std::this_thread::get_id()) {}

// The tracked objects are freed here with the list that owns them, not by their last release.
// Pointers to released objects therefore stay readable for as long as the runtime lives.
MemoryRuntime::~MemoryRuntime() = default;

// The attempt is logged even when the script makes it fail, so tests can count attempts.
bool MemoryRuntime::open()
{
    record("open");
    m_open = script.runtimeOpens;
    return m_open;
}

bool MemoryRuntime::findCreate()
{
    return m_open && script.hasCreateEntry;
}

// The SDK version is kept even when creation fails, so a test can check what was asked for. The
// result is null unless open() succeeded before and the script allows creation.
Direct3D* MemoryRuntime::create(uint32_t sdkVersion)
{
    m_sdkVersion = sdkVersion;
    if (!m_open || !script.createSucceeds)
        return nullptr;
    auto* d3d = new MemoryDirect3D(this);
    track(d3d);
    return d3d;
}

// Only findCreate and create look at m_open; objects made earlier keep working after the close.
void MemoryRuntime::close()
{
    record("close");
    m_open = false;
}

uint64_t MemoryRuntime::queryVideoMemory()
{
    return script.videoMemory;
}

// Matches the start of each line, so a prefix can catch more than one call: "setTexture" also
// counts "setTextureStageState" lines, while "setTexture " with the space does not.
int MemoryRuntime::countCalls(const std::string& prefix) const
{
    return static_cast<int>(std::count_if(m_calls.begin(), m_calls.end(), [&](const std::string& line) {
        return line.compare(0, prefix.size(), prefix) == 0;
    }));
}

// Texture levels are objects of their own here: a live texture with three levels adds four.
int32_t MemoryRuntime::liveObjects() const
{
    return static_cast<int32_t>(
        std::count_if(m_objects.begin(), m_objects.end(), [](const auto& o) { return o->alive; }));
}

// Counts what must be released before a reset. Passing the device leaves out its back buffer and
// automatic depth surface, which reset replaces itself; passing null counts them too.
int32_t MemoryRuntime::liveDefaultResources(const MemoryDevice* device) const
{
    int32_t count = 0;
    for (const auto& object : m_objects) {
        auto* surface = dynamic_cast<const MemorySurface*>(object.get());
        if (surface && surface->owner)
            continue;  // counted through its texture
        if (device && (object.get() == device->backBuffer || object.get() == device->autoDepth))
            continue;
        if (object->alive && object->pool == POOL_DEFAULT)
            ++count;
    }
    return count;
}

// Starts a loss that lasts for lostTests cooperative-level tests. With 2, the first two tests
// answer lost and the third answers not reset; with 0 or less the device is ready for a reset at
// once.
void MemoryRuntime::loseDevice(int32_t lostTests)
{
    lostTestsLeft = lostTests;
    cooperative = lostTests > 0 ? 1 : 2;
}

// The next count resets return code. A reset tried while the device is still lost returns earlier
// and uses none of them up.
void MemoryRuntime::failResets(int32_t count, Result code)
{
    resetFailures = count;
    resetFailureCode = code;
}

// The next count texture creations return code, whatever their arguments, because createTexture
// looks at this before it checks size or format.
void MemoryRuntime::failTextureCreations(int32_t count, Result code)
{
    textureFailures = count;
    textureFailureCode = code;
}

// Only notes the misuse. The calling method decides whether it also fails, and some carry on, such
// as present inside a scene.
void MemoryRuntime::violation(const std::string& text)
{
    m_violations.push_back(text);
}

void MemoryRuntime::record(const std::string& line)
{
    m_calls.push_back(line);
}

// The permitted thread is the one that constructed the runtime, so the runtime must be built on
// the thread that will render.
bool MemoryRuntime::checkThread(const char* call)
{
    if (std::this_thread::get_id() == m_thread)
        return true;
    violation(std::string(call) + " called from another thread");
    return false;
}

// The list's smart pointer takes ownership, so an object must be tracked exactly once; a second
// entry would free it twice.
void MemoryRuntime::track(MemoryObject* object)
{
    m_objects.emplace_back(object);
}

// --- objects --------------------------------------------------------------

MemoryObject::MemoryObject(MemoryRuntime* owner, const char* what) : runtime(owner), kind(what), id(owner->nextId()) {}

// A dead object is not revived: the call is reported and the count stays as it is.
uint32_t MemoryObject::addRefImpl()
{
    if (!usable("addRef"))
        return 0;
    return static_cast<uint32_t>(++refs);
}

// Reaching zero only clears alive. The memory stays with the runtime, which is what lets usable()
// recognise a later call on this object.
uint32_t MemoryObject::releaseImpl()
{
    if (!usable("release"))
        return 0;
    if (--refs == 0)
        alive = false;
    return static_cast<uint32_t>(refs);
}

// The gate for object calls. The thread is checked first, so a call from a foreign thread returns
// before alive is read and adds one violation, not two.
bool MemoryObject::usable(const char* call) const
{
    if (!runtime->checkThread(call))
        return false;
    if (!alive) {
        runtime->violation(std::string(call) + " on released " + kind + " #" + num(id));
        return false;
    }
    return true;
}

// Inside this constructor owner is the runtime parameter, while the member of the same name
// receives parent: the texture for a mip level, or null for a surface that stands alone.
MemorySurface::MemorySurface(MemoryRuntime* owner, uint32_t width, uint32_t height, Format format, Pool where,
                             uint32_t usage, MemoryObject* parent)
    : MemoryObject(owner, "surface"), owner(parent)
{
    pool = where;
    desc.format = format;
    desc.usage = usage;
    desc.pool = where;
    desc.width = width;
    desc.height = height;
    // Script padding makes the pitch differ from the plain row size, which exposes callers that
    // copy without it: 10 pixels of 2 bytes with 4 bytes of padding give 24. Formats with no byte
    // size count as one byte per pixel.
    pitch = static_cast<int32_t>(width) * std::max(bytesPerPixel(format), 1) + owner->script.pitchPadding;
    // Pixels nobody has written read back as 0xCD instead of zero.
    pixels.assign(static_cast<size_t>(pitch) * height, 0xCD);
}

// A mip level has no count of its own in use; references to it are held on its texture.
uint32_t MemorySurface::addRef()
{
    return owner ? owner->addRefImpl() : addRefImpl();
}

uint32_t MemorySurface::release()
{
    // The release goes to the texture's count, and that count is returned. When it reaches zero,
    // this level dies as well.
    if (owner) {
        const uint32_t left = owner->releaseImpl();
        if (!owner->alive)
            alive = false;
        return left;
    }
    // Checked before the count drops, since refs == 1 means that this release is the last one.
    if (locked && refs == 1)
        runtime->violation("surface #" + num(id) + " released while locked");
    return releaseImpl();
}

Result MemorySurface::getDesc(SurfaceDesc* out)
{
    if (!usable("getDesc"))
        return result(RESULT_INVALID_CALL);
    *out = desc;
    return RESULT_OK;
}

Result MemorySurface::lockRect(LockedRect* out, uint32_t)
{
    if (!usable("lockRect"))
        return result(RESULT_INVALID_CALL);
    if (locked) {
        runtime->violation("surface #" + num(id) + " locked twice");
        return result(RESULT_INVALID_CALL);
    }
    // Depth surfaces and render targets in the default pool cannot be locked; their pixels have to
    // be copied out with getRenderTargetData.
    if (isDepthFormat(desc.format) || (pool == POOL_DEFAULT && (desc.usage & USAGE_RENDER_TARGET))) {
        runtime->violation("surface #" + num(id) + " is not lockable");
        return result(RESULT_INVALID_CALL);
    }
    locked = true;
    // Callers must step by this pitch, which includes the script's padding.
    out->pitch = pitch;
    out->bits = pixels.data();
    return RESULT_OK;
}

Result MemorySurface::unlockRect()
{
    if (!usable("unlockRect"))
        return result(RESULT_INVALID_CALL);
    if (!locked) {
        runtime->violation("surface #" + num(id) + " unlocked without a lock");
        return result(RESULT_INVALID_CALL);
    }
    locked = false;
    return RESULT_OK;
}

// Writes one colour to every pixel, keeping the top bits of each channel for the smaller formats.
// 0xFF8040C0 in R5G6B5 becomes (16 << 11) | (16 << 5) | 24 = 0x8218.
void MemorySurface::fill(uint32_t argb)
{
    const int32_t bpp = bytesPerPixel(desc.format);
    const uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    for (uint32_t y = 0; y < desc.height; ++y) {
        uint8_t* p = row(y);
        for (uint32_t x = 0; x < desc.width; ++x, p += bpp) {
            switch (desc.format) {
            case FORMAT_R8G8B8:
                p[0] = static_cast<uint8_t>(b);
                p[1] = static_cast<uint8_t>(g);
                p[2] = static_cast<uint8_t>(r);
                break;
            case FORMAT_A8R8G8B8:
            // On a little-endian machine the copied word lies in memory as blue, green, red,
            // alpha, the same order as the 24-bit case. The X8 format receives the alpha byte too.
            case FORMAT_X8R8G8B8: std::memcpy(p, &argb, 4); break;
            case FORMAT_R5G6B5: {
                const uint16_t v = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
                std::memcpy(p, &v, 2);
                break;
            }
            case FORMAT_X1R5G5B5:
            case FORMAT_A1R5G5B5: {
                // Alpha shrinks to its top bit, so 0x7F becomes 0 and 0x80 becomes 1. X1R5G5B5
                // stores that bit as well.
                const uint16_t v =
                    static_cast<uint16_t>(((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
                std::memcpy(p, &v, 2);
                break;
            }
            case FORMAT_A4R4G4B4: {
                const uint16_t v =
                    static_cast<uint16_t>(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
                std::memcpy(p, &v, 2);
                break;
            }
            // Any other format keeps its old bytes.
            default: break;
            }
        }
    }
}

MemoryTexture::MemoryTexture(MemoryRuntime* owner, uint32_t width, uint32_t height, uint32_t levelCount, uint32_t use,
                             Format format, Pool where)
    : MemoryObject(owner, "texture"), usage(use)
{
    pool = where;
    // Zero asks for the full chain down to 1 by 1. For 256 by 64 the loop halves 256 eight times,
    // which gives nine levels.
    if (levelCount == 0) {
        levelCount = 1;
        for (uint32_t s = std::max(width, height); s > 1; s >>= 1)
            ++levelCount;
    }
    // Each side halves per level but stops at 1: level 7 of a 256 by 64 texture is 2 by 1. Passing
    // this as the parent is what sends the level's reference counting to the texture.
    for (uint32_t l = 0; l < levelCount; ++l) {
        auto* level =
            new MemorySurface(owner, std::max(width >> l, 1u), std::max(height >> l, 1u), format, where, use, this);
        owner->track(level);
        levels.push_back(level);
    }
}

uint32_t MemoryTexture::addRef()
{
    return addRefImpl();
}

uint32_t MemoryTexture::release()
{
    // Locks are looked for before the count drops, and only on the last release, because an
    // earlier one leaves the texture usable.
    if (refs == 1) {
        for (MemorySurface* level : levels) {
            if (level->locked)
                runtime->violation("texture #" + num(id) + " released while locked");
        }
    }
    const uint32_t left = releaseImpl();
    // Levels share the texture's life, so a level pointer used after this is reported as released.
    if (!alive) {
        for (MemorySurface* level : levels)
            level->alive = false;
    }
    return left;
}

uint32_t MemoryTexture::getLevelCount()
{
    return usable("getLevelCount") ? static_cast<uint32_t>(levels.size()) : 0;
}

Result MemoryTexture::getLevelDesc(uint32_t level, SurfaceDesc* out)
{
    if (!usable("getLevelDesc") || level >= levels.size())
        return result(RESULT_INVALID_CALL);
    *out = levels[level]->desc;
    return RESULT_OK;
}

// The reference is added to the texture, and releasing the returned surface gives it back. A
// caller that forgets this keeps the whole texture alive, which blocks a reset if it is in the
// default pool.
Result MemoryTexture::getSurfaceLevel(uint32_t level, Surface** out)
{
    *out = nullptr;
    if (!usable("getSurfaceLevel") || level >= levels.size())
        return result(RESULT_INVALID_CALL);
    addRefImpl();
    *out = levels[level];
    return RESULT_OK;
}

Result MemoryTexture::lockRect(uint32_t level, LockedRect* out, uint32_t flags)
{
    if (!usable("lockRect") || level >= levels.size())
        return result(RESULT_INVALID_CALL);
    // Default-pool textures can be locked only when created with dynamic usage.
    if (pool == POOL_DEFAULT && !(usage & USAGE_DYNAMIC)) {
        runtime->violation("texture #" + num(id) + " in the default pool is not lockable");
        return result(RESULT_INVALID_CALL);
    }
    // The lock flag lives in the level, so different levels may be locked together, while a level
    // locked through its surface cannot be locked again through the texture.
    MemorySurface* s = levels[level];
    if (s->locked) {
        runtime->violation("texture #" + num(id) + " locked twice");
        return result(RESULT_INVALID_CALL);
    }
    (void)flags;
    s->locked = true;
    out->pitch = s->pitch;
    out->bits = s->pixels.data();
    // Only successful locks reach the log.
    runtime->record("lockTexture #" + num(id) + " " + num(level));
    return RESULT_OK;
}

Result MemoryTexture::unlockRect(uint32_t level)
{
    if (!usable("unlockRect") || level >= levels.size())
        return result(RESULT_INVALID_CALL);
    if (!levels[level]->locked) {
        runtime->violation("texture #" + num(id) + " unlocked without a lock");
        return result(RESULT_INVALID_CALL);
    }
    levels[level]->locked = false;
    return RESULT_OK;
}

// Serves both vertex and index buffers; what is the name used in violation texts. The bytes are
// not initialised, so nothing can be assumed about data that was not written.
MemoryBuffer::MemoryBuffer(MemoryRuntime* owner, const char* what, uint32_t byteCount, uint32_t use, Pool where)
    : MemoryObject(owner, what), bytes(new uint8_t[byteCount]), size(byteCount), usage(use)
{
    pool = where;
}

uint32_t MemoryBuffer::addRef()
{
    return addRefImpl();
}

uint32_t MemoryBuffer::release()
{
    if (locked && refs == 1)
        runtime->violation(kind + " #" + num(id) + " released while locked");
    return releaseImpl();
}

// The size parameter hides the member, hence this->size below. A size of 0 locks everything from
// offset to the end.
Result MemoryBuffer::lock(uint32_t offset, uint32_t size, void** data, uint32_t flags)
{
    *data = nullptr;
    if (!usable("lock"))
        return result(RESULT_INVALID_CALL);
    if (locked) {
        runtime->violation(kind + " #" + num(id) + " locked twice");
        return result(RESULT_INVALID_CALL);
    }
    // Comparing with the remaining bytes cannot overflow as offset + size could. In a 100-byte
    // buffer, offset 90 with size 20 is refused because only 10 bytes remain.
    if (offset > this->size || (size != 0 && size > this->size - offset)) {
        runtime->violation(kind + " #" + num(id) + " locked beyond its end");
        return result(RESULT_INVALID_CALL);
    }
    // Discard and no-overwrite are valid only for buffers created with dynamic usage.
    if ((flags & (LOCK_DISCARD | LOCK_NO_OVERWRITE)) && !(usage & USAGE_DYNAMIC)) {
        runtime->violation(kind + " #" + num(id) + " locked with a dynamic flag");
        return result(RESULT_INVALID_CALL);
    }
    locked = true;
    // Kept after the unlock, so a test can check how the buffer was last locked.
    lastLockFlags = flags;
    *data = bytes.get() + offset;
    return RESULT_OK;
}

Result MemoryBuffer::unlock()
{
    if (!usable("unlock"))
        return result(RESULT_INVALID_CALL);
    if (!locked) {
        runtime->violation(kind + " #" + num(id) + " unlocked without a lock");
        return result(RESULT_INVALID_CALL);
    }
    locked = false;
    return RESULT_OK;
}

MemoryDeclaration::MemoryDeclaration(MemoryRuntime* owner, std::vector<VertexElement> list)
    : MemoryObject(owner, "declaration"), elements(std::move(list))
{
    // The managed pool keeps declarations out of liveDefaultResources, so they may stay alive
    // across a reset. Shaders do the same.
    pool = POOL_MANAGED;
}

uint32_t MemoryDeclaration::addRef()
{
    return addRefImpl();
}
uint32_t MemoryDeclaration::release()
{
    return releaseImpl();
}

// Copies the bytecode, so the caller may free its blob after creation.
MemoryShader::MemoryShader(MemoryRuntime* owner, const char* what, const uint8_t* code, uint32_t size)
    : MemoryObject(owner, what), bytecode(code, code + size)
{
    pool = POOL_MANAGED;
}

uint32_t MemoryShader::addRef()
{
    return addRefImpl();
}
uint32_t MemoryShader::release()
{
    return releaseImpl();
}

MemoryQuery::MemoryQuery(MemoryRuntime* owner) : MemoryObject(owner, "query") {}
uint32_t MemoryQuery::addRef()
{
    return addRefImpl();
}
uint32_t MemoryQuery::release()
{
    return releaseImpl();
}

// The mark stays set after getData, so one issue allows repeated polling.
Result MemoryQuery::issueEnd()
{
    if (!usable("issueEnd"))
        return result(RESULT_INVALID_CALL);
    issued = true;
    return RESULT_OK;
}

// Data is ready as soon as the query was issued; a caller that polls in a loop finishes on its
// first try.
Result MemoryQuery::getData()
{
    if (!usable("getData"))
        return result(RESULT_INVALID_CALL);
    if (!issued) {
        runtime->violation("query data asked before issue");
        return result(RESULT_INVALID_CALL);
    }
    return RESULT_OK;
}

// --- Direct3D -------------------------------------------------------------

MemoryDirect3D::MemoryDirect3D(MemoryRuntime* owner) : MemoryObject(owner, "direct3d") {}
uint32_t MemoryDirect3D::addRef()
{
    return addRefImpl();
}
uint32_t MemoryDirect3D::release()
{
    return releaseImpl();
}

Result MemoryDirect3D::getAdapterDisplayMode(uint32_t adapter, DisplayMode* mode)
{
    // There is a single adapter, number 0.
    if (!usable("getAdapterDisplayMode") || adapter != 0)
        return result(RESULT_INVALID_CALL);
    *mode = runtime->script.desktop;
    return RESULT_OK;
}

Result MemoryDirect3D::getAdapterIdentifier(uint32_t adapter, AdapterIdentifier* out)
{
    if (!usable("getAdapterIdentifier") || adapter != 0 || runtime->script.identifierFails)
        return result(RESULT_INVALID_CALL);
    *out = AdapterIdentifier{};
    // snprintf cuts a long script text to the fixed array and still ends it with a zero.
    std::snprintf(out->description, sizeof out->description, "%s", runtime->script.description.c_str());
    std::snprintf(out->driver, sizeof out->driver, "%s", runtime->script.driver.c_str());
    out->vendorId = runtime->script.vendorId;
    out->deviceId = runtime->script.deviceId;
    out->subSystemId = runtime->script.subSystemId;
    return RESULT_OK;
}

// The usage picks which script set is asked, with depth tested before render target. A missing
// format is an ordinary answer, not a violation, because probing for support is what this call is
// for.
Result MemoryDirect3D::checkDeviceFormat(uint32_t, DeviceType, Format, uint32_t usage, ResourceType resource,
                                         Format format)
{
    if (!usable("checkDeviceFormat"))
        return result(RESULT_INVALID_CALL);
    const MemoryScript& s = runtime->script;
    bool ok;
    if (usage & USAGE_DEPTH_STENCIL)
        ok = s.depthFormats.count(format) != 0;
    else if (usage & USAGE_RENDER_TARGET)
        ok = resource == RESOURCE_TEXTURE ? s.renderTargetFormats.count(format) != 0
                                          : s.displayFormats.count(format) != 0;
    else if (resource == RESOURCE_TEXTURE)
        ok = s.textureFormats.count(format) != 0;
    else
        ok = s.displayFormats.count(format) != 0;
    return ok ? result(RESULT_OK) : result(RESULT_NOT_AVAILABLE);
}

// Any supported depth format matches; the display and target formats are not looked at.
Result MemoryDirect3D::checkDepthStencilMatch(uint32_t, DeviceType, Format, Format, Format depthFormat)
{
    if (!usable("checkDepthStencilMatch"))
        return result(RESULT_INVALID_CALL);
    return runtime->script.depthFormats.count(depthFormat) ? result(RESULT_OK) : result(RESULT_NOT_AVAILABLE);
}

Result MemoryDirect3D::checkDeviceMultiSampleType(uint32_t, DeviceType, Format, bool, int32_t samples,
                                                  uint32_t* qualityLevels)
{
    if (!usable("checkDeviceMultiSampleType"))
        return result(RESULT_INVALID_CALL);
    // Zero samples, meaning no multisampling, is accepted whatever the script lists.
    const bool ok = samples == 0 || runtime->script.multiSamples.count(samples) != 0;
    // The quality output is optional. When given, it is written on failure too, as 0.
    if (qualityLevels)
        *qualityLevels = ok ? runtime->script.qualityLevels : 0;
    return ok ? result(RESULT_OK) : result(RESULT_NOT_AVAILABLE);
}

Result MemoryDirect3D::getDeviceCaps(uint32_t, DeviceType, Caps* caps)
{
    if (!usable("getDeviceCaps") || runtime->script.capsFail)
        return result(RESULT_INVALID_CALL);
    *caps = runtime->script.caps;
    return RESULT_OK;
}

Result MemoryDirect3D::createDevice(uint32_t, DeviceType, void* window, uint32_t behaviour,
                                    PresentParameters* parameters, Device** device)
{
    *device = nullptr;
    if (!usable("createDevice"))
        return result(RESULT_INVALID_CALL);
    // Only a live device stands in the way; once it has been fully released, a new one may be
    // created.
    if (runtime->device() && runtime->device()->alive) {
        runtime->violation("a second device was created");
        return result(RESULT_INVALID_CALL);
    }
    // The scripted failure comes before anything is allocated, so the output stays null and the
    // runtime keeps its former device.
    if (failed(runtime->script.createDeviceResult))
        return runtime->script.createDeviceResult;
    (void)window;
    auto* made = new MemoryDevice(runtime, *parameters, behaviour);
    runtime->track(made);
    runtime->setDevice(made);
    *device = made;
    return RESULT_OK;
}

// --- device ---------------------------------------------------------------

MemoryDevice::MemoryDevice(MemoryRuntime* owner, const PresentParameters& params, uint32_t flags)
    : MemoryObject(owner, "device"), parameters(params), behaviour(flags), m_caps(owner->script.caps)
{
    makeSwapChain();
}

// Runs at construction and again from reset, both times reading sizes and formats from parameters,
// which must therefore be up to date. The device drops its own reference to the old surfaces
// before it makes new ones.
void MemoryDevice::makeSwapChain()
{
    if (backBuffer)
        backBuffer->release();
    if (autoDepth)
        autoDepth->release();
    backBuffer = new MemorySurface(runtime, parameters.backBufferWidth, parameters.backBufferHeight,
                                   parameters.backBufferFormat, POOL_DEFAULT, USAGE_RENDER_TARGET, nullptr);
    runtime->track(backBuffer);
    // Cleared first so that, with automatic depth turned off, no pointer to the old surface
    // remains.
    autoDepth = nullptr;
    if (parameters.enableAutoDepthStencil) {
        autoDepth = new MemorySurface(runtime, parameters.backBufferWidth, parameters.backBufferHeight,
                                      parameters.autoDepthStencilFormat, POOL_DEFAULT, USAGE_DEPTH_STENCIL, nullptr);
        runtime->track(autoDepth);
    }
    // The new surfaces become the current targets and the viewport covers them, which undoes any
    // earlier setRenderTarget or setDepthStencilSurface.
    renderTarget = backBuffer;
    depthStencil = autoDepth;
    viewport = Viewport{0, 0, parameters.backBufferWidth, parameters.backBufferHeight, 0.0f, 1.0f};
}

uint32_t MemoryDevice::addRef()
{
    return addRefImpl();
}

uint32_t MemoryDevice::release()
{
    const uint32_t left = releaseImpl();
    // The swap chain surfaces go with the device. The alive tests keep a surface that callers have
    // already released to zero from being reported again.
    if (!alive) {
        if (backBuffer && backBuffer->alive)
            backBuffer->release();
        if (autoDepth && autoDepth->alive)
            autoDepth->release();
    }
    return left;
}

// The common first step of the device calls, giving them the thread and liveness checks under the
// call's own name.
bool MemoryDevice::enter(const char* call)
{
    return usable(call);
}

Result MemoryDevice::testCooperativeLevel()
{
    if (!enter("testCooperativeLevel"))
        return result(RESULT_INVALID_CALL);
    switch (runtime->cooperative) {
    case 1:
        // The call that uses up the last lost test still answers lost; the change to "not reset"
        // shows on the next call.
        if (--runtime->lostTestsLeft <= 0)
            runtime->cooperative = 2;
        return result(RESULT_DEVICE_LOST);
    // Stays this way until a reset succeeds.
    case 2: return result(RESULT_DEVICE_NOT_RESET);
    default: return RESULT_OK;
    }
}

// Refusals come in a fixed order: lost device, scripted failure, open scene, then resources still
// alive. Nothing in the device is replaced until all of them have passed, so a failed reset leaves
// its bindings and swap chain in place.
Result MemoryDevice::reset(PresentParameters* params)
{
    if (!enter("reset"))
        return result(RESULT_INVALID_CALL);
    runtime->record("reset");
    // A lost device cannot be reset yet; testCooperativeLevel has to count the loss down first.
    if (runtime->cooperative == 1)
        return result(RESULT_DEVICE_LOST);
    if (runtime->resetFailures > 0) {
        --runtime->resetFailures;
        return runtime->resetFailureCode;
    }
    if (inScene) {
        runtime->violation("reset inside a scene");
        return result(RESULT_INVALID_CALL);
    }
    // Default-pool resources must be gone, except the swap chain's own.
    if (backBuffer && backBuffer->refs > 1)
        runtime->violation("reset while the back buffer is held");
    // More than one reference means a caller still holds the surface. This is reported but does
    // not stop the reset, unlike the default-pool check below.
    if (autoDepth && autoDepth->refs > 1)
        runtime->violation("reset while the depth surface is held");
    if (runtime->liveDefaultResources(this) > 0) {
        runtime->violation("reset while default-pool resources are alive");
        return result(RESULT_INVALID_CALL);
    }
    // Must come before makeSwapChain, which builds the new surfaces from these values.
    parameters = *params;
    makeSwapChain();
    runtime->cooperative = 0;
    ++resets;
    // Bindings do not survive a reset, so the caller must set declaration, shaders, buffers and
    // textures again before it draws.
    declaration = nullptr;
    vertexShader = pixelShader = nullptr;
    indices = nullptr;
    std::fill(std::begin(streams), std::end(streams), nullptr);
    std::fill(std::begin(textures), std::end(textures), nullptr);
    return RESULT_OK;
}

Result MemoryDevice::present()
{
    if (!enter("present"))
        return result(RESULT_INVALID_CALL);
    // Reported only; the present itself goes on.
    if (inScene)
        runtime->violation("present inside a scene");
    runtime->record("present");
    // A present on a lost device is in the log but not in presents, which counts successes.
    if (runtime->cooperative != 0)
        return result(RESULT_DEVICE_LOST);
    ++presents;
    return RESULT_OK;
}

Result MemoryDevice::beginScene()
{
    if (!enter("beginScene"))
        return result(RESULT_INVALID_CALL);
    runtime->record("beginScene");
    // Scenes do not nest. The flag set here is what draw requires and what reset refuses.
    if (inScene) {
        runtime->violation("beginScene inside a scene");
        return result(RESULT_INVALID_CALL);
    }
    inScene = true;
    return RESULT_OK;
}

Result MemoryDevice::endScene()
{
    if (!enter("endScene"))
        return result(RESULT_INVALID_CALL);
    runtime->record("endScene");
    if (!inScene) {
        runtime->violation("endScene outside a scene");
        return result(RESULT_INVALID_CALL);
    }
    inScene = false;
    return RESULT_OK;
}

Result MemoryDevice::clear(uint32_t flags, uint32_t color, float z, uint32_t)
{
    if (!enter("clear"))
        return result(RESULT_INVALID_CALL);
    char line[96];
    // Gives lines such as "clear 1 FF000000 1": flags in decimal, colour as eight hex digits, then
    // depth.
    std::snprintf(line, sizeof line, "clear %u %08X %g", flags, color, static_cast<double>(z));
    runtime->record(line);
    // Checked before the fill, so a refused clear leaves the colour target unchanged. No depth
    // values are written; only the presence of a depth surface counts.
    if ((flags & CLEAR_ZBUFFER) && depthStencil == nullptr) {
        runtime->violation("depth clear without a depth surface");
        return result(RESULT_INVALID_CALL);
    }
    if ((flags & CLEAR_TARGET) && renderTarget)
        renderTarget->fill(color);
    return RESULT_OK;
}

Result MemoryDevice::setViewport(const Viewport& v)
{
    if (!enter("setViewport"))
        return result(RESULT_INVALID_CALL);
    runtime->record("setViewport " + num(v.x) + " " + num(v.y) + " " + num(v.width) + " " + num(v.height));
    // On a 640-wide target, x 600 with width 100 ends at 700 and is refused. The previous viewport
    // then stays in force.
    if (renderTarget && (v.x + v.width > renderTarget->desc.width || v.y + v.height > renderTarget->desc.height)) {
        runtime->violation("viewport outside the render target");
        return result(RESULT_INVALID_CALL);
    }
    viewport = v;
    return RESULT_OK;
}

Result MemoryDevice::getDeviceCaps(Caps* caps)
{
    if (!enter("getDeviceCaps") || runtime->script.capsFail)
        return result(RESULT_INVALID_CALL);
    *caps = m_caps;
    return RESULT_OK;
}

uint32_t MemoryDevice::getAvailableTextureMem()
{
    // An unusable device reports 0 bytes.
    return enter("getAvailableTextureMem") ? runtime->script.availableTextureMem : 0;
}

Result MemoryDevice::evictManagedResources()
{
    if (!enter("evictManagedResources"))
        return result(RESULT_INVALID_CALL);
    runtime->record("evictManagedResources");
    return RESULT_OK;
}

Result MemoryDevice::setRenderState(RenderState state, uint32_t value)
{
    // The state is used directly as an index, so the range is checked before the store. A refused
    // state leaves no line in the log.
    if (!enter("setRenderState") || state <= 0 || state >= RS_COUNT)
        return result(RESULT_INVALID_CALL);
    runtime->record("setRenderState " + num(state) + " " + num(value));
    renderStates[state] = value;
    return RESULT_OK;
}

Result MemoryDevice::setTextureStageState(uint32_t stage, TextureStageState state, uint32_t value)
{
    // Eight stages are modelled, 0 to 7, and state 0 is not accepted.
    if (!enter("setTextureStageState") || stage >= 8 || state <= 0 || state >= TSS_COUNT)
        return result(RESULT_INVALID_CALL);
    runtime->record("setTextureStageState " + num(stage) + " " + num(state) + " " + num(value));
    stageStates[stage][state] = value;
    return RESULT_OK;
}

Result MemoryDevice::setSamplerState(uint32_t stage, SamplerState state, uint32_t value)
{
    if (!enter("setSamplerState") || stage >= 8 || state <= 0 || state >= SAMP_COUNT)
        return result(RESULT_INVALID_CALL);
    runtime->record("setSamplerState " + num(stage) + " " + num(state) + " " + num(value));
    samplerStates[stage][state] = value;
    return RESULT_OK;
}

// Null unbinds the stage and is logged as #0. Binding adds no reference, so a texture's count
// shows only what callers hold.
Result MemoryDevice::setTexture(uint32_t stage, Texture* texture)
{
    if (!enter("setTexture") || stage >= 8)
        return result(RESULT_INVALID_CALL);
    auto* t = static_cast<MemoryTexture*>(texture);
    if (t && !t->usable("setTexture"))
        return result(RESULT_INVALID_CALL);
    runtime->record("setTexture " + num(stage) + " #" + num(t ? t->id : 0));
    textures[stage] = t;
    return RESULT_OK;
}

Result MemoryDevice::setTransform(TransformKind kind, const Matrix& matrix)
{
    if (!enter("setTransform"))
        return result(RESULT_INVALID_CALL);
    runtime->record("setTransform " + num(kind));
    switch (kind) {
    case TRANSFORM_WORLD: world = matrix; break;
    case TRANSFORM_VIEW: view = matrix; break;
    case TRANSFORM_PROJECTION: projection = matrix; break;
    // An unknown kind is refused, though its line is already in the log.
    default: return result(RESULT_INVALID_CALL);
    }
    return RESULT_OK;
}

Result MemoryDevice::setMaterial(const Material&)
{
    if (!enter("setMaterial"))
        return result(RESULT_INVALID_CALL);
    // The values are not kept; a test can see only that a material was set.
    runtime->record("setMaterial");
    return RESULT_OK;
}

Result MemoryDevice::createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                                   Pool pool, Texture** texture)
{
    *texture = nullptr;
    if (!enter("createTexture"))
        return result(RESULT_INVALID_CALL);
    // Logged before any check, so refused creations can be counted too. Usage is written in hex,
    // the other numbers in decimal.
    runtime->record("createTexture " + num(width) + " " + num(height) + " " + num(levels) + " " + hex(usage) + " " +
                    num(format) + " " + num(pool));
    // Comes ahead of the argument checks, so a scripted failure wins over any other outcome and is
    // used up by it.
    if (runtime->textureFailures > 0) {
        --runtime->textureFailures;
        return runtime->textureFailureCode;
    }
    if (width == 0 || height == 0 || bytesPerPixel(format) == 0)
        return result(RESULT_INVALID_CALL);
    const bool target = (usage & USAGE_RENDER_TARGET) != 0;
    if (target && pool != POOL_DEFAULT) {
        runtime->violation("render-target texture outside the default pool");
        return result(RESULT_INVALID_CALL);
    }
    // Render targets and plain textures have separate format lists in the script. System-memory
    // textures skip the list, as the device does not draw from them.
    const std::set<int32_t>& formats = target ? runtime->script.renderTargetFormats : runtime->script.textureFormats;
    if (pool != POOL_SYSTEM_MEMORY && formats.count(format) == 0)
        return result(RESULT_INVALID_CALL);
    if (width > m_caps.maxTextureWidth || height > m_caps.maxTextureHeight)
        return result(RESULT_INVALID_CALL);
    // The square-only limit is likewise a limit of the device, so system-memory textures are
    // exempt.
    if ((m_caps.textureCaps & TEXTURECAPS_SQUARE_ONLY) && width != height && pool != POOL_SYSTEM_MEMORY) {
        runtime->violation("non-square texture on a square-only device");
        return result(RESULT_INVALID_CALL);
    }
    auto* made = new MemoryTexture(runtime, width, height, levels, usage, format, pool);
    runtime->track(made);
    *texture = made;
    return RESULT_OK;
}

Result MemoryDevice::createVertexBuffer(uint32_t size, uint32_t usage, Pool pool, VertexBuffer** buffer)
{
    *buffer = nullptr;
    // An empty buffer is refused before logging, so the call leaves no trace.
    if (!enter("createVertexBuffer") || size == 0)
        return result(RESULT_INVALID_CALL);
    runtime->record("createVertexBuffer " + num(size) + " " + hex(usage) + " " + num(pool));
    auto* made = new MemoryBuffer(runtime, "vertex buffer", size, usage, pool);
    runtime->track(made);
    *buffer = made;
    return RESULT_OK;
}

Result MemoryDevice::createIndexBuffer(uint32_t size, uint32_t usage, int32_t indexFormat, Pool pool,
                                       IndexBuffer** buffer)
{
    *buffer = nullptr;
    // Only 16-bit indices are supported.
    if (!enter("createIndexBuffer") || size == 0 || indexFormat != INDEX_16)
        return result(RESULT_INVALID_CALL);
    runtime->record("createIndexBuffer " + num(size) + " " + hex(usage) + " " + num(pool));
    auto* made = new MemoryBuffer(runtime, "index buffer", size, usage, pool);
    runtime->track(made);
    *buffer = made;
    return RESULT_OK;
}

Result MemoryDevice::createDepthStencilSurface(uint32_t width, uint32_t height, Format format, int32_t, bool,
                                               Surface** surface)
{
    *surface = nullptr;
    if (!enter("createDepthStencilSurface"))
        return result(RESULT_INVALID_CALL);
    runtime->record("createDepthStencilSurface " + num(width) + " " + num(height) + " " + num(format));
    // An unsupported depth format answers "not available", which lets callers fall back to another
    // format without causing a violation.
    if (!isDepthFormat(format) || runtime->script.depthFormats.count(format) == 0)
        return result(RESULT_NOT_AVAILABLE);
    // Placed in the default pool, so the caller must release it before a reset.
    auto* made = new MemorySurface(runtime, width, height, format, POOL_DEFAULT, USAGE_DEPTH_STENCIL, nullptr);
    runtime->track(made);
    *surface = made;
    return RESULT_OK;
}

Result MemoryDevice::createVertexDeclaration(const VertexElement* elements, VertexDeclaration** declarationOut)
{
    *declarationOut = nullptr;
    if (!enter("createVertexDeclaration"))
        return result(RESULT_INVALID_CALL);
    std::vector<VertexElement> list;
    for (const VertexElement* e = elements; e->stream != 0xFF; ++e) {
        // The list has no length, only an end element with stream 0xFF. The limit stops the walk
        // when that element is absent: 64 elements followed by the end pass, a 65th is reported.
        if (list.size() >= 64) {
            runtime->violation("vertex declaration without an end element");
            return result(RESULT_INVALID_CALL);
        }
        list.push_back(*e);
    }
    runtime->record("createVertexDeclaration " + num(static_cast<int64_t>(list.size())));
    auto* made = new MemoryDeclaration(runtime, std::move(list));
    runtime->track(made);
    *declarationOut = made;
    return RESULT_OK;
}

// Looks only at the frame of a blob: its size, version word and end word. A malformed blob is a
// violation, whereas a well-formed one too new for the device simply fails.
Result MemoryDevice::checkShader(const uint8_t* bytecode, uint32_t size, bool vertex)
{
    const char* what = vertex ? "vertex" : "pixel";
    // Eight bytes is the least that holds both a version word and an end word, and the stream is
    // made of whole 32-bit words.
    if (bytecode == nullptr || size < 8 || size % 4 != 0) {
        runtime->violation(std::string(what) + " shader blob of a bad size");
        return result(RESULT_INVALID_CALL);
    }
    const uint32_t version = readWord(bytecode);
    const uint32_t kindToken = vertex ? kVertexToken : kPixelToken;
    // The version word 0xFFFE0300 has the vertex mark on top, major 3 and minor 0. The caps
    // versions are read the same way, so 0xFFFE0200 there allows only major 2.
    const uint32_t major = (version >> 8) & 0xFF;
    const uint32_t allowed = ((vertex ? m_caps.vertexShaderVersion : m_caps.pixelShaderVersion) >> 8) & 0xFF;
    if ((version & 0xFFFF0000u) != kindToken || major < 2 || major > 3) {
        runtime->violation(std::string(what) + " shader blob with a bad version token");
        return result(RESULT_INVALID_CALL);
    }
    // Not a violation: the blob is valid, but the device's caps stop at a lower shader model.
    if (major > allowed)
        return result(RESULT_INVALID_CALL);
    if (readWord(bytecode + size - 4) != kEndToken) {
        runtime->violation(std::string(what) + " shader blob without its end token");
        return result(RESULT_INVALID_CALL);
    }
    return RESULT_OK;
}

Result MemoryDevice::createVertexShader(const uint8_t* bytecode, uint32_t size, VertexShader** shader)
{
    *shader = nullptr;
    if (!enter("createVertexShader"))
        return result(RESULT_INVALID_CALL);
    runtime->record("createVertexShader " + num(size));
    // Vertex and pixel shaders share the check; the flag selects the expected mark and the caps
    // field to compare with.
    const Result r = checkShader(bytecode, size, true);
    if (failed(r))
        return r;
    auto* made = new MemoryShader(runtime, "vertex shader", bytecode, size);
    runtime->track(made);
    *shader = made;
    return RESULT_OK;
}

Result MemoryDevice::createPixelShader(const uint8_t* bytecode, uint32_t size, PixelShader** shader)
{
    *shader = nullptr;
    if (!enter("createPixelShader"))
        return result(RESULT_INVALID_CALL);
    runtime->record("createPixelShader " + num(size));
    const Result r = checkShader(bytecode, size, false);
    // The refused blob makes no object, and the output stays null from above.
    if (failed(r))
        return r;
    auto* made = new MemoryShader(runtime, "pixel shader", bytecode, size);
    runtime->track(made);
    *shader = made;
    return RESULT_OK;
}

Result MemoryDevice::createEventQuery(Query** query)
{
    *query = nullptr;
    if (!enter("createEventQuery"))
        return result(RESULT_INVALID_CALL);
    auto* made = new MemoryQuery(runtime);
    runtime->track(made);
    *query = made;
    return RESULT_OK;
}

Result MemoryDevice::getBackBuffer(uint32_t index, Surface** surface)
{
    *surface = nullptr;
    if (!enter("getBackBuffer") || index != 0 || backBuffer == nullptr)
        return result(RESULT_INVALID_CALL);
    // The caller gets its own reference and must release it; reset reports a back buffer that is
    // still held.
    backBuffer->addRef();
    *surface = backBuffer;
    return RESULT_OK;
}

Result MemoryDevice::getDepthStencilSurface(Surface** surface)
{
    *surface = nullptr;
    if (!enter("getDepthStencilSurface"))
        return result(RESULT_INVALID_CALL);
    // No automatic depth surface was asked for in the present parameters, so there is none to
    // return.
    if (autoDepth == nullptr)
        return result(RESULT_NOT_AVAILABLE);
    autoDepth->addRef();
    *surface = autoDepth;
    return RESULT_OK;
}

Result MemoryDevice::setRenderTarget(uint32_t index, Surface* surface)
{
    if (!enter("setRenderTarget") || index != 0 || surface == nullptr)
        return result(RESULT_INVALID_CALL);
    auto* s = static_cast<MemorySurface*>(surface);
    if (!s->usable("setRenderTarget"))
        return result(RESULT_INVALID_CALL);
    // The surface must have been created as a render target. Levels of a texture carry the
    // texture's usage, so they pass if the texture does.
    if (!(s->desc.usage & USAGE_RENDER_TARGET)) {
        runtime->violation("render target without the render-target usage");
        return result(RESULT_INVALID_CALL);
    }
    // For a mip level the texture's id is logged, the same id that setTexture writes, so both
    // lines can be matched.
    runtime->record("setRenderTarget #" + num(s->owner ? s->owner->id : s->id));
    renderTarget = s;
    // Changing the target resets the viewport to its full size, so a custom viewport must be set
    // after this call.
    viewport = Viewport{0, 0, s->desc.width, s->desc.height, 0.0f, 1.0f};
    return RESULT_OK;
}

// Null is allowed and leaves no depth surface; a depth clear is then reported as misuse.
Result MemoryDevice::setDepthStencilSurface(Surface* surface)
{
    if (!enter("setDepthStencilSurface"))
        return result(RESULT_INVALID_CALL);
    auto* s = static_cast<MemorySurface*>(surface);
    if (s && !s->usable("setDepthStencilSurface"))
        return result(RESULT_INVALID_CALL);
    runtime->record("setDepthStencilSurface #" + num(s ? s->id : 0));
    depthStencil = s;
    return RESULT_OK;
}

Result MemoryDevice::getRenderTargetData(Surface* source, Surface* destination)
{
    if (!enter("getRenderTargetData"))
        return result(RESULT_INVALID_CALL);
    auto* from = static_cast<MemorySurface*>(source);
    auto* to = static_cast<MemorySurface*>(destination);
    if (!from || !to || !from->usable("getRenderTargetData") || !to->usable("getRenderTargetData"))
        return result(RESULT_INVALID_CALL);
    // The copy neither scales nor converts, so size and format must agree, and the destination
    // must be in system memory, where it can be locked.
    if (to->pool != POOL_SYSTEM_MEMORY || from->desc.width != to->desc.width || from->desc.height != to->desc.height ||
        from->desc.format != to->desc.format) {
        runtime->violation("getRenderTargetData between unlike surfaces");
        return result(RESULT_INVALID_CALL);
    }
    // Copies row by row and only the pixel bytes, which keeps the script's padding out of it.
    const size_t rowBytes = static_cast<size_t>(from->desc.width) * bytesPerPixel(from->desc.format);
    for (uint32_t y = 0; y < from->desc.height; ++y)
        std::memcpy(to->row(y), from->row(y), rowBytes);
    return RESULT_OK;
}

Result MemoryDevice::setVertexDeclaration(VertexDeclaration* value)
{
    if (!enter("setVertexDeclaration"))
        return result(RESULT_INVALID_CALL);
    auto* d = static_cast<MemoryDeclaration*>(value);
    if (d && !d->usable("setVertexDeclaration"))
        return result(RESULT_INVALID_CALL);
    runtime->record("setVertexDeclaration #" + num(d ? d->id : 0));
    // Only the pointer is stored; draw checks that the object is still alive.
    declaration = d;
    return RESULT_OK;
}

Result MemoryDevice::setStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride)
{
    if (!enter("setStreamSource") || stream >= 8)
        return result(RESULT_INVALID_CALL);
    auto* b = static_cast<MemoryBuffer*>(buffer);
    if (b && !b->usable("setStreamSource"))
        return result(RESULT_INVALID_CALL);
    runtime->record("setStreamSource " + num(stream) + " #" + num(b ? b->id : 0) + " " + num(offset) + " " +
                    num(stride));
    // Offset and stride are kept beside the buffer; draw copies those of stream 0 into its record.
    streams[stream] = b;
    streamOffsets[stream] = offset;
    streamStrides[stream] = stride;
    return RESULT_OK;
}

Result MemoryDevice::setIndices(IndexBuffer* buffer)
{
    if (!enter("setIndices"))
        return result(RESULT_INVALID_CALL);
    auto* b = static_cast<MemoryBuffer*>(buffer);
    if (b && !b->usable("setIndices"))
        return result(RESULT_INVALID_CALL);
    // Not logged; an indexed draw is where a missing buffer shows.
    indices = b;
    return RESULT_OK;
}

Result MemoryDevice::setVertexShader(VertexShader* shader)
{
    if (!enter("setVertexShader"))
        return result(RESULT_INVALID_CALL);
    auto* s = static_cast<MemoryShader*>(shader);
    if (s && !s->usable("setVertexShader"))
        return result(RESULT_INVALID_CALL);
    runtime->record("setVertexShader #" + num(s ? s->id : 0));
    // Null unbinds the shader, after which draw refuses to run.
    vertexShader = s;
    return RESULT_OK;
}

Result MemoryDevice::setPixelShader(PixelShader* shader)
{
    if (!enter("setPixelShader"))
        return result(RESULT_INVALID_CALL);
    auto* s = static_cast<MemoryShader*>(shader);
    if (s && !s->usable("setPixelShader"))
        return result(RESULT_INVALID_CALL);
    runtime->record("setPixelShader #" + num(s ? s->id : 0));
    pixelShader = s;
    return RESULT_OK;
}

namespace {
// Writes count registers of W values each from a packed array; N and W come from the table's type,
// so one function serves the float and integer tables.
template <typename T, size_t N, size_t W>
Result storeConstants(T (&table)[N][W], uint32_t reg, const T* data, uint32_t count)
{
    // Subtracting avoids overflow in reg + count: with 256 registers, reg 250 and count 10 are
    // refused because only 6 remain. reg < N is tested first, so the difference cannot wrap.
    if (data == nullptr || reg >= N || count > N - reg)
        return result(RESULT_INVALID_CALL);
    for (uint32_t r = 0; r < count; ++r)
        for (size_t c = 0; c < W; ++c)
            table[reg + r][c] = data[r * W + c];
    return RESULT_OK;
}
}  // namespace

Result MemoryDevice::setVertexShaderConstantF(uint32_t reg, const float* data, uint32_t count)
{
    if (!enter("setVertexShaderConstantF"))
        return result(RESULT_INVALID_CALL);
    // Logged before the range check, so a refused upload still leaves a line.
    runtime->record("setVertexShaderConstantF " + num(reg) + " " + num(count));
    return storeConstants(vertexConstants, reg, data, count);
}

Result MemoryDevice::setVertexShaderConstantI(uint32_t reg, const int32_t* data, uint32_t count)
{
    if (!enter("setVertexShaderConstantI"))
        return result(RESULT_INVALID_CALL);
    runtime->record("setVertexShaderConstantI " + num(reg) + " " + num(count));
    return storeConstants(vertexIntConstants, reg, data, count);
}

Result MemoryDevice::setVertexShaderConstantB(uint32_t reg, const int32_t* data, uint32_t count)
{
    // Boolean registers hold one value each, 16 in all, so a plain copy is enough. Here the range
    // is checked before logging, so a refused upload leaves no line.
    if (!enter("setVertexShaderConstantB") || data == nullptr || reg >= 16 || count > 16 - reg)
        return result(RESULT_INVALID_CALL);
    runtime->record("setVertexShaderConstantB " + num(reg) + " " + num(count));
    std::copy(data, data + count, vertexBoolConstants + reg);
    return RESULT_OK;
}

Result MemoryDevice::setPixelShaderConstantF(uint32_t reg, const float* data, uint32_t count)
{
    if (!enter("setPixelShaderConstantF"))
        return result(RESULT_INVALID_CALL);
    runtime->record("setPixelShaderConstantF " + num(reg) + " " + num(count));
    // Pixel constants have a table of their own; the same register number in the vertex table is
    // not affected.
    return storeConstants(pixelConstants, reg, data, count);
}

Result MemoryDevice::setPixelShaderConstantI(uint32_t reg, const int32_t* data, uint32_t count)
{
    if (!enter("setPixelShaderConstantI"))
        return result(RESULT_INVALID_CALL);
    runtime->record("setPixelShaderConstantI " + num(reg) + " " + num(count));
    return storeConstants(pixelIntConstants, reg, data, count);
}

Result MemoryDevice::setPixelShaderConstantB(uint32_t reg, const int32_t* data, uint32_t count)
{
    // With reg 12, at most 4 values fit.
    if (!enter("setPixelShaderConstantB") || data == nullptr || reg >= 16 || count > 16 - reg)
        return result(RESULT_INVALID_CALL);
    runtime->record("setPixelShaderConstantB " + num(reg) + " " + num(count));
    std::copy(data, data + count, pixelBoolConstants + reg);
    return RESULT_OK;
}

// Shared end of both draw calls, which have already passed enter(). It renders nothing: it checks
// the bound state and stores a record for tests to inspect.
Result MemoryDevice::draw(const MemoryDraw& d)
{
    if (!inScene) {
        runtime->violation("draw outside a scene");
        return result(RESULT_INVALID_CALL);
    }
    if (declaration == nullptr || vertexShader == nullptr || pixelShader == nullptr || streams[0] == nullptr) {
        runtime->violation("draw without a declaration, shaders or stream 0");
        return result(RESULT_INVALID_CALL);
    }
    // Binding adds no reference, so an object may have been released since it was set; usable()
    // reports such a use by name.
    for (MemoryObject* used :
         std::initializer_list<MemoryObject*>{declaration, vertexShader, pixelShader, streams[0]}) {
        if (!used->usable("draw"))
            return result(RESULT_INVALID_CALL);
    }
    // The vertex data must be unlocked before it is drawn from.
    if (streams[0]->locked) {
        runtime->violation("draw from a locked vertex buffer");
        return result(RESULT_INVALID_CALL);
    }
    // Stores ids instead of pointers, so the record keeps what was bound at this moment, whatever
    // is bound or released later. Texture id 0 means that stage 0 was empty.
    MemoryDraw recorded = d;
    recorded.declaration = declaration->id;
    recorded.vertexShader = vertexShader->id;
    recorded.pixelShader = pixelShader->id;
    recorded.texture0 = textures[0] ? textures[0]->id : 0;
    recorded.stream0 = streams[0]->id;
    recorded.stream0Offset = streamOffsets[0];
    recorded.stream0Stride = streamStrides[0];
    draws.push_back(recorded);
    runtime->record("draw " + num(d.type) + " " + num(d.start) + " " + num(d.primitiveCount) +
                    (d.indexed ? " indexed" : ""));
    return RESULT_OK;
}

Result MemoryDevice::drawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount)
{
    if (!enter("drawPrimitive"))
        return result(RESULT_INVALID_CALL);
    // The fields left unset keep their defaults until draw fills in the bound state.
    MemoryDraw d;
    d.type = type;
    d.start = startVertex;
    d.primitiveCount = primitiveCount;
    return draw(d);
}

// The base vertex, lowest index and vertex count are not looked at, so a test sees only the type,
// first index and primitive count.
Result MemoryDevice::drawIndexedPrimitive(PrimitiveType type, int32_t, uint32_t, uint32_t, uint32_t startIndex,
                                          uint32_t primitiveCount)
{
    if (!enter("drawIndexedPrimitive"))
        return result(RESULT_INVALID_CALL);
    // A released index buffer adds two violations, the one from usable() and this one; an unset
    // buffer adds only this one.
    if (indices == nullptr || !indices->usable("drawIndexedPrimitive")) {
        runtime->violation("indexed draw without an index buffer");
        return result(RESULT_INVALID_CALL);
    }
    MemoryDraw d;
    d.type = type;
    d.indexed = true;
    d.start = startIndex;
    d.primitiveCount = primitiveCount;
    return draw(d);
}

}  // namespace d3d9
