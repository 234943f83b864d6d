#pragma once

// A Direct3D-9-shaped device interface of our own: the runtime, adapter
// queries, the device and its resources (textures, surfaces, buffers, vertex
// declarations, shaders, queries), with the operations the Direct3D 9 render
// back end uses. Formats and primitive types keep the numbers the back end
// uses; everything else is numbered here.
//
// Two implementations: the production runtime (D3D9Runtime.h), which has no
// Direct3D 9 on this platform and fails to open, and the in-memory device
// of the tests (tests/support/d3d9/D3D9MemoryDevice.h).
//
// Objects are reference counted: every create or get hands out one reference
// that the caller gives back with release().

#include <cstdint>

namespace d3d9 {

// Call results. OK is 0; failures are negative when read as int32.
using Result = int32_t;
enum : uint32_t {
    RESULT_OK = 0,
    RESULT_STILL_DRAWING = 1,  // a query's data is not ready yet
    RESULT_INVALID_CALL = 0xA3D90001u,
    RESULT_DEVICE_LOST = 0xA3D90002u,
    RESULT_DEVICE_NOT_RESET = 0xA3D90003u,
    RESULT_DRIVER_INTERNAL_ERROR = 0xA3D90004u,
    RESULT_OUT_OF_VIDEO_MEMORY = 0xA3D90005u,
    RESULT_NOT_AVAILABLE = 0xA3D90006u,
    RESULT_DEVICE_REMOVED = 0xA3D90007u,
    RESULT_OUT_OF_MEMORY = 0xA3D90008u,
};
inline bool succeeded(Result r)
{
    return r >= 0;
}
inline bool failed(Result r)
{
    return r < 0;
}
inline Result result(uint32_t code)
{
    return static_cast<Result>(code);
}

enum Format : int32_t {
    FORMAT_UNKNOWN = 0,
    FORMAT_R8G8B8 = 20,
    FORMAT_A8R8G8B8 = 21,
    FORMAT_X8R8G8B8 = 22,
    FORMAT_R5G6B5 = 23,
    FORMAT_X1R5G5B5 = 24,
    FORMAT_A1R5G5B5 = 25,
    FORMAT_A4R4G4B4 = 26,
    FORMAT_D32 = 71,
    FORMAT_D15S1 = 73,
    FORMAT_D24S8 = 75,
    FORMAT_D24X8 = 77,
    FORMAT_D24X4S4 = 79,
    FORMAT_D16 = 80,
};
// Bytes per pixel of a format (0 for formats without pixels in memory).
int32_t bytesPerPixel(Format format);
bool isDepthFormat(Format format);

enum PrimitiveType : int32_t {
    PRIMITIVE_POINT_LIST = 1,
    PRIMITIVE_LINE_LIST = 2,
    PRIMITIVE_LINE_STRIP = 3,
    PRIMITIVE_TRIANGLE_LIST = 4,
    PRIMITIVE_TRIANGLE_STRIP = 5,
    PRIMITIVE_TRIANGLE_FAN = 6,
};

enum Pool : int32_t { POOL_DEFAULT = 0, POOL_MANAGED = 1, POOL_SYSTEM_MEMORY = 2 };
enum DeviceType : int32_t { DEVICE_HAL = 1 };
enum ResourceType : int32_t { RESOURCE_SURFACE = 1, RESOURCE_TEXTURE = 3 };

// Usage bits of resources and of format checks.
enum : uint32_t {
    USAGE_RENDER_TARGET = 0x1,
    USAGE_DEPTH_STENCIL = 0x2,
    USAGE_WRITE_ONLY = 0x8,
    USAGE_DO_NOT_CLIP = 0x20,
    USAGE_DYNAMIC = 0x200,
    USAGE_AUTOGEN_MIPMAP = 0x400,
};

// Lock flags.
enum : uint32_t {
    LOCK_NONE = 0,
    LOCK_READ_ONLY = 0x10,
    LOCK_NO_OVERWRITE = 0x1000,
    LOCK_DISCARD = 0x2000,
};

// Clear flags.
enum : uint32_t { CLEAR_TARGET = 1, CLEAR_ZBUFFER = 2, CLEAR_STENCIL = 4 };

// Device creation behaviour bits.
enum : uint32_t {
    CREATE_SOFTWARE_VERTEX_PROCESSING = 0x20,
    CREATE_HARDWARE_VERTEX_PROCESSING = 0x40,
    CREATE_FPU_PRESERVE = 0x2,
};

enum SwapEffect : int32_t { SWAP_DISCARD = 1 };
enum : uint32_t { PRESENT_INTERVAL_ONE = 1 };
enum : int32_t { INDEX_16 = 101 };

enum RenderState : int32_t {
    RS_ZENABLE = 1,
    RS_ZWRITEENABLE,
    RS_ZFUNC,
    RS_ALPHABLENDENABLE,
    RS_SEPARATEALPHABLENDENABLE,
    RS_SRCBLEND,
    RS_DESTBLEND,
    RS_SRCBLENDALPHA,
    RS_DESTBLENDALPHA,
    RS_BLENDOPALPHA,
    RS_DITHERENABLE,
    RS_SPECULARENABLE,
    RS_LIGHTING,
    RS_AMBIENT,
    RS_COLORVERTEX,
    RS_CULLMODE,
    RS_MULTISAMPLEANTIALIAS,
    RS_CLIPPING,
    RS_COUNT
};

enum Blend : uint32_t {
    BLEND_ZERO = 1,
    BLEND_ONE,
    BLEND_SRCCOLOR,
    BLEND_INVSRCCOLOR,
    BLEND_SRCALPHA,
    BLEND_INVSRCALPHA,
    BLEND_DESTALPHA,
    BLEND_INVDESTALPHA,
    BLEND_DESTCOLOR,
    BLEND_INVDESTCOLOR,
    BLEND_SRCALPHASAT,
};
enum : uint32_t { BLENDOP_ADD = 1 };
enum Cull : uint32_t { CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3 };
enum Compare : uint32_t { CMP_LESSEQUAL = 4, CMP_GREATER = 5 };

enum TextureStageState : int32_t {
    TSS_COLOROP = 1,
    TSS_ALPHAOP,
    TSS_ALPHAARG1,
    TSS_ALPHAARG2,
    TSS_TEXCOORDINDEX,
    TSS_COUNT
};
enum TextureOp : uint32_t { TOP_DISABLE = 1, TOP_MODULATE = 4 };
enum TextureArg : uint32_t { TA_CURRENT = 1, TA_TEXTURE = 2 };

enum SamplerState : int32_t {
    SAMP_ADDRESSU = 1,
    SAMP_ADDRESSV,
    SAMP_ADDRESSW,
    SAMP_MAGFILTER,
    SAMP_MINFILTER,
    SAMP_MIPFILTER,
    SAMP_COUNT
};
enum Filter : uint32_t { FILTER_NONE = 0, FILTER_POINT = 1, FILTER_LINEAR = 2 };
enum Address : uint32_t { ADDRESS_WRAP = 1, ADDRESS_MIRROR = 2, ADDRESS_CLAMP = 3 };

enum TransformKind : int32_t { TRANSFORM_VIEW = 2, TRANSFORM_PROJECTION = 3, TRANSFORM_WORLD = 256 };

// Vertex declaration elements.
enum DeclType : uint8_t { DECL_FLOAT1 = 0, DECL_FLOAT2 = 1, DECL_FLOAT3 = 2, DECL_FLOAT4 = 3, DECL_UNUSED = 17 };
enum DeclUsage : uint8_t {
    USAGE_POSITION = 0,
    USAGE_BLENDWEIGHT = 1,
    USAGE_NORMAL = 3,
    USAGE_TEXCOORD = 5,
    USAGE_COLOR = 10,
};
struct VertexElement {
    uint16_t stream;
    uint16_t offset;
    uint8_t type;
    uint8_t method;
    uint8_t usage;
    uint8_t usageIndex;
};
// The element that ends a declaration.
constexpr VertexElement DECL_END = {0xFF, 0, DECL_UNUSED, 0, 0, 0};

enum MultiSample : int32_t { MULTISAMPLE_NONE = 0 };

struct DisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refreshRate = 0;
    Format format = FORMAT_UNKNOWN;
};

