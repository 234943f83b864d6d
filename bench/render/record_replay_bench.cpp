// Recording and replaying one 2D frame of 3000 quads through the batcher and
// the recording renderer, against the reference cost of copying the same
// vertices twice (once into the vertex cache, once out to the device).
// Heap allocations are counted by replacing the global operator new: after
// warm-up a frame should allocate nothing.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "engine/render/KBatch.h"
#include "engine/render/KDeferredRenderer.h"
#include "engine/render/KGeometry.h"
#include "engine/render/KGraphic.h"
#include "engine/render/KVertexCache.h"
#include "engine/render/KBufferObject.h"
#include "engine/render/KTexture.h"
#include "bench/support/AllocationCount.h"

// Sanitizers bring their own allocator; counting is done in plain builds.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define VELTRA_COUNT_ALLOCATIONS 1
#endif

namespace {

// Each quad takes six vertices, so a frame has 18,000. At 3,000 vertices to a batch that makes six
// batches of 500 quads, with no partial one at the end.
constexpr int kQuads = 3000;
constexpr int kBatchVertices = 3000;  // the drawing context's batch size

// Vertex-cache buffers in plain memory.
class MemoryBuffer : public KBufferObject {
public:
    ~MemoryBuffer() override { freeBufferObject(); }
    bool allocBufferObject(const void* data, int32_t size) override
    {
        m_size = size;
        // The storage is zeroed and rounded up to a multiple of 16 bytes: a request for 20 gives
        // 35 / 16 * 16 = 32, while m_size keeps the 20. Null data leaves the zeros in place and
        // still counts as success.
        m_storage.assign(static_cast<size_t>(size + 15) / 16 * 16, 0);
        return !data || update(data, size);
    }
    void freeBufferObject() override
    {
        m_storage.clear();
        m_size = 0;
        m_mapped = false;
    }
    // Writes from the start of the storage and does not compare size with it, so allocBufferObject
    // must already have reserved at least that many bytes.
    bool update(const void* data, int32_t size) override
    {
        std::memcpy(m_storage.data(), data, static_cast<size_t>(size));
        return true;
    }
    // The pointer leads straight into the vector, so it holds only until the next
    // allocBufferObject or freeBufferObject. Mapping keeps the old contents.
    void* mapBuffer(int32_t, bool) override
    {
        m_mapped = true;
        return m_storage.data();
    }
    void unmapBuffer(int32_t) override { m_mapped = false; }

private:
    std::vector<uint8_t> m_storage;
};

// Plain memory makes no difference between frame and persistent buffers, so the four calls return
// the same class. Each result is a new object that this allocator does not keep track of.
class MemoryAllocator : public KBufferObjectAllocator {
public:
    KBufferObject* createFrameIndexBuffer() override { return new MemoryBuffer; }
    KBufferObject* createFrameVertexBuffer() override { return new MemoryBuffer; }
    KBufferObject* createPersistentIndexBuffer() override { return new MemoryBuffer; }
    KBufferObject* createPersistentVertexBuffer() override { return new MemoryBuffer; }
};

class NullTexture : public KTexture {
public:
    void beginRenderToTarget() override {}
    void endRenderToTarget() override {}
    bool createRenderTarget(int32_t, int32_t, bool, bool, bool) override { return false; }
    // Keeps the size and drops the pixels, since this back end never samples a texture.
    bool copyPixelsToTexture(const uint32_t*, int32_t width, int32_t height, bool, bool, bool) override
    {
        m_width = static_cast<float>(width);
        m_height = static_cast<float>(height);
        return true;
    }
    void destroy() override {}
};

// A back end that draws nothing but reads every vertex it is given, as a
// device would, and allocates nothing.
class NullRenderSystem : public KRenderSystem {
public:
    ~NullRenderSystem() override { cleanup(); }
    KRenderSystemType getType() const override { return K_RENDER_OPENGL; }
    bool setBackBuffer(bool, int32_t, int32_t) override { return true; }
    void flipBackBuffer() override {}
    void setClearColor(float, float, float, float) override {}
    void beginFrame(bool) override {}
    void setWorldMatrix(const Opal::Matrix4&) override {}
    void setClipRect(bool, float, float, float, float) override {}
    void begin3D(bool, bool, int32_t) override {}
    void setMatrix(int32_t, const Opal::Matrix4&) override {}
    void end3D() override {}
    bool saveBackBuffer(const char*, int32_t, int32_t, int32_t) override { return false; }
    // Stream offsets are bytes from the base pointer, and the data there is taken to be
    // KBatchVertex, so geometry in another layout would be misread. Adding up x forces a read of
    // each vertex; the sum runs on across frames.
    bool drawGeometry(const KGeometry& geometry) override
    {
        for (const KVertexStream& stream : geometry.getStreams()) {
            const uint8_t* base = stream.range.data;
            if (!base)
                continue;
            const auto* v = reinterpret_cast<const KBatchVertex*>(base + stream.range.offset);
            for (int32_t i = 0; i < geometry.getVertexCount(); ++i)
                checksum += v[i].x;
        }
        return true;
    }
    void applyTextureCommand(const KTextureStageCommand& command) override { lastStage = command.stage; }
    KGraphic* createGraphic() override { return new KGraphic(this); }
    KTexture* createTexture() override { return new NullTexture; }
    KShaderProgram* createShaderProgram() override { return nullptr; }
    KStaticGeometry* createStaticGeometry() override { return nullptr; }
    // Gives the vertex cache its allocator, so it has to run before geometry is stored. cleanup()
    // is the counterpart that shuts the cache down, and the destructor calls it as well.
    bool createGameWindow() override
    {
        m_fields.capabilities = K_CAPS_NPOT_TEXTURES;
        KVertexCache::init(new MemoryAllocator);
        return true;
    }
    void cleanup() override { KVertexCache::shutdown(); }

