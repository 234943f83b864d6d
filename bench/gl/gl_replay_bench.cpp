// One recorded 2D frame of 3000 textured quads, replayed through the OpenGL
// back end, beside a bare OpenGL program drawing the same vertices with one
// shader and one vertex array. Reports the glDraw* calls per frame (the
// batching guard: software rasterisers hide batching in time, so calls are
// counted) and the p50/p95 frame times of both, with glFinish in each frame.
// Needs an X display: run under xvfb-run with LIBGL_ALWAYS_SOFTWARE=1.

#include <benchmark/benchmark.h>

#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "engine/render/KBatch.h"
#include "engine/render/KDeferredRenderer.h"
#include "engine/render/KGraphic.h"
#include "engine/render/gl/KRenderSystemGL.h"

namespace {

constexpr int kQuads = 3000;
constexpr int kBatchVertices = 3000;  // the drawing context's batch size
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

using Clock = std::chrono::steady_clock;

// The quad grid every variant draws: 16 x 16 quads, 64 to a row.
void quadCorner(int q, float* x, float* y)
{
    *x = static_cast<float>(q % 64) * 16;
    *y = static_cast<float>((q / 64) % 48) * 16;
}

struct Percentiles {
    double p50 = 0;
    double p95 = 0;
};

Percentiles percentiles(std::vector<double> samples)
{
    Percentiles p;
    if (samples.empty())
        return p;
    std::sort(samples.begin(), samples.end());
    p.p50 = samples[samples.size() / 2];
    p.p95 = samples[std::min(samples.size() - 1, samples.size() * 95 / 100)];
    return p;
}

// The hidden game window with the back end wrapped in the recording
// renderer, as the window makes it.
struct Device {
    Device()
    {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        const uint32_t flags = KRenderSystemGL::prepareWindow(0, false);
        window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, flags | SDL_WINDOW_HIDDEN);
        backEnd = new KRenderSystemGL();
        renderer = new KDeferredRenderer(backEnd);
        KRenderSystemFields& f = renderer->fields();
        f.window = window;
        f.backBufferWidth = kWidth;
        f.backBufferHeight = kHeight;
        f.minTextureSize = 2048;
        ok = window && renderer->createGameWindow();
    }
    ~Device()
    {
        delete renderer;  // deletes the back end
        if (window)
            SDL_DestroyWindow(window);
    }

    SDL_Window* window = nullptr;
    KRenderSystemGL* backEnd = nullptr;
    KDeferredRenderer* renderer = nullptr;
    bool ok = false;
};

struct EngineScene {
    explicit EngineScene(Device& device) : renderer(*device.renderer)
    {
        picture = renderer.createGraphic();
        KPixelRef pixels;
        pixels.Allocate(64 * 64);
        std::memset(pixels.Get(), 0xFF, 64 * 64 * 4);
        renderer.flushDynamicGeometry();
        picture->makePictureFromArray(pixels, 64, 64, true, true);
        renderer.discardFrame();
        renderer.replay(false);
        batch.allocate(kBatchVertices);
    }
    ~EngineScene()
    {
        delete picture;
        renderer.discardRecorded();
    }

    // Records frame N + 1 and replays frame N, in the order of the main
    // loop; returns the replay's time in milliseconds (glFinish included).
    double frame()
    {
        renderer.flushDynamicGeometry();
        renderer.setClearColor(0, 0, 0, 1);
        renderer.beginFrame(true);
        batch.begin(picture);
        for (int q = 0; q < kQuads; ++q) {
            float x, y;
            quadCorner(q, &x, &y);
            batch.addRect(0, 0, 16, 16, x, y);
        }
        batch.flush();
        const auto start = Clock::now();
        renderer.replay(false);
        glFinish();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        renderer.flipBackBuffer();
        renderer.discardFrame();
        return ms;
    }

    KDeferredRenderer& renderer;
    KGraphic* picture = nullptr;
    KBatch batch;
};

