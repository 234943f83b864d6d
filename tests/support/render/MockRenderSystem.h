#pragma once

// An in-memory render back end for tests. It records every call it receives
// (as text lines and, for draws, the vertices it would draw), answers with
// scripted capabilities and device state, and keeps texture pixels so tests
// can read back what was uploaded.

#include <cstdint>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/KBufferObject.h"
#include "engine/render/KGeometry.h"
#include "engine/render/KGraphic.h"
#include "engine/render/KRenderSystem.h"
#include "engine/render/KShaderProgram.h"
#include "engine/render/KStaticGeometry.h"
#include "engine/render/KTexture.h"

namespace mockrender {

// A buffer in system memory; a non-zero device name makes it look like a
// device buffer (its ranges then carry no client pointer).
class MockBuffer : public KBufferObject {
public:
    explicit MockBuffer(int32_t deviceName = 0) { m_deviceName = deviceName; }
    ~MockBuffer() override { freeBufferObject(); }
    bool allocBufferObject(const void* data, int32_t size) override;
    void freeBufferObject() override;
    bool update(const void* data, int32_t size) override;
    void* mapBuffer(int32_t mode, bool discard) override;
    void unmapBuffer(int32_t bytesWritten) override;

    // Uninitialised like device memory (and fast to make at 16 MB).
    std::unique_ptr<uint8_t[]> storage;
    size_t capacity = 0;
    bool failMap = false;
    int mapCount = 0;
    int discardCount = 0;
    int unmapCount = 0;
    int freeCount = 0;
    // Runs inside mapBuffer (tests use it to hold an allocation mid-way).
    std::function<void()> onMap;
    // Buffers freed by freeBufferObject, process-wide.
    static std::atomic<int> s_freed;
    int32_t deviceNameKept = 0;
};

class MockBufferAllocator : public KBufferObjectAllocator {
public:
    KBufferObject* createFrameIndexBuffer() override { return new MockBuffer(0); }
    KBufferObject* createFrameVertexBuffer() override { return new MockBuffer(0); }
    KBufferObject* createPersistentIndexBuffer() override { return new MockBuffer(7); }
    KBufferObject* createPersistentVertexBuffer() override { return new MockBuffer(8); }
};

class MockRenderSystem;

class MockTexture : public KTexture {
public:
    explicit MockTexture(MockRenderSystem* owner);
    ~MockTexture() override;
    void beginRenderToTarget() override;
    void endRenderToTarget() override;
    [[nodiscard]] bool createRenderTarget(int32_t width, int32_t height, bool trueColor, bool alpha,
                                          bool depth) override;
    bool copyPixelsToTexture(const uint32_t* pixels, int32_t width, int32_t height, bool trueColor, bool alpha,
                             bool mipmaps) override;
    void destroy() override;

    bool clearRequested() const { return m_clearRequested; }
    bool trueColor() const { return m_trueColor; }
    bool alpha() const { return m_alpha; }

    MockRenderSystem* owner;
    std::vector<uint32_t> pixels;  // the last upload, width x height
    std::thread::id uploadThread;  // the thread of the last upload
    int uploads = 0;
    int begins = 0;
    int ends = 0;
};

// Uniforms are declared by the program texts: every word of either text
// (separated by spaces, commas or new lines) becomes one uniform; "name:N"
// gives it type N. A text containing "fail" makes the load fail.
class MockShaderProgram : public KShaderProgram {
public:
    explicit MockShaderProgram(MockRenderSystem* owner) : owner(owner) {}
    ~MockShaderProgram() override;
    [[nodiscard]] bool loadShaderProgram(const char* path) override;
    [[nodiscard]] bool loadShaderProgramStr(const char* first, const char* second) override;
    [[nodiscard]] bool loadBuiltInShader(int32_t kind) override;
    void freeShaderProgram() override;
    void setActive(bool active) override;
    bool isActive() override { return m_active; }
    bool isValid() override { return m_valid; }

    MockRenderSystem* owner;
    std::vector<std::string> loads;

private:
    void declare(const char* text);
    bool m_active = false;
    bool m_valid = false;
    int32_t m_nextLocation = 0;
};

class MockStaticGeometry : public KStaticGeometry {
public:
    explicit MockStaticGeometry(MockRenderSystem* owner) : owner(owner) {}
    ~MockStaticGeometry() override;
    void setVertices(const KBatchVertex* vertices, int32_t count, KPrimitiveType type) override;
    bool updateVertices(const KBatchVertex* vertices, int32_t count, int32_t flags) override;
    void setIndices(const uint16_t* indices, int32_t count) override;
    bool updateIndices(const uint16_t* indices, int32_t count) override;
    void setNormals(const float* normals, int32_t count) override;
    bool updateNormals(const float* normals, int32_t count) override;
    bool isReady() override { return m_vertexCount > 0; }
    void getGeometryRange(KGeometry& geometry, int32_t first, int32_t count) override;
    void getGeometry(KGeometry& geometry) override;