    float checksum = 0;
    int32_t lastStage = 0;
};

struct Scene {
    // The window comes first because creating it starts the vertex cache. The picture is 64 by 64
    // at 4 bytes a pixel, 16,384 bytes all set to 0xFF, and it is made between the same flush and
    // discard calls that enclose a frame.
    Scene() : backEnd(new NullRenderSystem), renderer(backEnd)
    {
        if (!renderer.createGameWindow())
            std::abort();  // the null back end always makes its window
        picture = renderer.createGraphic();
        KPixelRef pixels;
        pixels.Allocate(64 * 64);
        std::memset(pixels.Get(), 0xFF, 64 * 64 * 4);
        renderer.flushDynamicGeometry();
        picture->makePictureFromArray(pixels, 64, 64, true, true);
        renderer.discardFrame();
        batch.allocate(kBatchVertices);
    }
    // Members are destroyed after this body, so the picture is deleted while the renderer still
    // exists.
    ~Scene()
    {
        delete picture;
        renderer.discardRecorded();
    }

    // Keeping this out of line makes each frame a real call, so the compiler cannot blend its work
    // into the benchmark loop.
    __attribute__((noinline)) void frame()
    {
        renderer.flushDynamicGeometry();
        renderer.setClearColor(0, 0, 0, 1);
        renderer.beginFrame(true);
        batch.begin(picture);
        // Lays the quads out in rows of 64, 16 units apart: q = 2999 falls in column 55, row 46,
        // at (880, 736). They share one picture, so no texture change divides them.
        for (int q = 0; q < kQuads; ++q)
            batch.addRect(0, 0, 16, 16, static_cast<float>(q % 64) * 16, static_cast<float>(q / 64) * 16);
        // Passes on the quads the batch still holds; without it they would be absent from the
        // replay that follows.
        batch.flush();
        renderer.replay(false);
        renderer.flipBackBuffer();
        renderer.discardFrame();
    }

    // Stays above renderer, because members are initialised in declaration order and the
    // renderer's constructor takes this pointer.
    NullRenderSystem* backEnd;
    KDeferredRenderer renderer;
    KGraphic* picture = nullptr;
    KBatch batch;
};

void BM_RecordReplay3000Quads(benchmark::State& state)
{
    Scene scene;
    for (int i = 0; i < 8; ++i)
        scene.frame();  // warm-up: lists and stores grow to the frame's needs
    // Read after the warm-up, so the difference taken after the loop leaves out growth in the
    // first frames.
    const long before = AllocationCount();
    long frames = 0;
    for (auto _ : state) {
        scene.frame();
        ++frames;
    }
    const long allocations = AllocationCount() - before;
    // Computed, not measured: two commands for the frame and two per batch, with the batches
    // rounded up. Here (18,000 + 2,999) / 3,000 = 6, which gives 2 + 2 * 6 = 14.
    const int32_t commands = 2 + 2 * ((kQuads * 6 + kBatchVertices - 1) / kBatchVertices);
#ifndef VELTRA_COUNT_ALLOCATIONS
    state.counters["allocs_uncounted"] = 1;
#endif
    // A raw reading, not a difference, so it includes what was counted earlier in the process.
    state.counters["allocs_in_setup"] = static_cast<double>(before);  // shows the counter works
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    state.counters["allocs_per_command"] =
        static_cast<double>(allocations) / static_cast<double>(frames) / static_cast<double>(commands);
    state.counters["quads_per_s"] =
        benchmark::Counter(static_cast<double>(frames) * kQuads, benchmark::Counter::kIsRate);
    // Makes the sum count as used; otherwise the compiler could drop the vertex reads.
    benchmark::DoNotOptimize(scene.backEnd->checksum);
}
BENCHMARK(BM_RecordReplay3000Quads);

// Reference: the bytes of the same frame written once into a buffer and
// read once out of it.
void BM_Reference_WriteAndReadVertices(benchmark::State& state)
{
    std::vector<KBatchVertex> staging(kBatchVertices);
    std::vector<KBatchVertex> pool(kQuads * 6);
    float checksum = 0;
    for (auto _ : state) {
        size_t at = 0;
        for (int q = 0; q < kQuads; ++q) {
            const float x = static_cast<float>(q % 64) * 16;
            const float y = static_cast<float>(q / 64) * 16;
            const float corners[6][2] = {{x, y}, {x + 16, y}, {x, y + 16}, {x + 16, y}, {x + 16, y + 16}, {x, y + 16}};
            for (const auto& c : corners) {
                KBatchVertex& v = staging[at++];
                v.x = c[0];
                v.y = -c[1];
                v.u = c[0] / 64;
                v.v = c[1] / 64;
            }
            // Works because 3,000 is a multiple of 6, so staging fills exactly at the end of a
            // quad, and 18,000 is a multiple of 3,000, so no remainder is left uncopied. At q =
            // 499 the target is 500 * 6 - 3,000 = 0, at q = 999 it is 3,000.
            if (at == staging.size()) {
                std::memcpy(pool.data() + (q + 1) * 6 - at, staging.data(), at * sizeof(KBatchVertex));
                at = 0;
            }
        }
        // The read half of the reference, matching the sum over x that the null back end makes.
        for (const KBatchVertex& v : pool)
            checksum += v.x;
        benchmark::DoNotOptimize(checksum);
    }
    state.counters["quads_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kQuads, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Reference_WriteAndReadVertices);

}  // namespace

BENCHMARK_MAIN();