// The same vertices drawn by a plain program: one shader, one texture, one
// client-side vertex array, one glDrawArrays, the same blending.
struct BareScene {
    BareScene()
    {
        const char* vertex =
            "#version 110\nuniform vec2 size;\nattribute vec2 pos;\nattribute vec2 uv;\n"
            "varying vec2 t;\nvoid main() { t = uv; gl_Position = vec4(pos.x * 2.0 / size.x - "
            "1.0, 1.0 - pos.y * 2.0 / size.y, 0.0, 1.0); }\n";
        const char* pixel =
            "#version 110\nuniform sampler2D tex;\nvarying vec2 t;\n"
            "void main() { gl_FragColor = texture2D(tex, t); }\n";
        program = glCreateProgram();
        for (auto [type, text] :
             {std::pair<GLenum, const char*>{GL_VERTEX_SHADER, vertex}, {GL_FRAGMENT_SHADER, pixel}}) {
            const GLuint shader = glCreateShader(type);
            glShaderSource(shader, 1, &text, nullptr);
            glCompileShader(shader);
            glAttachShader(program, shader);
            glDeleteShader(shader);
        }
        glBindAttribLocation(program, 0, "pos");
        glBindAttribLocation(program, 1, "uv");
        glLinkProgram(program);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        std::vector<uint32_t> white(64 * 64, 0xFFFFFFFFu);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        for (int q = 0; q < kQuads; ++q) {
            float x, y;
            quadCorner(q, &x, &y);
            const float c[4][4] = {
                {x, y, 0, 0}, {x + 16, y, 0.25f, 0}, {x + 16, y + 16, 0.25f, 0.25f}, {x, y + 16, 0, 0.25f}};
            for (int i : {0, 1, 2, 0, 2, 3})
                vertices.insert(vertices.end(), c[i], c[i] + 4);
        }
    }
    ~BareScene()
    {
        glDeleteProgram(program);
        glDeleteTextures(1, &texture);
    }

    // The frame's time in milliseconds (glFinish included, presenting not).
    double frame()
    {
        const auto start = Clock::now();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(program);
        glUniform2f(glGetUniformLocation(program, "size"), kWidth, kHeight);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnable(GL_BLEND);  // as the pictures draw
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, vertices.data());
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, vertices.data() + 2);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glDrawArrays(GL_TRIANGLES, 0, kQuads * 6);
        glDisableVertexAttribArray(0);
        glDisableVertexAttribArray(1);
        glDisable(GL_BLEND);
        glFinish();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        SDL_GL_SwapWindow(SDL_GL_GetCurrentWindow());
        return ms;
    }

    GLuint program = 0;
    GLuint texture = 0;
    std::vector<float> vertices;
};

Device& device()
{
    static Device d;
    return d;
}

void BM_EngineReplay3000Quads(benchmark::State& state)
{
    Device& d = device();
    if (!d.ok) {
        state.SkipWithError("no OpenGL device (run under xvfb-run)");
        return;
    }
    EngineScene scene(d);
    for (int i = 0; i < 4; ++i)
        scene.frame();
    std::vector<double> times;
    uint64_t draws = 0;
    for (auto _ : state) {
        const uint64_t before = KRenderSystemGL::drawCallCount();
        times.push_back(scene.frame());
        draws += KRenderSystemGL::drawCallCount() - before;
    }
    const Percentiles p = percentiles(times);
    state.counters["draws_per_frame"] = static_cast<double>(draws) / static_cast<double>(times.size());
    state.counters["p50_ms"] = p.p50;
    state.counters["p95_ms"] = p.p95;
}

void BM_BareGL3000Quads(benchmark::State& state)
{
    Device& d = device();
    if (!d.ok) {
        state.SkipWithError("no OpenGL device (run under xvfb-run)");
        return;
    }
    BareScene scene;
    for (int i = 0; i < 4; ++i)
        scene.frame();
    std::vector<double> times;
    for (auto _ : state)
        times.push_back(scene.frame());
    const Percentiles p = percentiles(times);
    state.counters["draws_per_frame"] = 1;
    state.counters["p50_ms"] = p.p50;
    state.counters["p95_ms"] = p.p95;
}

}  // namespace

BENCHMARK(BM_EngineReplay3000Quads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareGL3000Quads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
