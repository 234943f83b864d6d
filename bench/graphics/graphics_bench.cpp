// Two costs of 2D drawing:
// - picture uploads: copyImage with edge bleeding against memcpy of the same
//   bytes (MB/s of each and their ratio);
// - 2000 sprites per frame through the drawing context into the recording
//   renderer (mock back end), against adding the same quads to a bare
//   batcher: time ratio, heap allocations per draw after warm-up (goal zero)
//   and draw calls that reach the back end per frame.
// Heap allocations are counted by replacing the global operator new; the
// count is only meaningful in a build without sanitizers.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <vector>

#include "engine/render/KBatch.h"
#include "engine/render/KDeferredRenderer.h"
#include "engine/render/KGraphic.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/image/ImageBase.h"
#include "sources/opal/shell/AppServices.h"
#include "tests/support/opal/TestAppServices.h"
#include "tests/support/render/MockRenderSystem.h"
#include "bench/support/AllocationCount.h"

namespace {

using BenchApp = testsupport::TestAppServices;
}  // namespace

namespace {

// ---- copyImage with bleeding vs memcpy

constexpr int kSide = 1024;

std::vector<uint32_t> MakePixels()
{
    std::vector<uint32_t> pixels(static_cast<std::size_t>(kSide) * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            // A quarter of the pixels fully transparent, in blocks, so that
            // bleeding has edges to fill.
            pixels[static_cast<std::size_t>(y) * kSide + x] =
                ((x / 16 + y / 16) % 4 == 0) ? 0u : 0xFF000000u | static_cast<uint32_t>(x * 2654435761u);
    return pixels;
}

void BM_CopyImageBleedVsMemcpy(benchmark::State& state)
{
    const std::vector<uint32_t> source = MakePixels();
    std::vector<uint32_t> destination(source.size());
    const std::size_t bytes = source.size() * 4;
    double ours = 0.0;
    double reference = 0.0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        copyImage(source.data(), kSide, kSide, destination.data(), kSide * 4, K_COPY_RGBA_BLEED, 0, 0, kSide, kSide, 0,
                  0);
        benchmark::DoNotOptimize(destination.data());
        auto t1 = std::chrono::steady_clock::now();
        std::memcpy(destination.data(), source.data(), bytes);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
        auto t2 = std::chrono::steady_clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        reference += std::chrono::duration<double>(t2 - t1).count();
    }
    const double megabytes = static_cast<double>(bytes) * static_cast<double>(state.iterations()) / 1e6;
    state.counters["copyImage_MBps"] = megabytes / ours;
    state.counters["memcpy_MBps"] = megabytes / reference;
    state.counters["time_ratio"] = ours / reference;
}
BENCHMARK(BM_CopyImageBleedVsMemcpy)->Unit(benchmark::kMillisecond);

// ---- 2000 sprites through the drawing context

constexpr int kSprites = 2000;

// The mock back end without its call log (whose text lines would be the only
// allocations left): state calls are dropped and draws only counted.
class QuietBackEnd : public mockrender::MockRenderSystem {
public:
    void setClipRect(bool, float, float, float, float) override {}
    void setMatrix(int32_t, const Opal::Matrix4&) override {}
    void applyTextureCommand(const KTextureStageCommand& command) override { stages[command.stage & 3] = command; }
    bool drawGeometry(const KGeometry&) override
    {
        ++drawCount;
        return true;
    }
    int drawCount = 0;
};

struct SpriteWorld {
    SpriteWorld() : backEnd(new QuietBackEnd), renderer(backEnd)
    {
        renderer.fields().backBufferWidth = 1024;
        renderer.fields().backBufferHeight = 768;
        if (!renderer.createGameWindow())
            std::abort();  // the quiet back end always makes its window
        app.renderSystem = &renderer;
        Opal::SetAppServices(&app);
        KBatch::setRenderSystem(&renderer);
        for (int k = 0; k < 4; ++k) {
            images.push_back(std::make_unique<Opal::ImageBase>(&renderer));
            Opal::CountedRef<uint32_t[]> pixels;
            pixels.Allocate(32 * 32);
            std::fill(pixels.Get(), pixels.Get() + 32 * 32, 0xFFFFFFFFu);
            images.back()->SetBits(pixels, 32, 32);
            images.back()->GetKGraphic();
        }
        graphics = std::make_unique<Opal::Graphics>(true);
    }
    ~SpriteWorld()
    {
        graphics.reset();
        images.clear();
        KBatch::setRenderSystem(nullptr);
        Opal::SetAppServices(nullptr);
    }
    // One frame: record the sprites, replay the frame recorded before.
    void Frame()
    {
        renderer.flushDynamicGeometry();
        backEnd->drawCount = 0;
        graphics->BeginBatch();
        for (int k = 0; k < kSprites; ++k)
            graphics->DrawImage(images[static_cast<std::size_t>(k / 500)].get(), static_cast<float>(k % 40) * 20.0f,
                                static_cast<float>(k / 40) * 10.0f);
        graphics->EndBatch();
        renderer.replay(false);
        renderer.flipBackBuffer();
        renderer.discardFrame();
    }