    MockRenderSystem* owner;
    std::vector<KBatchVertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<float> normals;
};

// One draw as the device would see it.
struct MockDraw {
    std::vector<KBatchVertex> vertices;  // resolved from the vertex cache at draw time
    int32_t primitiveCount = 0;
    KPrimitiveType primitiveType = K_PRIMITIVE_TRIANGLE_LIST;
    KTexture* texture = nullptr;  // stage 0 texture at draw time
    bool resolved = false;        // the vertices could be read
    // Stage 0 blend factors at draw time.
    KBlendFactor blendSource = K_BLEND_SRC_ALPHA;
    KBlendFactor blendDestination = K_BLEND_ONE_MINUS_SRC_ALPHA;
    // Stage 0's texture parameters at draw time, as a shader receives them
    // (KRenderSystem::getTextureParams: u scale, v scale, and each over the
    // texture's size).
    float textureParams[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    // The world matrix (setMatrix K_MATRIX_WORLD) at draw time: the
    // vertices are in its space.
    Opal::Matrix4 world;
};

class MockRenderSystem : public KRenderSystem {
public:
    MockRenderSystem();
    ~MockRenderSystem() override;

    KRenderSystemType getType() const override { return K_RENDER_OPENGL; }
    bool setBackBuffer(bool fullscreen, int32_t width, int32_t height) override;
    void flipBackBuffer() override;
    void setClearColor(float r, float g, float b, float a) override;
    void beginFrame(bool clear) override;
    void setWorldMatrix(const Opal::Matrix4& matrix) override;
    void setClipRect(bool enable, float x1, float y1, float x2, float y2) override;
    void begin3D(bool clearDepth, bool depthWrite, int32_t cullMode) override;
    void setMatrix(int32_t kind, const Opal::Matrix4& matrix) override;
    void end3D() override;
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
    bool isDeviceLost() override { return deviceLost; }
    bool isDeviceUsable() override { return deviceUsable; }
    void discardFrame() override;
    void cleanup() override;
    // Sets up the vertex cache with in-memory buffers and applies the
    // scripted capabilities.
    [[nodiscard]] bool createGameWindow() override;
    void setMatrixConstant(int32_t location, int32_t kind) override;
    void applyUniform(const KShaderUniform& uniform) override;
    void getScreenSize(float* size4) override;

    // Script.
    uint32_t scriptedCapabilities = K_CAPS_NPOT_TEXTURES | K_CAPS_RENDER_TARGETS | K_CAPS_SHADERS;
    int32_t scriptedMaxTextureSize = 2048;
    bool deviceLost = false;
    bool deviceUsable = true;
    bool failCreateWindow = false;
    // Built-in shader kinds whose load fails.
    std::vector<int32_t> failBuiltInShaders;

    // Record. Benchmarks switch the call log and the vertex copies off, so
    // that what they count is the engine's work, not the recorder's.
    bool recordCalls = true;
    bool recordVertices = true;
    std::vector<std::string> calls;
    std::vector<MockDraw> draws;
    std::vector<KShaderUniform> appliedUniforms;
    std::vector<std::pair<int32_t, int32_t>> matrixConstants;  // (location, kind)
    KTextureStageCommand stages[4];
    Opal::Matrix4 world;  // the last K_MATRIX_WORLD set
    // Read by tests from a thread that scripts window events while the window
    // waits in its present.
    std::atomic<int> flips{0};
    // Device objects may be created on loader threads.
    std::atomic<int> texturesAlive{0};
    std::atomic<int> programsAlive{0};
    std::atomic<int> geometriesAlive{0};
    std::atomic<int> graphicsAlive{0};
    bool cacheOwner = false;

    // Calls whose text starts with the prefix.
    int count(const std::string& prefix) const;
    void clearRecord();
    // Appends one formatted line to `calls` (when recordCalls is set).
    void record(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
};

// A picture of the mock device that counts itself.
class MockGraphic : public KGraphic {
public:
    explicit MockGraphic(MockRenderSystem* owner);
    ~MockGraphic() override;
    MockRenderSystem* owner;
};

}  // namespace mockrender
