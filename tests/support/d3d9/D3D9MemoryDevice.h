#pragma once

// The in-memory Direct3D 9 runtime and device: resources live in CPU memory
// (textures and surfaces with padded, configurable row pitches), adapter
// capabilities, formats, multisampling and device loss are scripted, and
// every call is checked and recorded so tests can assert on what a back end
// did. Nothing is rasterised: draws are recorded, clears fill the target.
//
// Checks (each failure is added to violations() and the call fails with
// RESULT_INVALID_CALL where the call has a result): begin/end scene pairing
// and drawing outside a scene, double locks and unlocks without a lock,
// calls on released objects, calls from a thread other than the creator's,
// shader blobs with a wrong version token or without the end token, a reset
// while default-pool resources are alive.
//
// Released objects stay allocated (marked dead) until the runtime is
// destroyed, so a use after release is reported instead of crashing.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/d3d9/D3D9Api.h"

namespace d3d9 {

// What the scripted adapter reports.
struct MemoryScript {
    bool runtimeOpens = true;
    bool hasCreateEntry = true;
    bool createSucceeds = true;
    uint64_t videoMemory = 512ull * 1024 * 1024;

    DisplayMode desktop = {1024, 768, 60, FORMAT_X8R8G8B8};
    bool identifierFails = false;
    std::string description = "Memory Adapter";
    std::string driver = "memory.drv";
    uint32_t vendorId = 0x1234, deviceId = 0x5678, subSystemId = 0x9ABCDEF0;

    // Formats accepted by checkDeviceFormat.
    std::set<int32_t> displayFormats = {FORMAT_X8R8G8B8, FORMAT_R5G6B5, FORMAT_X1R5G5B5};
    std::set<int32_t> textureFormats = {FORMAT_A8R8G8B8, FORMAT_X8R8G8B8, FORMAT_R5G6B5,
                                        FORMAT_X1R5G5B5, FORMAT_A1R5G5B5, FORMAT_A4R4G4B4};
    std::set<int32_t> renderTargetFormats = {FORMAT_A8R8G8B8, FORMAT_X8R8G8B8, FORMAT_R5G6B5, FORMAT_X1R5G5B5,
                                             FORMAT_A4R4G4B4};
    std::set<int32_t> depthFormats = {FORMAT_D16, FORMAT_D24X8, FORMAT_D24S8, FORMAT_D32};
    // Multisample counts accepted (0 always is).
    std::set<int32_t> multiSamples = {};
    uint32_t qualityLevels = 1;

    bool capsFail = false;
    Caps caps = {0, 1, 4096, 4096, 0x0200, 0x0200};
    Result createDeviceResult = RESULT_OK;
    uint32_t availableTextureMem = 256u * 1024 * 1024;
    // Bytes added to every row pitch of lockable pixel storage.
    int32_t pitchPadding = 0;
};

// One recorded draw.
struct MemoryDraw {
    PrimitiveType type = PRIMITIVE_TRIANGLE_LIST;
    bool indexed = false;
    uint32_t start = 0;
    uint32_t primitiveCount = 0;
    int32_t declaration = 0;  // object ids, 0 for none
    int32_t vertexShader = 0;
    int32_t pixelShader = 0;
    int32_t texture0 = 0;
    int32_t stream0 = 0;
    uint32_t stream0Offset = 0;
    uint32_t stream0Stride = 0;
};

class MemoryDevice;
class MemoryObject;

class MemoryRuntime final : public Runtime {
public:
    MemoryRuntime();
    ~MemoryRuntime() override;

    bool open() override;
    bool findCreate() override;
    Direct3D* create(uint32_t sdkVersion) override;
    void close() override;
    uint64_t queryVideoMemory() override;

    MemoryScript script;

    // --- inspection -----------------------------------------------------
    MemoryDevice* device() const { return m_device; }
    const std::vector<std::string>& violations() const { return m_violations; }
    void clearViolations() { m_violations.clear(); }
    // Every call, one line each: "name arg arg ...".
    const std::vector<std::string>& calls() const { return m_calls; }
    int countCalls(const std::string& prefix) const;
    void clearCalls() { m_calls.clear(); }
    int32_t liveObjects() const;
    uint32_t lastSdkVersion() const { return m_sdkVersion; }
    bool isOpen() const { return m_open; }

    // --- device loss script ---------------------------------------------
    // The device reports lost for `lostTests` cooperative-level tests, then
    // "not reset" until a reset succeeds.
    void loseDevice(int32_t lostTests = 0);
    // Makes the next `count` resets fail with the code.
    void failResets(int32_t count, Result code);
    // Makes the next `count` texture creations fail with the code.
    void failTextureCreations(int32_t count, Result code);

    // Used by the objects.
    void violation(const std::string& text);
    void record(const std::string& line);
    bool checkThread(const char* call);
    int32_t nextId() { return ++m_lastId; }
    void track(MemoryObject* object);
    void setDevice(MemoryDevice* device) { m_device = device; }
    // Live default-pool resources other than the device's swap chain.
    int32_t liveDefaultResources(const MemoryDevice* device) const;

