// 100 skeletal movies of the content's hero, walking.
//
// Posing: the runtime's animation state and world transforms for 100 heroes,
// against the same bone hierarchy as flat arrays of affine transforms updated
// in a plain loop (keys sampled and interpolated the same way, local affine
// from rotation, parent times local); the runtime should stay within 3x.
//
// A frame: 100 movies updated and drawn on the in-memory render system.
// Counters: draw_calls_per_movie (device draws; the hero's slots fall into
// three runs of texture and blend mode: its multiply shadow, its normal
// parts, its additive glow, so the goal is 3), and allocations_per_frame
// after the warm-up (goal 0; counted only in a build without sanitizers).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/AllocationCount.h"
#include "engine/files/KPathRules.h"
#include "engine/render/KBatch.h"
#include "engine/render/KRenderSystem.h"
#include "platform/skeletal/SkelAnimationState.h"
#include "platform/skeletal/SkelData.h"
#include "platform/skeletal/SkelMemory.h"
#include "platform/skeletal/SkelSkeleton.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/Animation/spine/SpineMovie.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/library/store/SharedImageRepository.h"
#include "tests/support/opal/TestAppServices.h"
#include "tests/support/render/MockRenderSystem.h"

namespace {

// The runtime's own allocations go through its hooks, not operator new.
std::atomic<long> g_runtimeAllocations{0};
void* CountingAllocate(std::size_t bytes)
{
    g_runtimeAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(bytes);
}
void FreeMemory(void* memory)
{
    std::free(memory);
}

constexpr int kMovies = 100;
constexpr float kStep = 1.0f / 60.0f;

// The content's hero read into a library, pictures loaded, on a recording
// device that keeps no copies.
struct World {
    World()
    {
        KPathRules::setGameFolder((std::string(VELTRA_SOURCE_DIR) + "/content").c_str());
        KRenderSystem::pixelOffset = 0.0f;
        device.recordCalls = false;
        device.recordVertices = false;
        (void)device.createGameWindow();
        app.renderSystem = &device;
        app.sharedImages = &images;
        Opal::SetAppServices(&app);
        Opal::SetSharedImageRepository(&images);
        KBatch::setRenderSystem(&device);
        const std::string xml =
            "<SpineMovie name='hero' atlas='skeletal/hero.atlas' anim='skeletal/hero.json' loop='walk'/>";
        std::unique_ptr<Opal::DOMDoc> doc(
            Opal::DOMDoc::FromBytes(reinterpret_cast<const unsigned char*>(xml.data()), xml.size(), Opal::DOMDOC_XML));
        Opal::DOMNodeIterator element;
        for (const Opal::DOMNodeIterator& e : Opal::ChildElements(doc->GetRoot()))
            element = e;
        std::unique_ptr<OpalAnimation::DisplayObject> prototype = OpalAnimation::ReadDisplayObject(element, &library);
        library.Load(true);
        for (int i = 0; i < kMovies; ++i) {
            std::unique_ptr<OpalAnimation::DisplayObject> copy = prototype->Clone(true);
            auto* movie = static_cast<OpalAnimation::SpineMovie*>(copy.release());
            movie->SetX(static_cast<float>(i % 10) * 100.0f);
            movie->SetY(static_cast<float>(i / 10) * 100.0f + 200.0f);
            movie->InitAll();
            (void)movie->GotoAndPlay("walk", 0.0f, 0);
            movie->OnUpdate(static_cast<float>(i) * 0.013f);
            movies.emplace_back(movie);
        }
        graphics = std::make_unique<Opal::Graphics>(true);
    }
    ~World()
    {
        movies.clear();
        graphics.reset();
        KBatch::setRenderSystem(nullptr);
        images.PurgeUnused(true);
        Opal::SetSharedImageRepository(nullptr);
        Opal::SetAppServices(nullptr);
    }
    bool Ok() const { return movies.size() == kMovies && movies[0]->GetSkeleton() != nullptr; }
    void Frame()
    {
        device.draws.clear();
        graphics->BeginBatch();
        for (const std::unique_ptr<OpalAnimation::SpineMovie>& m : movies) {
            m->Update(kStep);
            m->Render(graphics.get());
        }
        graphics->EndBatch();
    }