struct AdapterIdentifier {
    char driver[512] = {};
    char description[512] = {};
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
    uint32_t subSystemId = 0;
};

// Capability bits of Caps::textureCaps.
enum : uint32_t { TEXTURECAPS_SQUARE_ONLY = 0x20 };

struct Caps {
    uint32_t textureCaps = 0;
    uint32_t vertexProcessingCaps = 0;  // 0: no hardware vertex processing
    uint32_t maxTextureWidth = 0;
    uint32_t maxTextureHeight = 0;
    uint32_t vertexShaderVersion = 0;  // major << 8 | minor
    uint32_t pixelShaderVersion = 0;
};

struct PresentParameters {
    uint32_t backBufferWidth = 0;
    uint32_t backBufferHeight = 0;
    Format backBufferFormat = FORMAT_UNKNOWN;
    uint32_t backBufferCount = 0;
    int32_t multiSampleType = 0;
    uint32_t multiSampleQuality = 0;
    int32_t swapEffect = 0;
    void* deviceWindow = nullptr;
    bool windowed = false;
    bool enableAutoDepthStencil = false;
    Format autoDepthStencilFormat = FORMAT_UNKNOWN;
    uint32_t refreshRate = 0;
    uint32_t presentationInterval = 0;
};

struct Viewport {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    float minZ = 0.0f;
    float maxZ = 1.0f;
};

