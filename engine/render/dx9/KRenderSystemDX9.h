#pragma once

// The Direct3D 9 back end of KRenderSystem, over the Direct3D-9-shaped
// interface of platform/d3d9. The runtime is opened at device creation (on
// this platform it never opens, so creation fails and the shell falls back to
// OpenGL; tests hand in the in-memory runtime). Every draw runs through a
// vertex and pixel shader (a built-in pair when no user program is active);
// render targets nest four deep; clipping moves the viewport; the device-lost
// and reset protocol releases and rebuilds the default-pool objects. Main
// thread only.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "engine/render/KGeometry.h"
#include "engine/render/KRenderSystem.h"
#include "platform/d3d9/D3D9Api.h"

class KImageBuffer;
class KShaderProgramD3D9;
class KTextureDX9;

class KRenderSystemDX9 : public KRenderSystem {
public:
    // The formats whose support is probed, in this order.
    static constexpr int kFormatCount = 7;
    static const d3d9::Format kProbedFormats[kFormatCount];
    static const char* const kProbedFormatNames[kFormatCount];
    // How long a display change waits for the device before giving up
    // (5 s; tests shorten it).
    static int32_t resetWaitMilliseconds;

    // runtime: none takes d3d9::defaultRuntime().
    explicit KRenderSystemDX9(d3d9::Runtime* runtime = nullptr);
    // A new back end over the default runtime: the factory the shell
    // registers for render kind 3 (KSystem::setRenderSystemFactory).
    static KRenderSystem* createDefault() { return new KRenderSystemDX9(); }
    ~KRenderSystemDX9() override;

    KRenderSystemType getType() const override { return K_RENDER_DIRECT3D9; }
    void getRenderTargetTextureSize(int32_t width, int32_t height, int32_t* textureWidth,
                                    int32_t* textureHeight) const override;
    void getBackBufferHandle(int32_t* handle) override { *handle = 0; }
    bool setBackBuffer(bool fullscreen, int32_t width, int32_t height) override;
    void flipBackBuffer() override;
    void setClearColor(float r, float g, float b, float a) override;
    void beginFrame(bool clear) override;
    void setWorldMatrix(const Opal::Matrix4& matrix) override;
    void setClipRect(bool enable, float x1, float y1, float x2, float y2) override;
    void begin3D(bool clearDepth, bool depthWrite, int32_t cullMode) override;
    void setMatrix(int32_t kind, const Opal::Matrix4& matrix) override;
    void end3D() override;
    int32_t getAvailableVideoMemory() override;
    [[nodiscard]] bool saveBackBuffer(const char* path, int32_t format, int32_t width, int32_t height) override;
    bool drawGeometry(const KGeometry& geometry) override;
    void drawGeometryList(const KGeometry* geometries, int32_t count) override;
    void applyTextureCommand(const KTextureStageCommand& command) override;
    KGraphic* createGraphic() override;
    KTexture* createTexture() override;
    KShaderProgram* createShaderProgram() override;
    KStaticGeometry* createStaticGeometry() override;
    void markDeviceLost() override { m_deviceLost = true; }
    void markDeviceLostAndFlip() override;
    bool isDeviceLost() override { return m_deviceLost; }
    bool isDeviceUsable() override;
    void cleanup() override;
    [[nodiscard]] bool createGameWindow() override;
    void setShaderConstant4f(int32_t location, float x, float y, float z, float w) override;
    void setMatrixConstant(int32_t location, int32_t kind) override;
    void updateMatrices() override;
    void applyUniform(const KShaderUniform& uniform) override;
    void getScreenSize(float* size4) override;

    // --- used by the back end's own objects -------------------------------
    bool getBackBufferAsImage(int32_t width, int32_t height, KImageBuffer* image);
    void beginRenderToTarget(KTextureDX9* texture);
    void endRenderToTarget();
    void pushProgram(KShaderProgramD3D9* program);
    // Drops every stack entry of a program being destroyed.
    void forgetProgram(KShaderProgramD3D9* program);
    void addRenderTarget(KTextureDX9* texture);
    // Forgets every record of a texture whose device texture is released
    // (stage caches and records, the target stack).
    void forgetTexture(KTextureDX9* texture);
    void removeRenderTarget(KTextureDX9* texture);
    // Forgets the cached stage-0 texture and unbinds stage 0.
    void unbindStage0();
    void resetStateCache();