    mockrender::MockRenderSystem device;
    testsupport::TestAppServices app;
    Opal::SharedImageRepository images;
    Opal::Library library;
    std::unique_ptr<Opal::Graphics> graphics;
    std::vector<std::unique_ptr<OpalAnimation::SpineMovie>> movies;
};

void BM_HundredHeroesUpdatedAndDrawn(benchmark::State& state)
{
    World world;
    if (!world.Ok()) {
        state.SkipWithError("the hero did not load");
        return;
    }
    SkelSetAllocator(CountingAllocate, FreeMemory);
    for (int i = 0; i < 120; ++i)  // warm-up: every key, loop and draw order seen
        world.Frame();
    const long before = AllocationCount() + g_runtimeAllocations.load();
    long frames = 0;
    for (auto _ : state) {
        world.Frame();
        ++frames;
    }
    const long allocations = AllocationCount() + g_runtimeAllocations.load() - before;
    state.counters["allocations_per_frame"] =
        frames > 0 ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
    state.counters["draw_calls_per_movie"] = static_cast<double>(world.device.draws.size()) / kMovies;
}
BENCHMARK(BM_HundredHeroesUpdatedAndDrawn)->Unit(benchmark::kMicrosecond);

// The runtime's part of an update: every hero's animation state advanced and
// applied, and its world transforms computed.
void BM_RuntimePoseHundredHeroes(benchmark::State& state)
{
    World world;
    if (!world.Ok()) {
        state.SkipWithError("the hero did not load");
        return;
    }
    for (auto _ : state) {
        for (const std::unique_ptr<OpalAnimation::SpineMovie>& m : world.movies) {
            SkelAnimationState* animation = m->GetAnimationState();
            SkelSkeleton* skeleton = m->GetSkeleton();
            animation->update(kStep);
            animation->apply(*skeleton);
            skeleton->updateWorldTransform();
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMovies);
}
BENCHMARK(BM_RuntimePoseHundredHeroes)->Unit(benchmark::kMicrosecond);

// The same hierarchy (the hero's bones, parents first) as flat arrays: per
// bone a rotation and a translation sampled between two keys, a local affine
// from rotation and scale, and the parent's transform times it.
void BM_FlatArraysHundredHeroes(benchmark::State& state)
{
    World world;
    if (!world.Ok()) {
        state.SkipWithError("the hero did not load");
        return;
    }
    const SkelSkeletonData& data = *world.movies[0]->GetSkeletonData();
    const std::size_t bones = data.bones.size();
    const std::size_t n = bones * kMovies;
    std::vector<int> parent(n);
    std::vector<float> x(n), y(n), rotation(n), sx(n, 1.0f), sy(n, 1.0f);
    std::vector<float> keyTime(n * 3), keyAngle(n * 3), keyX(n * 3), keyY(n * 3);
    std::vector<float> a(n), b(n), c(n), d(n), wx(n), wy(n), time(kMovies);
    for (int m = 0; m < kMovies; ++m) {
        time[static_cast<std::size_t>(m)] = static_cast<float>(m) * 0.013f;
        for (std::size_t i = 0; i < bones; ++i) {
            const std::size_t k = static_cast<std::size_t>(m) * bones + i;
            const SkelBoneData& bone = data.bones[i];
            parent[k] = bone.parent >= 0 ? static_cast<int>(static_cast<std::size_t>(m) * bones) + bone.parent : -1;
            x[k] = bone.x;
            y[k] = bone.y;
            rotation[k] = bone.rotation;
            for (int key = 0; key < 3; ++key) {
                keyTime[k * 3 + key] = 0.4f * key;
                keyAngle[k * 3 + key] = key == 1 ? 20.0f : -20.0f;
                keyX[k * 3 + key] = 0.0f;
                keyY[k * 3 + key] = key == 1 ? 4.0f : 0.0f;
            }
        }
    }
    const float rad = 3.14159265f / 180.0f;
    for (auto _ : state) {
        for (int m = 0; m < kMovies; ++m) {
            float& t = time[static_cast<std::size_t>(m)];
            t = std::fmod(t + kStep, 0.8f);
            for (std::size_t i = 0; i < bones; ++i) {
                const std::size_t k = static_cast<std::size_t>(m) * bones + i;
                const std::size_t key = t < keyTime[k * 3 + 1] ? 0 : 1;
                const float f = (t - keyTime[k * 3 + key]) / (keyTime[k * 3 + key + 1] - keyTime[k * 3 + key]);
                const float angle =
                    rotation[k] + keyAngle[k * 3 + key] + (keyAngle[k * 3 + key + 1] - keyAngle[k * 3 + key]) * f;
                const float px = x[k] + keyX[k * 3 + key] + (keyX[k * 3 + key + 1] - keyX[k * 3 + key]) * f;
                const float py = y[k] + keyY[k * 3 + key] + (keyY[k * 3 + key + 1] - keyY[k * 3 + key]) * f;
                const float la = std::cos(angle * rad) * sx[k];
                const float lb = std::cos((angle + 90.0f) * rad) * sy[k];
                const float lc = std::sin(angle * rad) * sx[k];
                const float ld = std::sin((angle + 90.0f) * rad) * sy[k];
                const int p = parent[k];
                if (p < 0) {
                    a[k] = la;
                    b[k] = lb;
                    c[k] = -lc;
                    d[k] = -ld;
                    wx[k] = px;
                    wy[k] = -py;
                    continue;
                }
                const std::size_t q = static_cast<std::size_t>(p);
                a[k] = a[q] * la + b[q] * lc;
                b[k] = a[q] * lb + b[q] * ld;
                c[k] = c[q] * la + d[q] * lc;
                d[k] = c[q] * lb + d[q] * ld;
                wx[k] = a[q] * px + b[q] * py + wx[q];
                wy[k] = c[q] * px + d[q] * py + wy[q];
            }
        }
        benchmark::DoNotOptimize(wx.data());
        benchmark::DoNotOptimize(wy.data());
    }
    state.SetItemsProcessed(state.iterations() * kMovies);
}
BENCHMARK(BM_FlatArraysHundredHeroes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
