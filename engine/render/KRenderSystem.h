#pragma once

// The abstract graphics device: one per game window. It draws KGeometry
// descriptions, creates the device objects (pictures, textures, shader
// programs, static geometry), keeps the matrices shaders receive and presents
// frames. Who implements it: KRenderSystemGL and KRenderSystemDX9 (the back
// ends); the program reaches them only through the recording renderer
// (KDeferredRenderer), which implements the same interface.
//
// Threads: a back end is used by the main thread only (the thread that made
// the window and replays recorded frames; the back ends assert it). The constants map and the stage
// records are unguarded; only the first computation of the built-in uniform
// keys tolerates several threads.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <thread>

#include "engine/math/Matrix4.h"
#include "engine/render/KGraphicState.h"
#include "engine/system/KString.h"

class KGeometry;
class KGraphic;
class KTexture;
class KShaderProgram;
class KStaticGeometry;
struct KShaderUniform;

using KRenderSystemType = int32_t;
enum : KRenderSystemType {
    K_RENDER_NONE = 0,
    K_RENDER_OPENGL = 1,
    K_RENDER_DIRECT3D9 = 3,
};

// Capability bits (KRenderSystem::isCapable), filled by createGameWindow.
enum : uint32_t {
    K_CAPS_NPOT_TEXTURES = 1,
    K_CAPS_MULTITEXTURE = 2,
    K_CAPS_RENDER_TARGETS = 4,
    K_CAPS_SHADERS = 8,
    K_CAPS_VERTEX_BUFFERS = 16,
    // One-channel textures that sample as white with the channel as alpha
    // (KTexture::copyCoverageToTexture).
    K_CAPS_COVERAGE_TEXTURES = 32,
};

// Request flags, set by the window before the device is created.
enum : uint32_t {
    K_REQUEST_RENDER_TARGET_TEST = 1,  // fail unless a 256 x 256 target can be made
    K_REQUEST_DEPTH = 2,
};

// Matrix kinds of setMatrix.
enum : int32_t {
    K_MATRIX_PROJECTION = 0,
    K_MATRIX_VIEW = 1,
    K_MATRIX_WORLD = 2,
    K_MATRIX_NORMAL = 3,
};

// Matrix kinds of setMatrixConstant.
enum : int32_t {
    K_CONSTANT_MVP = 0,
    K_CONSTANT_WORLD = 1,
    K_CONSTANT_MODELVIEW = 2,
    K_CONSTANT_PROJECTION = 3,
    K_CONSTANT_NORMAL = 4,
};

// The native window the device draws into (an SDL window on this platform).
using KWindowHandle = void*;

// A texture-stage change as it travels through the interface.
struct KTextureStageCommand {
    enum : int32_t { KIND_NOTHING = 0, KIND_UNBIND = 127, KIND_APPLY = 255 };

    KTextureStageCommand() = default;
    KTextureStageCommand(const KTextureStageCommand& other) { *this = other; }
    KTextureStageCommand& operator=(const KTextureStageCommand& other)
    {
        kind = other.kind;
        stage = other.stage;
        state.copyStateFrom(other.state);
        return *this;
    }

    int32_t kind = KIND_NOTHING;
    int32_t stage = 0;
    KGraphicState state;
};

// The fields every render system shares, copied as a whole by copyState.
struct KRenderSystemFields {
    KWindowHandle window = nullptr;
    bool fullscreen = false;
    int32_t minTextureSize = 512;
    uint32_t requestFlags = 0;
    int32_t backBufferWidth = 0;
    int32_t backBufferHeight = 0;
    int32_t colorBits = -1;
    float pixelScale = 1.0f;
    int32_t maxTextureSize = 0;
    KString rendererName;
    int32_t requestedColorBits = 16;
    int32_t displayFrequency = 60;
    int32_t videoMemory = 0;  // free video memory in KB at creation
    uint32_t capabilities = 0;
    KTexture* stageTextures[4] = {nullptr, nullptr, nullptr, nullptr};
};

class KRenderSystem {
public:
    // Offset added to 2D positions before the y flip: -0.5 at start (texel
    // centres of Direct3D 9), set to 0 by the OpenGL back end.
    static float pixelOffset;

    // The built-in uniform names, in table order.
    static constexpr int kBuiltInUniformCount = 19;
    static const char* const kBuiltInUniformNames[kBuiltInUniformCount];

    KRenderSystem();
    KRenderSystem(const KRenderSystem&) = delete;
    KRenderSystem& operator=(const KRenderSystem&) = delete;

