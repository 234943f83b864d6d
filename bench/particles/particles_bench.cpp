// The particle kit and bridge under load.
//
// Update: 10,000 live particles of one layer moved by the kit, against the
// same motion (gravity, wind, speed, spin, ageing) in a plain
// structure-of-arrays loop; the kit should stay within 2x of the loop.
//
// Drawing: 2,000 quads of one texture through an effect set inside a batch,
// on the in-memory render system; the counter draw_calls_per_run says how
// many device draws one blend/texture run took (the batcher's array holds
// 500 quads, so a run of 2,000 quads is four device draws, one batch run).
//
// Allocations: a set with running effects updated and drawn frame after
// frame; allocations_per_frame after the warm-up should be 0 (counted only
// in a build without sanitizers).

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "bench/support/AllocationCount.h"
#include "engine/render/KVertexCache.h"
#include "platform/particles/PyroKit.h"
#include "platform/particles/PyroMeanings.h"
#include "sources/opal/Animation/pyro/PyroEffectInstance.h"
#include "sources/opal/Animation/pyro/PyroLibrary.h"
#include "tests/support/opal/RecordingGraphics.h"
#include "tests/support/particles/PyroFixtures.h"
#include "tests/support/particles/RecordingPyroDevice.h"
#include "tests/support/temp/TempFolder.h"

namespace {

using namespace PyroParticles;
namespace M = PyroParticles::PyroMeaning;

constexpr int kParticles = 10000;
constexpr float kStep = 0.016f;

PyroFileData Cloud(float rate, float life)
{
    return testsupport::SimpleEffect("cloud", [&](PyroEmitterRecord&, PyroLayerRecord& l) {
        l.Curve(M::kRate) = PyroCurve::Constant(rate);
        l.Curve(M::kLife) = PyroCurve::Constant(life);
        l.Curve(M::kSpeed) = PyroCurve::Constant(100);
        l.Curve(M::kSpread) = PyroCurve::Constant(360);
        l.Curve(M::kGravity) = PyroCurve::Constant(50);
        l.Curve(M::kSpin) = PyroCurve::Constant(90);
    });
}

void BM_KitUpdate10000(benchmark::State& state)
{
    testsupport::RecordingPyroDevice device;
    auto kit = CPyroParticleLibrary::Create(kKitVersion, 1);
    kit->Init(&device, 0);
    std::unique_ptr<IPyroFile> file = kit->LoadPyroData(Cloud(kParticles / 0.01f, 1e6f));
    std::unique_ptr<CPyroParticleEmitter> e = file->CreateEmitter("cloud");
    float time = 0.01f;
    e->Move(time, 0.01f);
    e->Prepare(time, 0.01f, 0, 0, 0, true);
    if (e->GetParticleCount() != kParticles) {
        state.SkipWithError("the cloud does not hold 10,000 particles");
        return;
    }
    for (auto _ : state) {
        time += kStep;
        e->Move(time, kStep);
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_KitUpdate10000);

// The same motion over plain arrays.
void BM_PlainLoopUpdate10000(benchmark::State& state)
{
    std::vector<float> x(kParticles), y(kParticles), vx(kParticles), vy(kParticles), age(kParticles),
        life(kParticles, 1e6f), angle(kParticles), spin(kParticles, 1.5f), gravity(kParticles, 50.0f),
        wind(kParticles, 0.0f);
    for (int i = 0; i < kParticles; ++i) {
        vx[std::size_t(i)] = std::sin(float(i)) * 100.0f;
        vy[std::size_t(i)] = std::cos(float(i)) * 100.0f;
    }
    int count = kParticles;
    const float speed = 1.0f;
    const float turn = 1.0f;
    for (auto _ : state) {
        const float dt = kStep;
        for (int i = 0; i < count;) {
            const std::size_t p = std::size_t(i);
            const float a = age[p] + dt;
            if (a >= life[p]) {
                --count;
                x[p] = x[std::size_t(count)];
                continue;
            }
            age[p] = a;
            vx[p] += wind[p] * dt;
            vy[p] += gravity[p] * dt;
            x[p] += vx[p] * speed * dt;
            y[p] += vy[p] * speed * dt;
            angle[p] += spin[p] * turn * dt;
            ++i;
        }
        benchmark::DoNotOptimize(x.data());
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_PlainLoopUpdate10000);

// A library of one effect of the content's picture, loaded from memory.
struct Bridge {
    explicit Bridge(float rate, float life)
    {
        PyroFileData data = Cloud(rate, life);
        PyroShape shape;
        shape.name = "dot";
        shape.id = 1;
        std::ifstream in(std::string(VELTRA_SOURCE_DIR) + "/content/particles/images/soft_dot.png", std::ios::binary);
        shape.frames.push_back(PyroShapeFrame{std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), {}});
        data.shapes.push_back(shape);
        data.emitters[0].layers[0].hasShape = 1;
        data.emitters[0].layers[0].shapeId = 1;
        const std::string path = folder / "cloud.pyro";
        const std::vector<uint8_t> bytes = PyroTool::WritePyroFile(data);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        ok = library.Load(path.c_str(), nullptr);
    }
    TempFolder folder{"pyro-bench"};
    PyroLibrary library;
    bool ok = false;
};

void BM_Draw2000QuadsOfOneTexture(benchmark::State& state)
{
    testsupport::RecordingGraphics recorder;
    recorder.device.recordCalls = false;
    recorder.device.recordVertices = false;
    Bridge bridge(2000 / 0.01f, 1e6f);
    PyroEffectSet set(&bridge.library);
    PyroEffectInstance* i = set.Add("cloud", 200, 200);
    set.Update(0.01f);
    i->Stop(false);
    if (!bridge.ok || i->GetEmitter()->GetParticleCount() != 2000) {
        state.SkipWithError("no 2,000 particles");
        return;
    }
    Opal::Graphics* g = recorder.get();
    std::size_t draws = 0;
    for (auto _ : state) {
        KVertexCache::nextFrame();
        recorder.device.draws.clear();
        g->BeginBatch();
        set.Draw(g);
        g->EndBatch();
        draws = recorder.device.draws.size();
    }
    state.counters["draw_calls_per_run"] = double(draws);
    state.counters["batcher_quads"] = double(Opal::Graphics::kBatchVertices / 6);
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_Draw2000QuadsOfOneTexture);

void BM_FrameAllocations(benchmark::State& state)
{
    testsupport::RecordingGraphics recorder;
    recorder.device.recordCalls = false;
    recorder.device.recordVertices = false;
    Bridge bridge(500, 0.5f);
    PyroEffectSet set(&bridge.library);
    for (int k = 0; k < 4; ++k)
        set.Add("cloud", float(100 * k), 100);
    Opal::Graphics* g = recorder.get();
    auto frame = [&] {
        KVertexCache::nextFrame();
        recorder.device.draws.clear();
        set.Update(kStep);
        g->BeginBatch();
        set.Draw(g);
        g->EndBatch();
    };
    for (int warm = 0; warm < 200; ++warm)
        frame();
    const long before = AllocationCount();
    long frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    state.counters["allocations_per_frame"] = double(AllocationCount() - before) / double(frames ? frames : 1);
    state.counters["live_particles"] = double(set.GetInstance(0)->GetEmitter()->GetParticleCount() * 4);
}
BENCHMARK(BM_FrameAllocations);

}  // namespace

BENCHMARK_MAIN();