    d3d9::Device* device() const { return m_device; }
    int32_t shaderModel() const { return m_shaderModel; }
    bool isTextureFormatSupported(d3d9::Format format) const { return formatSupport(format, false); }
    bool isRenderTargetFormatSupported(d3d9::Format format) const { return formatSupport(format, true); }
    bool isDepthWanted() const { return m_depthWanted; }
    int32_t getRenderWidth() const { return m_renderWidth; }
    int32_t getRenderHeight() const { return m_renderHeight; }
    bool isRenderingToTarget() const { return m_renderingToTarget; }
    int32_t targetDepth() const;
    KShaderProgramD3D9* builtInProgram(int index) const { return m_builtIn[index].get(); }
    KTextureDX9* whiteTexture() const { return m_whiteTexture.get(); }
    const d3d9::PresentParameters& presentParameters() const;
    const Opal::Matrix4& projectionMatrix() const { return m_projectionMatrix; }
    const Opal::Matrix4& viewMatrix() const { return m_viewMatrix; }
    int32_t declarationCacheSize() const { return static_cast<int32_t>(m_declarations.size()); }
    int32_t renderTargetCount() const { return static_cast<int32_t>(m_renderTargets.size()); }

    // The mapped Direct3D blend value of a KBlendFactor.
    static uint32_t mapBlendFactor(int32_t factor);
    // The element list of a geometry's streams (end marker included).
    static std::vector<d3d9::VertexElement> vertexElements(const KGeometry& geometry);

private:
    bool failCreation(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool chooseDisplayFormat();
    bool chooseDepthFormat();
    void setDefaultRenderStates();
    bool getSurfaces();
    void releaseDeviceObjects();
    void restoreDeviceObjects(uint32_t clearColor);
    void releaseSurfaces();
    void setViewport(int32_t x, int32_t y, int32_t width, int32_t height);
    void setViewportAroundScene(int32_t x, int32_t y, int32_t width, int32_t height);
    void setTransform(d3d9::TransformKind kind, const Opal::Matrix4& matrix);
    void set2DMatrices(float left, float top, float width, float height);
    void bindTextureStage(const KGraphicState& state, int32_t stage, bool blend);
    bool drawOne(KGeometry& geometry, std::vector<KBufferRange>& ranges, bool release);
    d3d9::VertexDeclaration* declarationFor(KGeometry& geometry, bool* owned);
    KShaderProgramD3D9* selectActiveProgram();
    void bindTargetTop();
    bool formatSupport(d3d9::Format format, bool renderTarget) const;
    int32_t colorBitsOf(d3d9::Format format) const;
    void newVertexCacheAllocator();

    d3d9::Runtime* m_runtime;
    int32_t m_renderWidth = 0;
    int32_t m_renderHeight = 0;
    int32_t m_targetTextureWidth = 0;
    int32_t m_targetTextureHeight = 0;
    bool m_renderingToTarget = false;
    bool m_viewportChanged = false;
    bool m_depthWanted = false;
    int32_t m_maxTextureWidth = 0;
    int32_t m_maxTextureHeight = 0;
    bool m_formatSupport[kFormatCount * 2] = {};
    float m_clip[4] = {0, 0, 0, 0};
    std::deque<KShaderProgramD3D9*> m_programStack;
    std::unique_ptr<KShaderProgramD3D9> m_builtIn[2];
    std::unique_ptr<KTextureDX9> m_whiteTexture;
    uint32_t m_clearColor = 0;
    d3d9::Direct3D* m_d3d = nullptr;
    bool m_runtimeOpen = false;
    d3d9::Device* m_device = nullptr;
    bool m_deviceLost = false;
    bool m_inScene = false;
    std::map<int32_t, d3d9::VertexDeclaration*> m_declarations;
    KTextureDX9* m_targets[4] = {nullptr, nullptr, nullptr, nullptr};
    struct StageCache {
        d3d9::Texture* texture = nullptr;
        int64_t filter = -1;
        int64_t address = -1;
        bool blend = false;
    };
    StageCache m_stages[4];
    int64_t m_blendSource = -1;
    int64_t m_blendDestination = -1;
    std::vector<KTextureDX9*> m_renderTargets;
    d3d9::Surface* m_backBufferSurface = nullptr;
    d3d9::Surface* m_depthSurface = nullptr;
    int32_t m_shaderModel = 2;
    std::vector<KBufferRange> m_ranges;
};