struct SurfaceDesc {
    Format format = FORMAT_UNKNOWN;
    uint32_t usage = 0;
    Pool pool = POOL_DEFAULT;
    uint32_t width = 0;
    uint32_t height = 0;
};

struct LockedRect {
    int32_t pitch = 0;
    void* bits = nullptr;
};

struct Matrix {
    float m[16];
};

struct Material {
    float diffuse[4];
    float ambient[4];
    float specular[4];
    float emissive[4];
    float power;
};

class Unknown {
public:
    virtual uint32_t addRef() = 0;
    virtual uint32_t release() = 0;

protected:
    virtual ~Unknown() = default;
};

class Surface : public Unknown {
public:
    virtual Result getDesc(SurfaceDesc* desc) = 0;
    virtual Result lockRect(LockedRect* locked, uint32_t flags) = 0;
    virtual Result unlockRect() = 0;
};

class Texture : public Unknown {
public:
    virtual uint32_t getLevelCount() = 0;
    virtual Result getLevelDesc(uint32_t level, SurfaceDesc* desc) = 0;
    virtual Result getSurfaceLevel(uint32_t level, Surface** surface) = 0;
    virtual Result lockRect(uint32_t level, LockedRect* locked, uint32_t flags) = 0;
    virtual Result unlockRect(uint32_t level) = 0;
};

class VertexBuffer : public Unknown {
public:
    virtual Result lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual Result unlock() = 0;
};

class IndexBuffer : public Unknown {
public:
    virtual Result lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual Result unlock() = 0;
};

class VertexDeclaration : public Unknown {};
class VertexShader : public Unknown {};
class PixelShader : public Unknown {};

class Query : public Unknown {
public:
    virtual Result issueEnd() = 0;
    // RESULT_OK when done, RESULT_STILL_DRAWING while the device works.
    virtual Result getData() = 0;
};

