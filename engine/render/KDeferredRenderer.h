#pragma once

// The render system the game talks to. It wraps a back end: while recording
// (between flushDynamicGeometry and discardFrame) every state change and draw
// becomes a command in the current list, with copies of the geometry and
// texture-stage commands it needs; the main thread later replays the list
// into the back end. Two sets of lists alternate by frame, in step with the
// two pools of the vertex cache, so the update pass can record frame N + 1
// while the main thread replays frame N.
//
// Threads. The back end and every device object are touched only by the main
// thread (the thread that made the renderer or its window). The update pass
// may record on another thread; the shell's order of calls (flush before it
// wakes the update pass, discardFrame after the update pass is idle) is what
// separates recording from the set switch. Wrapper calls made off the main
// thread outside recording (pictures uploaded by loader threads) are not run
// there: they are queued in the current list and run on the main thread at
// the next replay. A lock guards the lists' appends and the wrappers' maps.
// The shared render-system fields (pixel scale, sizes, capabilities) are a
// mirror of the back end's that the update pass reads while it records: the
// main thread copies them from the back end only while the update pass is
// idle (discardFrame) or outside the frame loop (createGameWindow,
// setBackBuffer), never while it replays or presents.

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/render/KRenderCommand.h"
#include "engine/render/KRenderer.h"
#include "engine/render/KRetirePool.h"

class KGraphic;
class KShaderProgram;
class KStaticGeometry;

class KDeferredRenderer : public KRenderer {
public:
    // Takes ownership of the back end.
    explicit KDeferredRenderer(KRenderSystem* backEnd);
    ~KDeferredRenderer() override;

    bool isCapable(uint32_t bits) const override;
    // The back end's answer.
    void getRenderTargetTextureSize(int32_t width, int32_t height, int32_t* textureWidth,
                                    int32_t* textureHeight) const override;
    bool flushDynamicGeometry() override;
    void discardFrame() override;
    KRenderSystemType getType() const override;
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
    void markDeviceLost() override;
    void markDeviceLostAndFlip() override;
    bool isDeviceLost() override { return false; }
    bool isDeviceUsable() override { return true; }
    void setGlobalShaderConstant(const char* name, float x, float y, float z, float w) override;
    void cleanup() override;
    [[nodiscard]] bool createGameWindow() override;
    void setShaderConstant4f(int32_t, float, float, float, float) override {}
    void setMatrixConstant(int32_t, int32_t) override {}
    void updateMatrices() override {}
    void applyUniform(const KShaderUniform&) override {}
    void getScreenSize(float*) override {}

    void collectRetired() override;
    bool replay(bool skipDrawing) override;
    void discardRecorded() override;
    [[nodiscard]] bool saveReplayedFrame(const char* path, int32_t format, int32_t width, int32_t height) override;

    // For the wrappers. True when a call made now on this thread must be
    // recorded (recording is on, or the thread is not the main thread) rather
    // than run on the device object at once.
    bool recordsCalls() const;
    // Appends a filled command to the current list when recordsCalls();
    // false otherwise (the caller then acts on its device object directly).
    bool newCommand(const KRenderCommand& command);
    void retireGraphic(const KGraphic* wrapper);
    void retireShaderProgram(const KShaderProgram* wrapper);
    void retireStaticGeometry(const KStaticGeometry* wrapper);
    // Replay of a picture upload refused by a lost device keeps the picture
    // here; its upload is retried at each replay until it goes through.
    void keepPendingUpload(KGraphic* devicePicture);

    KRenderSystem* getBackEnd() const { return m_backEnd; }
    bool isRecording() const { return m_recording.load(); }
    int32_t getAveragePrimitives() const { return m_averagePrimitives; }
    int32_t getAverageBatchPrimitives() const { return m_averageBatchPrimitives; }
    int32_t getFramePrimitives() const { return m_framePrimitives.load(std::memory_order_relaxed); }
    int32_t getFrameBatchPrimitives() const { return m_batchPrimitives.load(std::memory_order_relaxed); }
    int32_t currentSet() const { return m_current.load(); }
    int32_t previousSet() const { return 1 - m_current.load(); }
    // Read access for tests and statistics (main thread).
    KRenderCommandList& commandList(int32_t set) { return m_lists[set & 1]; }
    KGeometryStore& geometryStore(int32_t set) { return m_geometry[set & 1]; }
    KTextureCommandStore& textureStore(int32_t set) { return m_textures[set & 1]; }
    size_t retiredPictures() { return m_retiredGraphics.queued(); }
    size_t livePictures() { return m_retiredGraphics.mapped(); }

    // Replays a render-system command (codes 0-12) on the back end.
    static bool executeRenderCommand(KRenderCommand& command, bool skipDrawing);
    static bool releaseRenderCommand(KRenderCommand& command, bool flag);

private:
    // Appends a render-system command when recordsCalls(); the caller runs
    // the back end itself otherwise.
    bool record(int32_t code, const float* values, int32_t valueCount, const int32_t* args, int32_t argCount,
                bool flag0 = false, bool flag1 = false, KCommandPayload* payload = nullptr);
    // The main-thread rule: the thread that made the renderer or its window.
    bool onDeviceThread() const { return std::this_thread::get_id() == m_mainThread.load(); }
    void retryPendingUploads();
    void forgetPendingUpload(KGraphic* devicePicture);

    std::atomic<int32_t> m_averagePrimitives{0};
    std::atomic<int32_t> m_framePrimitives{0};
    std::atomic<int32_t> m_averageBatchPrimitives{0};
    KRenderSystem* m_backEnd;
    KRenderCommandList m_lists[2];
    KGeometryStore m_geometry[2];
    KTextureCommandStore m_textures[2];
    std::atomic<bool> m_recording{false};
    std::atomic<int32_t> m_current{0};
    KRetirePool<KGraphic> m_retiredGraphics;
    KRetirePool<KShaderProgram> m_retiredPrograms;
    KRetirePool<KStaticGeometry> m_retiredGeometry;
    std::vector<KGraphic*> m_pendingUploads;
    std::atomic<std::thread::id> m_mainThread;
    mutable std::mutex m_listLock;
};
