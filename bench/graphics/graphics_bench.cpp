// Two costs of 2D drawing:
// - picture uploads: copyImage with edge bleeding against memcpy of the same
//   bytes (MB/s of each and their ratio);
// - sprites per frame through the drawing context into the recording
//   renderer (mock back end), against adding the same quads to a bare
//   batcher: time ratio, heap allocations per draw after warm-up (goal zero)
//   and draw calls that reach the back end per frame. Two scenes: 2000
//   sprites of four separate pictures, and 5000 sprites cut from one atlas
//   page (goal: at most 10 draw calls, at most twice a bare batch's time).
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

// ---- sprites through the drawing context

// A scene: `sprites` quads of 32 x 32 pixels, 40 to a row. With several
// pictures, each draws an equal share of whole 32 x 32 images one after the
// other; with one, every sprite is one of the four 32 x 32 cels of a 64 x 64
// atlas page, taken in turn.
struct Scene {
    int sprites;
    int pictures;
};

Scene SceneOf(const benchmark::State& state)
{
    return {static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
}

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
    explicit SpriteWorld(Scene s) : scene(s), backEnd(new QuietBackEnd), renderer(backEnd)
    {
        renderer.fields().backBufferWidth = 1024;
        renderer.fields().backBufferHeight = 768;
        if (!renderer.createGameWindow())
            std::abort();  // the quiet back end always makes its window
        app.renderSystem = &renderer;
        Opal::SetAppServices(&app);
        KBatch::setRenderSystem(&renderer);
        const int side = scene.pictures == 1 ? 64 : 32;
        for (int k = 0; k < scene.pictures; ++k) {
            images.push_back(std::make_unique<Opal::ImageBase>(&renderer));
            Opal::CountedRef<uint32_t[]> pixels;
            pixels.Allocate(static_cast<std::size_t>(side) * side);
            std::fill(pixels.Get(), pixels.Get() + side * side, 0xFFFFFFFFu);
            images.back()->SetBits(pixels, side, side);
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
    int PerPicture() const { return scene.sprites / scene.pictures; }
    static float X(int k) { return static_cast<float>(k % 40) * 20.0f; }
    static float Y(int k) { return static_cast<float>((k / 40) % 70) * 10.0f; }
    // The atlas cel of sprite k: its top-left corner on the page.
    static float CelX(int k) { return static_cast<float>(k % 2) * 32.0f; }
    static float CelY(int k) { return static_cast<float>((k / 2) % 2) * 32.0f; }
    // One frame: record the sprites, replay the frame recorded before.
    void Frame()
    {
        renderer.flushDynamicGeometry();
        backEnd->drawCount = 0;
        graphics->BeginBatch();
        if (scene.pictures == 1) {
            Opal::ImageBase* page = images[0].get();
            for (int k = 0; k < scene.sprites; ++k)
                graphics->DrawImageRect(page, X(k), Y(k), Opal::RectF(CelX(k), CelY(k), 32.0f, 32.0f));
        } else {
            for (int k = 0; k < scene.sprites; ++k)
                graphics->DrawImage(images[static_cast<std::size_t>(k / PerPicture())].get(), X(k), Y(k));
        }
        graphics->EndBatch();
        renderer.replay(false);
        renderer.flipBackBuffer();
        renderer.discardFrame();
    }
    // The same quads straight into a batcher on the same recorder, without
    // the context's state handling.
    void BareFrame(KBatch& batch)
    {
        renderer.flushDynamicGeometry();
        for (int g = 0; g < scene.pictures; ++g) {
            batch.begin(images[static_cast<std::size_t>(g)]->GetKGraphic());
            for (int k = g * PerPicture(); k < (g + 1) * PerPicture(); ++k) {
                const float x = X(k);
                const float y = Y(k);
                const float u = scene.pictures == 1 ? CelX(k) : 0.0f;
                const float v = scene.pictures == 1 ? CelY(k) : 0.0f;
                batch.addQuad(u, v, u + 32, v, u + 32, v + 32, u, v + 32, x, y, x + 32, y, x + 32, y + 32, x, y + 32);
            }
            batch.flush();
        }
        renderer.replay(false);
        renderer.flipBackBuffer();
        renderer.discardFrame();
    }

    Scene scene;
    QuietBackEnd* backEnd;  // owned by the renderer
    KDeferredRenderer renderer;
    BenchApp app;
    std::vector<std::unique_ptr<Opal::ImageBase>> images;
    std::unique_ptr<Opal::Graphics> graphics;
};

void SpriteScenes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"sprites", "pictures"})->Args({2000, 4})->Args({5000, 1})->Unit(benchmark::kMicrosecond);
}

void BM_SpritesThroughContext(benchmark::State& state)
{
    SpriteWorld world(SceneOf(state));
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
        static_cast<double>(allocations) / (static_cast<double>(state.iterations()) * world.scene.sprites);
    state.counters["draw_calls_per_frame"] = static_cast<double>(drawCalls);
    state.SetItemsProcessed(state.iterations() * world.scene.sprites);
}
BENCHMARK(BM_SpritesThroughContext)->Apply(SpriteScenes);

// The reference alone.
void BM_SpritesIntoBareBatch(benchmark::State& state)
{
    SpriteWorld world(SceneOf(state));
    KBatch batch;
    batch.allocate(Opal::Graphics::kBatchVertices);
    for (int k = 0; k < 5; ++k)
        world.BareFrame(batch);
    for (auto _ : state)
        world.BareFrame(batch);
    state.SetItemsProcessed(state.iterations() * world.scene.sprites);
}
BENCHMARK(BM_SpritesIntoBareBatch)->Apply(SpriteScenes);

// The two above frame by frame in one loop, so that both see the same load
// on the machine: CPU time of a context frame over a bare-batch frame. A frame
// is replayed by the next one, so each measured frame is followed by an empty
// one that replays it inside its own measurement.
void BM_SpritesContextOverBareBatch(benchmark::State& state)
{
    SpriteWorld world(SceneOf(state));
    KBatch batch;
    batch.allocate(Opal::Graphics::kBatchVertices);
    auto replayRecorded = [&] {
        world.renderer.flushDynamicGeometry();
        world.renderer.replay(false);
        world.renderer.flipBackBuffer();
        world.renderer.discardFrame();
    };
    for (int k = 0; k < 5; ++k) {
        world.Frame();
        replayRecorded();
        world.BareFrame(batch);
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
        world.BareFrame(batch);
        replayRecorded();
        const double t2 = cpu();
        ours += t1 - t0;
        reference += t2 - t1;
    }
    state.counters["time_ratio"] = ours / reference;
}
BENCHMARK(BM_SpritesContextOverBareBatch)->Apply(SpriteScenes);

}  // namespace

BENCHMARK_MAIN();