    int32_t lostTestsLeft = 0;
    int32_t resetFailures = 0;
    Result resetFailureCode = RESULT_OK;
    int32_t textureFailures = 0;
    Result textureFailureCode = RESULT_OK;
    int32_t cooperative = 0;  // 0 ok, 1 lost, 2 not reset

private:
    std::vector<std::unique_ptr<MemoryObject>> m_objects;
    std::vector<std::string> m_violations;
    std::vector<std::string> m_calls;
    MemoryDevice* m_device = nullptr;
    std::thread::id m_thread;
    int32_t m_lastId = 0;
    uint32_t m_sdkVersion = 0;
    bool m_open = false;
};

// The base of every in-memory object: reference count, id, alive flag.
class MemoryObject {
public:
    MemoryObject(MemoryRuntime* runtime, const char* kind);
    virtual ~MemoryObject() = default;
    uint32_t addRefImpl();
    uint32_t releaseImpl();
    // False (and a violation) when the object was released or the call comes
    // from another thread.
    bool usable(const char* call) const;

    MemoryRuntime* runtime;
    std::string kind;
    int32_t id;
    int32_t refs = 1;
    bool alive = true;
    Pool pool = POOL_MANAGED;
};

// Pixel storage of one surface (a texture level, the back buffer, a depth
// surface).
class MemorySurface final : public Surface, public MemoryObject {
public:
    MemorySurface(MemoryRuntime* runtime, uint32_t width, uint32_t height, Format format, Pool pool, uint32_t usage,
                  MemoryObject* owner);
    uint32_t addRef() override;
    uint32_t release() override;
    Result getDesc(SurfaceDesc* desc) override;
    Result lockRect(LockedRect* locked, uint32_t flags) override;
    Result unlockRect() override;

    // Fills every pixel with the colour (A8R8G8B8), converted to the format.
    void fill(uint32_t argb);
    uint8_t* row(uint32_t y) { return pixels.data() + static_cast<size_t>(y) * pitch; }

    SurfaceDesc desc;
    int32_t pitch = 0;
    std::vector<uint8_t> pixels;
    bool locked = false;
    MemoryObject* owner;  // the texture of a level, else none
};

class MemoryTexture final : public Texture, public MemoryObject {
public:
    MemoryTexture(MemoryRuntime* runtime, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                  Format format, Pool pool);
    uint32_t addRef() override;
    uint32_t release() override;
    uint32_t getLevelCount() override;
    Result getLevelDesc(uint32_t level, SurfaceDesc* desc) override;
    Result getSurfaceLevel(uint32_t level, Surface** surface) override;
    Result lockRect(uint32_t level, LockedRect* locked, uint32_t flags) override;
    Result unlockRect(uint32_t level) override;

    std::vector<MemorySurface*> levels;
    uint32_t usage;
};

class MemoryBuffer final : public VertexBuffer, public IndexBuffer, public MemoryObject {
public:
    MemoryBuffer(MemoryRuntime* runtime, const char* kind, uint32_t size, uint32_t usage, Pool pool);
    uint32_t addRef() override;
    uint32_t release() override;
    Result lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override;
    Result unlock() override;

    // Left uninitialised, as device memory is (and large buffers stay cheap).
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t size;
    uint32_t usage;
    bool locked = false;
    uint32_t lastLockFlags = 0;
};

class MemoryDeclaration final : public VertexDeclaration, public MemoryObject {
public:
    MemoryDeclaration(MemoryRuntime* runtime, std::vector<VertexElement> elements);
    uint32_t addRef() override;
    uint32_t release() override;
    std::vector<VertexElement> elements;
};

class MemoryShader final : public VertexShader, public PixelShader, public MemoryObject {
public:
    MemoryShader(MemoryRuntime* runtime, const char* kind, const uint8_t* bytecode, uint32_t size);
    uint32_t addRef() override;
    uint32_t release() override;
    std::vector<uint8_t> bytecode;
};

class MemoryQuery final : public Query, public MemoryObject {
public:
    explicit MemoryQuery(MemoryRuntime* runtime);
    uint32_t addRef() override;
    uint32_t release() override;
    Result issueEnd() override;
    Result getData() override;
    bool issued = false;
};

class MemoryDirect3D final : public Direct3D, public MemoryObject {
public:
    explicit MemoryDirect3D(MemoryRuntime* runtime);
    uint32_t addRef() override;
    uint32_t release() override;
    Result getAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) override;
    Result getAdapterIdentifier(uint32_t adapter, AdapterIdentifier* identifier) override;
    Result checkDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat, uint32_t usage,
                             ResourceType resource, Format format) override;
    Result checkDepthStencilMatch(uint32_t adapter, DeviceType type, Format adapterFormat, Format renderTargetFormat,
                                  Format depthFormat) override;
    Result checkDeviceMultiSampleType(uint32_t adapter, DeviceType type, Format format, bool windowed, int32_t samples,
                                      uint32_t* qualityLevels) override;
    Result getDeviceCaps(uint32_t adapter, DeviceType type, Caps* caps) override;
    Result createDevice(uint32_t adapter, DeviceType type, void* window, uint32_t behaviour,
                        PresentParameters* parameters, Device** device) override;
};