    virtual ~KRenderSystem();
    virtual bool isCapable(uint32_t bits) const;
    // The texture size a render target asked for at width x height gets on
    // this device (a back end may round it up, as the GL and Direct3D 9 ones
    // do to powers of two). Texture coordinates of a target come from it, so
    // a picture that records its calls answers it before the target exists.
    // Any thread: it reads only the capabilities.
    virtual void getRenderTargetTextureSize(int32_t width, int32_t height, int32_t* textureWidth,
                                            int32_t* textureHeight) const;
    // Starts the next frame of the dynamic vertex cache; false when the cache
    // has not been set up.
    virtual bool flushDynamicGeometry();
    virtual void discardFrame() {}
    virtual void getBackBufferHandle(int32_t* handle) { *handle = -1; }
    virtual KRenderSystemType getType() const = 0;
    virtual bool setBackBuffer(bool fullscreen, int32_t width, int32_t height) = 0;
    virtual void flipBackBuffer() = 0;
    virtual void setClearColor(float r, float g, float b, float a) = 0;
    virtual void beginFrame(bool clear) = 0;
    virtual void setWorldMatrix(const Opal::Matrix4& matrix) = 0;
    virtual void setClipRect(bool enable, float x1, float y1, float x2, float y2) = 0;
    // begin3D and end3D come in pairs and never nest (the back ends assert it).
    virtual void begin3D(bool clearDepth, bool depthWrite, int32_t cullMode) = 0;
    virtual void setMatrix(int32_t kind, const Opal::Matrix4& matrix) = 0;
    virtual void end3D() = 0;
    virtual int32_t getAvailableVideoMemory() { return 0; }
    virtual float getPixelScale() const { return m_fields.pixelScale; }
    [[nodiscard]] virtual bool saveBackBuffer(const char* path, int32_t format, int32_t width, int32_t height) = 0;
    virtual bool drawGeometry(const KGeometry& geometry);
    virtual void drawGeometryList(const KGeometry* geometries, int32_t count);
    // Binds the state's texture and applies its filtering, wrap, blend and
    // colour to the stage; none unbinds the stage.
    virtual void setTexture(KGraphicState* state, int32_t stage);
    virtual void setTextureStage(int32_t stage);
    virtual void applyTextureCommand(const KTextureStageCommand& command) = 0;
    // The four factories may be called from any thread (loader threads make
    // pictures, and a picture wrapper makes its texture pieces while it
    // records an upload): constructors of device objects must not touch the
    // device; their device work happens in later calls on the main thread.
    virtual KGraphic* createGraphic() = 0;
    virtual KTexture* createTexture() = 0;
    virtual KShaderProgram* createShaderProgram() = 0;
    virtual KStaticGeometry* createStaticGeometry() = 0;
    virtual void markDeviceLost() {}
    virtual void markDeviceLostAndFlip() {}
    virtual bool isDeviceLost() { return false; }
    virtual bool isDeviceUsable() { return true; }
    virtual void setGlobalShaderConstant(const char* name, float x, float y, float z, float w);
    virtual void cleanup() {}
    [[nodiscard]] virtual bool createGameWindow() = 0;
    virtual void setShaderConstant4f(int32_t location, float x, float y, float z, float w);
    virtual void setMatrixConstant(int32_t location, int32_t kind);
    virtual void updateMatrices() {}
    virtual void applyUniform(const KShaderUniform& uniform);
    virtual void getScreenSize(float* size4) { (void)size4; }

    // Shared, not virtual.
    // Fills the built-in uniforms and global constants of the program about
    // to draw; back ends call it after binding the program of a draw.
    void bindShaderUniforms(KShaderProgram* program);
    // (u, v, u / width, v / height) of the stage's texture, else (1, 1, 0, 0).
    void getTextureParams(int32_t stage, float* params4);
    // Stages above 3 are recorded as stage 3.
    void setStageTexture(int32_t stage, KTexture* texture);
    bool hasStageTexture() const { return m_fields.stageTextures[0] != nullptr; }
    bool isStageTexture(int32_t stage, const KTexture* texture) const;
    void setGlobalShaderConstantKey(uint32_t key, float x, float y, float z, float w);
    // Copies every shared field (not the constants map) from another system.
    void copyState(const KRenderSystem& other) { m_fields = other.m_fields; }

    // Triangles drawn through KBatch since the last present; a statistic the
    // recording renderer averages.
    void addBatchPrimitives(int32_t count) { m_batchPrimitives.fetch_add(count, std::memory_order_relaxed); }

    KRenderSystemFields& fields() { return m_fields; }
    const KRenderSystemFields& fields() const { return m_fields; }
    const std::map<uint32_t, std::array<float, 4>>& getGlobalShaderConstants() const { return m_globalConstants; }
    // Keys of the first ten built-in names (matrices, window and texture
    // parameters), computed once per process.
    static const uint32_t* builtInUniformKeys();

protected:
    // The main-thread rule, checked by the back ends with VELTRA_ASSERT: the
    // thread that made the window is the only one a back end serves.
    void claimDeviceThread() { m_deviceThread = std::this_thread::get_id(); }
    bool onDeviceThread() const
    {
        return m_deviceThread == std::thread::id() || m_deviceThread == std::this_thread::get_id();
    }

    KRenderSystemFields m_fields;
    std::map<uint32_t, std::array<float, 4>> m_globalConstants;
    std::atomic<int32_t> m_batchPrimitives{0};

    Opal::Matrix4 m_projectionMatrix;
    Opal::Matrix4 m_worldMatrix;
    Opal::Matrix4 m_viewMatrix;
    Opal::Matrix4 m_modelViewMatrix;
    Opal::Matrix4 m_mvpMatrix;
    Opal::Matrix4 m_normalMatrix;
    std::thread::id m_deviceThread;
    // Between begin3D and end3D, which come in pairs and never nest.
    bool m_in3D = false;
};
