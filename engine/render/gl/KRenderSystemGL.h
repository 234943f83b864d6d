#pragma once

// The OpenGL back end of KRenderSystem on an SDL2 window: a compatibility
// context of version 2.0 or later, entry points and extensions through GLEW,
// everything drawn through GLSL 1.10 programs (the built-in textured and
// colour programs, or the newest active user program), render targets as
// framebuffer objects and retained buffers as buffer objects. All state
// changes go through KGLStateCache. Main thread only.

#include <GL/glew.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/system/KList.h"
#include "engine/render/KGeometry.h"
#include "engine/render/KRenderSystem.h"

class KShaderProgram;
class KShaderProgramGL;
class KTextureGL;

class KRenderSystemGL : public KRenderSystem {
public:
    KRenderSystemGL();
    ~KRenderSystemGL() override;

    // Run by the window before it makes its SDL window: probes the best
    // multisampled format on a hidden window (unless multisampling is not
    // allowed, or `knownSamples` gives what an earlier probe found) and sets
    // the attributes the window's visual is chosen from. Returns the SDL
    // window flags the window must add (SDL_WINDOW_OPENGL).
    static uint32_t prepareWindow(uint32_t requestFlags, bool allowMultisample, int32_t knownSamples = -1);
    // The samples the last prepareWindow chose (0 before any).
    static int32_t getPreparedSamples();
    // Makes this back end the game window's OpenGL kind: registers its
    // factory and its window preparation (prepareWindow with multisampling
    // allowed) with the window services. Call once at start-up, before
    // KSystem::createGameWindow.
    static void registerWithWindow();

    KRenderSystemType getType() const override { return K_RENDER_OPENGL; }
    void getRenderTargetTextureSize(int32_t width, int32_t height, int32_t* textureWidth,
                                    int32_t* textureHeight) const override;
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
    void cleanup() override;
    [[nodiscard]] bool createGameWindow() override;
    void setShaderConstant4f(int32_t location, float x, float y, float z, float w) override;
    void setMatrixConstant(int32_t location, int32_t kind) override;
    void updateMatrices() override;
    void applyUniform(const KShaderUniform& uniform) override;
    void getScreenSize(float* size4) override;
    // None returns drawing to the built-in programs.
    virtual void setShaderProgram(KShaderProgram* program);

    // The program stack (KShaderProgram::setActive).
    void pushProgram(KShaderProgramGL* program);
    // Drops every stack entry of a program that is being freed.
    void forgetProgram(KShaderProgramGL* program);
    bool selectActiveProgram();
    int32_t programStackSize() const { return static_cast<int32_t>(m_programStack.size()); }

    // The render-target stack, innermost first.
    void pushRenderTarget(KTextureGL* target);
    void popRenderTarget();
    KTextureGL* currentRenderTarget() const { return m_targets[0]; }

    void setOrtho(float left, float right, float bottom, float top, float nearZ, float farZ);
    void resetClientState();
    void clearStageTextures();
    void bindTextureStage(const KGraphicState& state, int32_t stage, bool blend);

    // Used by the textures.
    bool isDepthWanted() const { return m_depthWanted; }
    void setRenderTargetSize(int32_t width, int32_t height, bool intoTarget);
    void getClearColor(float* rgba) const;
    void disableScissor();
    // Back to drawing into the back buffer: render size, viewport, scissor
    // off and a frame start without clearing.
    void restoreBackBufferDrawing();
    // Forgets every record of a texture being freed (stage records, the
    // render-target stack).
    void forgetTexture(KTexture* texture);

    int32_t getRenderWidth() const { return m_renderWidth; }
    int32_t getRenderHeight() const { return m_renderHeight; }
    bool isDrawingIntoTarget() const { return m_intoTarget; }
    const Opal::Matrix4& getProjection() const { return m_projectionMatrix; }
    const Opal::Matrix4& getModelViewProjection() const { return m_mvpMatrix; }
    KShaderProgramGL* getTexturedProgram() const { return m_texturedProgram.get(); }
    KShaderProgramGL* getColorProgram() const { return m_colorProgram.get(); }
    KTextureGL* getWhiteTexture() const { return m_whiteTexture.get(); }
    int32_t getMultisampleSamples() const { return m_multisampleSamples; }

    // Renderer names of software rasterisers, in any letter case: "gdi
    // generic", "microsoft corporation", and Mesa's "llvmpipe", "softpipe"
    // and "swrast" (which carry details after the name).
    static bool isSoftwareRenderer(const KString& name);
    // True while the render system exists (device objects may outlive it
    // and must not reach it afterwards). Main thread only.
    static bool isAlive(const KRenderSystemGL* renderSystem);
    // Every shader program of the process, newest first.
    static KList<KShaderProgram>& programs();
    // glDrawArrays and glDrawElements calls issued since the process began.
    static uint64_t drawCallCount();

    // Run by a program before it compiles its shaders. The frame's flip
    // then hands the shader compiler's working memory back to the driver
    // (Mesa otherwise keeps the compiler's built-in function library,
    // several MiB, from the first compile to the end of the process); a
    // later compile rebuilds it, once per frame that compiles (20 to 40 ms
    // on the software renderer).
    void noteCompilerUsed() { m_compilerUsed = true; }
    // The times a flip gave the compiler's memory back since the process
    // began.
    static uint64_t compilerReleaseCount();

private:
    bool failCreation();
    void logCapabilities();
    void makeBuiltInObjects();
    void applyProjection(const Opal::Matrix4& projection);
    bool drawOne(const KGeometry& geometry, std::vector<KBufferRange>& release);
    bool bindStreams(const KGeometry& geometry, std::vector<KBufferRange>& release);
    void unbindStreams(const KGeometry& geometry);
    void useBuiltInProgram(KShaderProgramGL* program);
    void releaseShaderCompiler();

    float m_clearColor[4] = {0, 0, 0, 1};
    bool m_vsyncControl = false;
    int32_t m_edgeClamping = 0;
    KShaderProgram* m_userProgram = nullptr;
    bool m_compilerUsed = false;
    std::unique_ptr<KShaderProgramGL> m_texturedProgram;
    std::unique_ptr<KShaderProgramGL> m_colorProgram;
    std::unique_ptr<KTextureGL> m_whiteTexture;
    Opal::Matrix4 m_fixedProjection;
    Opal::Matrix4 m_fixedView;
    KTextureGL* m_targets[4] = {nullptr, nullptr, nullptr, nullptr};
    std::deque<KShaderProgramGL*> m_programStack;
    int32_t m_renderWidth = 0;
    int32_t m_renderHeight = 0;
    bool m_intoTarget = false;
    bool m_scissorOn = false;
    bool m_depthWanted = false;
    bool m_multisampleFound = false;
    int32_t m_multisampleSamples = 0;
    // Ranges of the dynamic vertex cache a draw unmapped; reused per draw.
    std::vector<KBufferRange> m_release;
};