class MemoryDevice final : public Device, public MemoryObject {
public:
    MemoryDevice(MemoryRuntime* runtime, const PresentParameters& parameters, uint32_t behaviour);
    uint32_t addRef() override;
    uint32_t release() override;

    Result testCooperativeLevel() override;
    Result reset(PresentParameters* parameters) override;
    Result present() override;
    Result beginScene() override;
    Result endScene() override;
    Result clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override;
    Result setViewport(const Viewport& viewport) override;
    Result getDeviceCaps(Caps* caps) override;
    uint32_t getAvailableTextureMem() override;
    Result evictManagedResources() override;
    Result setRenderState(RenderState state, uint32_t value) override;
    Result setTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) override;
    Result setSamplerState(uint32_t stage, SamplerState state, uint32_t value) override;
    Result setTexture(uint32_t stage, Texture* texture) override;
    Result setTransform(TransformKind kind, const Matrix& matrix) override;
    Result setMaterial(const Material& material) override;
    Result createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format, Pool pool,
                         Texture** texture) override;
    Result createVertexBuffer(uint32_t size, uint32_t usage, Pool pool, VertexBuffer** buffer) override;
    Result createIndexBuffer(uint32_t size, uint32_t usage, int32_t indexFormat, Pool pool,
                             IndexBuffer** buffer) override;
    Result createDepthStencilSurface(uint32_t width, uint32_t height, Format format, int32_t multiSample, bool discard,
                                     Surface** surface) override;
    Result createVertexDeclaration(const VertexElement* elements, VertexDeclaration** declaration) override;
    Result createVertexShader(const uint8_t* bytecode, uint32_t size, VertexShader** shader) override;
    Result createPixelShader(const uint8_t* bytecode, uint32_t size, PixelShader** shader) override;
    Result createEventQuery(Query** query) override;
    Result getBackBuffer(uint32_t index, Surface** surface) override;
    Result getDepthStencilSurface(Surface** surface) override;
    Result setRenderTarget(uint32_t index, Surface* surface) override;
    Result setDepthStencilSurface(Surface* surface) override;
    Result getRenderTargetData(Surface* renderTarget, Surface* destination) override;
    Result setVertexDeclaration(VertexDeclaration* declaration) override;
    Result setStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) override;
    Result setIndices(IndexBuffer* buffer) override;
    Result setVertexShader(VertexShader* shader) override;
    Result setPixelShader(PixelShader* shader) override;
    Result setVertexShaderConstantF(uint32_t reg, const float* data, uint32_t count) override;
    Result setVertexShaderConstantI(uint32_t reg, const int32_t* data, uint32_t count) override;
    Result setVertexShaderConstantB(uint32_t reg, const int32_t* data, uint32_t count) override;
    Result setPixelShaderConstantF(uint32_t reg, const float* data, uint32_t count) override;
    Result setPixelShaderConstantI(uint32_t reg, const int32_t* data, uint32_t count) override;
    Result setPixelShaderConstantB(uint32_t reg, const int32_t* data, uint32_t count) override;
    Result drawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override;
    Result drawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                                uint32_t startIndex, uint32_t primitiveCount) override;

    // --- inspection -----------------------------------------------------
    PresentParameters parameters;
    uint32_t behaviour;
    bool inScene = false;
    int32_t presents = 0;
    int32_t resets = 0;
    Viewport viewport;
    uint32_t renderStates[RS_COUNT] = {};
    uint32_t stageStates[8][TSS_COUNT] = {};
    uint32_t samplerStates[8][SAMP_COUNT] = {};
    MemoryTexture* textures[8] = {};
    Matrix world = {}, view = {}, projection = {};
    float vertexConstants[256][4] = {};
    float pixelConstants[224][4] = {};
    int32_t vertexIntConstants[16][4] = {};
    int32_t pixelIntConstants[16][4] = {};
    int32_t vertexBoolConstants[16] = {};
    int32_t pixelBoolConstants[16] = {};
    MemorySurface* backBuffer = nullptr;
    MemorySurface* autoDepth = nullptr;
    MemorySurface* renderTarget = nullptr;
    MemorySurface* depthStencil = nullptr;
    MemoryDeclaration* declaration = nullptr;
    MemoryShader* vertexShader = nullptr;
    MemoryShader* pixelShader = nullptr;
    MemoryBuffer* streams[8] = {};
    uint32_t streamOffsets[8] = {};
    uint32_t streamStrides[8] = {};
    MemoryBuffer* indices = nullptr;
    std::vector<MemoryDraw> draws;

private:
    bool enter(const char* call);
    void makeSwapChain();
    Result checkShader(const uint8_t* bytecode, uint32_t size, bool vertex);
    Result draw(const MemoryDraw& draw);
    Caps m_caps;
};

}  // namespace d3d9