class Device : public Unknown {
public:
    virtual Result testCooperativeLevel() = 0;
    virtual Result reset(PresentParameters* parameters) = 0;
    virtual Result present() = 0;
    virtual Result beginScene() = 0;
    virtual Result endScene() = 0;
    virtual Result clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) = 0;
    virtual Result setViewport(const Viewport& viewport) = 0;
    virtual Result getDeviceCaps(Caps* caps) = 0;
    virtual uint32_t getAvailableTextureMem() = 0;
    virtual Result evictManagedResources() = 0;

    virtual Result setRenderState(RenderState state, uint32_t value) = 0;
    virtual Result setTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) = 0;
    virtual Result setSamplerState(uint32_t stage, SamplerState state, uint32_t value) = 0;
    virtual Result setTexture(uint32_t stage, Texture* texture) = 0;
    virtual Result setTransform(TransformKind kind, const Matrix& matrix) = 0;
    virtual Result setMaterial(const Material& material) = 0;

    virtual Result createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                                 Pool pool, Texture** texture) = 0;
    virtual Result createVertexBuffer(uint32_t size, uint32_t usage, Pool pool, VertexBuffer** buffer) = 0;
    virtual Result createIndexBuffer(uint32_t size, uint32_t usage, int32_t indexFormat, Pool pool,
                                     IndexBuffer** buffer) = 0;
    virtual Result createDepthStencilSurface(uint32_t width, uint32_t height, Format format, int32_t multiSample,
                                             bool discard, Surface** surface) = 0;
    virtual Result createVertexDeclaration(const VertexElement* elements, VertexDeclaration** declaration) = 0;
    virtual Result createVertexShader(const uint8_t* bytecode, uint32_t size, VertexShader** shader) = 0;
    virtual Result createPixelShader(const uint8_t* bytecode, uint32_t size, PixelShader** shader) = 0;
    virtual Result createEventQuery(Query** query) = 0;

    virtual Result getBackBuffer(uint32_t index, Surface** surface) = 0;
    virtual Result getDepthStencilSurface(Surface** surface) = 0;
    virtual Result setRenderTarget(uint32_t index, Surface* surface) = 0;
    virtual Result setDepthStencilSurface(Surface* surface) = 0;
    virtual Result getRenderTargetData(Surface* renderTarget, Surface* destination) = 0;

    virtual Result setVertexDeclaration(VertexDeclaration* declaration) = 0;
    virtual Result setStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) = 0;
    virtual Result setIndices(IndexBuffer* buffer) = 0;
    virtual Result setVertexShader(VertexShader* shader) = 0;
    virtual Result setPixelShader(PixelShader* shader) = 0;
    virtual Result setVertexShaderConstantF(uint32_t reg, const float* data, uint32_t count) = 0;
    virtual Result setVertexShaderConstantI(uint32_t reg, const int32_t* data, uint32_t count) = 0;
    virtual Result setVertexShaderConstantB(uint32_t reg, const int32_t* data, uint32_t count) = 0;
    virtual Result setPixelShaderConstantF(uint32_t reg, const float* data, uint32_t count) = 0;
    virtual Result setPixelShaderConstantI(uint32_t reg, const int32_t* data, uint32_t count) = 0;
    virtual Result setPixelShaderConstantB(uint32_t reg, const int32_t* data, uint32_t count) = 0;
    virtual Result drawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    virtual Result drawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                                        uint32_t startIndex, uint32_t primitiveCount) = 0;
};

// The adapter-level interface that creates devices.
class Direct3D : public Unknown {
public:
    virtual Result getAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) = 0;
    virtual Result getAdapterIdentifier(uint32_t adapter, AdapterIdentifier* identifier) = 0;
    virtual Result checkDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat, uint32_t usage,
                                     ResourceType resource, Format format) = 0;
    virtual Result checkDepthStencilMatch(uint32_t adapter, DeviceType type, Format adapterFormat,
                                          Format renderTargetFormat, Format depthFormat) = 0;
    virtual Result checkDeviceMultiSampleType(uint32_t adapter, DeviceType type, Format format, bool windowed,
                                              int32_t samples, uint32_t* qualityLevels) = 0;
    virtual Result getDeviceCaps(uint32_t adapter, DeviceType type, Caps* caps) = 0;
    virtual Result createDevice(uint32_t adapter, DeviceType type, void* window, uint32_t behaviour,
                                PresentParameters* parameters, Device** device) = 0;
};

// The loadable runtime: the system library that makes Direct3D objects, and
// the adapter memory query made once at device creation.
class Runtime {
public:
    virtual ~Runtime() = default;
    // Loads the runtime library; false when it is not installed.
    virtual bool open() = 0;
    // Looks up the creation entry point; false when the library lacks it.
    virtual bool findCreate() = 0;
    // The Direct3D object for the SDK version, or none.
    virtual Direct3D* create(uint32_t sdkVersion) = 0;
    virtual void close() = 0;
    // Dedicated video + dedicated system + shared system memory of the first
    // adapter with an output, in bytes; 0 when none can be read.
    virtual uint64_t queryVideoMemory() = 0;
};

// Releases an object and clears the pointer.
template <typename T>
inline void releaseObject(T*& object)
{
    if (object != nullptr) {
        object->release();
        object = nullptr;
    }
}

}  // namespace d3d9
