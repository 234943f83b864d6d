// Frame times of the application shell under the test's X display:
// - a test screen (200 filled rectangles that move every logic step) run for
//   600 frames through OpalAppBase::MainLoop with the game thread on and off;
//   p50/p95/p99 of the update part (first logic step to the first Draw), the
//   draw part (Draw to the end of DrawOverlay, on the recording renderer) and
//   the whole loop pass (from one frame's variable update to the next);
// - the shell's own cost: the same loop with nothing to draw against a bare
//   SDL + OpenGL loop (clear, swap, poll events) over 600 frames; the ratio of
//   the median pass times (goal <= 1.1).
// Needs an X display: run under xvfb-run with LIBGL_ALWAYS_SOFTWARE=1.

#include <benchmark/benchmark.h>

#include <GL/glew.h>
#include <SDL.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/BareGLWindow.h"
#include "engine/render/gl/KRenderSystemGL.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/shell/EventListener.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFrames = 600;

double Milliseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Percentiles {
    double p50 = 0;
    double p95 = 0;
    double p99 = 0;
};

Percentiles Of(std::vector<double> samples)
{
    Percentiles p;
    if (samples.empty())
        return p;
    std::sort(samples.begin(), samples.end());
    auto at = [&](int percent) { return samples[std::min(samples.size() - 1, samples.size() * percent / 100)]; };
    p.p50 = at(50);
    p.p95 = at(95);
    p.p99 = at(99);
    return p;
}

// Registered after the shell's own listeners (the widget manager, with no
// widgets): its Draw starts the draw part and its DrawOverlay, broadcast after
// every Draw, ends it. With `rectangles` it is also the test screen.
class FrameProbe : public Opal::EventListener {
public:
    explicit FrameProbe(int rectangles) : EventListener(kUpdateEvents | kDrawEvents), m_rectangles(rectangles)
    {
        update.reserve(kFrames);
        draw.reserve(kFrames);
        loop.reserve(kFrames);
    }
    void Update() override
    {
        MarkUpdateStart();
        m_phase += 1.0f;
    }
    void UpdateF(float) override
    {
        MarkUpdateStart();
        const Clock::time_point now = Clock::now();
        if (m_havePass)
            loop.push_back(Milliseconds(m_lastPass, now));
        m_lastPass = now;
        m_havePass = true;
    }
    void Draw(Opal::Graphics* g) override
    {
        m_drawStart = Clock::now();
        if (m_inUpdate)
            update.push_back(Milliseconds(m_updateStart, m_drawStart));
        m_inUpdate = false;
        if (g == nullptr)
            return;
        for (int i = 0; i < m_rectangles; ++i) {
            const float x = static_cast<float>((i * 37 + static_cast<int>(m_phase)) % 1000);
            const float y = static_cast<float>((i * 53) % 740);
            g->SetColor(Opal::Color(static_cast<float>(i % 7) / 7.0f, 0.5f, 1.0f, 1.0f));
            g->FillRect(x, y, 24.0f, 24.0f);
        }
    }
    void DrawOverlay(Opal::Graphics*) override { draw.push_back(Milliseconds(m_drawStart, Clock::now())); }

    std::vector<double> update;
    std::vector<double> draw;
    std::vector<double> loop;

private:
    void MarkUpdateStart()
    {
        if (!m_inUpdate) {
            m_updateStart = Clock::now();
            m_inUpdate = true;
        }
    }

    int m_rectangles;
    float m_phase = 0.0f;
    bool m_inUpdate = false;
    bool m_havePass = false;
    Clock::time_point m_updateStart;
    Clock::time_point m_drawStart;
    Clock::time_point m_lastPass;
};

class BenchApp : public Opal::OpalAppBase {
public:
    explicit BenchApp(bool gameThread)
    {
        m_company = "VeltraBench";
        m_title = "Frames " + std::to_string(getpid());
        m_windowed = true;
        m_useGameThread = gameThread;
        SetRenderPreference(1);
        SetFrameLimit(kFrames);
    }
};

// Each run gets its own user-data folder (settings, log), removed after.
class UserFolder {
public:
    UserFolder()
    {
        char name[] = "/tmp/veltra-bench-app-XXXXXX";
        m_root = mkdtemp(name);
        setenv("XDG_DATA_HOME", m_root.c_str(), 1);
    }
    ~UserFolder() { std::filesystem::remove_all(m_root); }

private:
    std::string m_root;
};

// Runs the shell for kFrames frames with a probe drawing `rectangles`;
// false when it could not start.
bool RunShell(bool gameThread, int rectangles, std::vector<double>* update, std::vector<double>* draw,
              std::vector<double>* loop)
{
    UserFolder folder;
    KRenderSystemGL::registerWithWindow();
    BenchApp app(gameThread);
    if (!app.Init())
        return false;
    FrameProbe probe(rectangles);
    app.MainLoop();
    *update = probe.update;
    *draw = probe.draw;
    *loop = probe.loop;
    return true;
}

void Report(benchmark::State& state, const char* name, const std::vector<double>& samples)
{
    const Percentiles p = Of(samples);
    state.counters[std::string(name) + "_p50_ms"] = p.p50;
    state.counters[std::string(name) + "_p95_ms"] = p.p95;
    state.counters[std::string(name) + "_p99_ms"] = p.p99;
}

void BM_TestScreenFrames(benchmark::State& state)
{
    const bool gameThread = state.range(0) != 0;
    for (auto _ : state) {
        std::vector<double> update, draw, loop;
        if (!RunShell(gameThread, 200, &update, &draw, &loop)) {
            state.SkipWithError("the shell did not start (no X display?)");
            return;
        }
        Report(state, "update", update);
        Report(state, "draw", draw);
        Report(state, "loop", loop);
    }
}
BENCHMARK(BM_TestScreenFrames)->ArgName("game_thread")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

// A bare loop over the same kind of window and context (the pixel format the
// game window gets, multisampling included): clear, swap, events.
std::vector<double> RunBareLoop()
{
    std::vector<double> passes;
    benchsupport::BareGLWindow window;
    if (!window.ready())
        return passes;
    SDL_GL_SetSwapInterval(0);
    passes.reserve(kFrames);
    Clock::time_point last = Clock::now();
    for (int i = 0; i < kFrames; ++i) {
        window.Frame();
        const Clock::time_point now = Clock::now();
        if (i > 0)
            passes.push_back(Milliseconds(last, now));
        last = now;
    }
    return passes;
}

void BM_EmptyShellLoop_vs_SDLGL(benchmark::State& state)
{
    const bool gameThread = state.range(0) != 0;
    for (auto _ : state) {
        std::vector<double> update, draw, loop;
        if (!RunShell(gameThread, 0, &update, &draw, &loop)) {
            state.SkipWithError("the shell did not start (no X display?)");
            return;
        }
        const std::vector<double> bare = RunBareLoop();
        if (bare.empty()) {
            state.SkipWithError("no bare SDL + OpenGL window");
            return;
        }
        const Percentiles ours = Of(loop);
        const Percentiles reference = Of(bare);
        state.counters["shell_p50_ms"] = ours.p50;
        state.counters["bare_p50_ms"] = reference.p50;
        state.counters["shell/bare"] = reference.p50 > 0 ? ours.p50 / reference.p50 : 0.0;
    }
}
BENCHMARK(BM_EmptyShellLoop_vs_SDLGL)
    ->ArgName("game_thread")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