    QuietBackEnd* backEnd;  // owned by the renderer
    KDeferredRenderer renderer;
    BenchApp app;
    std::vector<std::unique_ptr<Opal::ImageBase>> images;
    std::unique_ptr<Opal::Graphics> graphics;
};

void BM_SpritesThroughContext(benchmark::State& state)
{
    SpriteWorld world;
    for (int k = 0; k < 5; ++k)  // warm-up: pools and stacks reach their size
        world.Frame();
    const long before = AllocationCount();
    std::size_t drawCalls = 0;
    for (auto _ : state) {
        world.Frame();
        drawCalls = static_cast<std::size_t>(world.backEnd->drawCount);
    }
    const long allocations = AllocationCount() - before;
    state.counters["allocs_per_draw"] =
        static_cast<double>(allocations) / (static_cast<double>(state.iterations()) * kSprites);
    state.counters["draw_calls_per_frame"] = static_cast<double>(drawCalls);
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_SpritesThroughContext)->Unit(benchmark::kMicrosecond);

// The reference: the same quads straight into a batcher on the same
// recorder, without the context's state handling.
void BM_SpritesIntoBareBatch(benchmark::State& state)
{
    SpriteWorld world;
    KBatch batch;
    batch.allocate(Opal::Graphics::kBatchVertices);
    auto frame = [&] {
        world.renderer.flushDynamicGeometry();
        for (int g = 0; g < 4; ++g) {
            batch.begin(world.images[static_cast<std::size_t>(g)]->GetKGraphic());
            for (int k = g * 500; k < (g + 1) * 500; ++k) {
                const float x = static_cast<float>(k % 40) * 20.0f;
                const float y = static_cast<float>(k / 40) * 10.0f;
                batch.addQuad(0, 0, 32, 0, 32, 32, 0, 32, x, y, x + 32, y, x + 32, y + 32, x, y + 32);
            }
            batch.flush();
        }
        world.renderer.replay(false);
        world.renderer.flipBackBuffer();
        world.renderer.discardFrame();
    };
    for (int k = 0; k < 5; ++k)
        frame();
    for (auto _ : state)
        frame();
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_SpritesIntoBareBatch)->Unit(benchmark::kMicrosecond);

// The two above frame by frame in one loop, so that both see the same load
// on the machine: CPU time of a context frame over a bare-batch frame. A frame
// is replayed by the next one, so each measured frame is followed by an empty
// one that replays it inside its own measurement.
void BM_SpritesContextOverBareBatch(benchmark::State& state)
{
    SpriteWorld world;
    KBatch batch;
    batch.allocate(Opal::Graphics::kBatchVertices);
    auto bare = [&] {
        world.renderer.flushDynamicGeometry();
        for (int g = 0; g < 4; ++g) {
            batch.begin(world.images[static_cast<std::size_t>(g)]->GetKGraphic());
            for (int k = g * 500; k < (g + 1) * 500; ++k) {
                const float x = static_cast<float>(k % 40) * 20.0f;
                const float y = static_cast<float>(k / 40) * 10.0f;
                batch.addQuad(0, 0, 32, 0, 32, 32, 0, 32, x, y, x + 32, y, x + 32, y + 32, x, y + 32);
            }
            batch.flush();
        }
        world.renderer.replay(false);
        world.renderer.flipBackBuffer();
        world.renderer.discardFrame();
    };
    auto replayRecorded = [&] {
        world.renderer.flushDynamicGeometry();
        world.renderer.replay(false);
        world.renderer.flipBackBuffer();
        world.renderer.discardFrame();
    };
    for (int k = 0; k < 5; ++k) {
        world.Frame();
        replayRecorded();
        bare();
        replayRecorded();
    }
    auto cpu = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    double ours = 0.0;
    double reference = 0.0;
    for (auto _ : state) {
        const double t0 = cpu();
        world.Frame();
        replayRecorded();
        const double t1 = cpu();
        bare();
        replayRecorded();
        const double t2 = cpu();
        ours += t1 - t0;
        reference += t2 - t1;
    }
    state.counters["time_ratio"] = ours / reference;
}
BENCHMARK(BM_SpritesContextOverBareBatch)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
