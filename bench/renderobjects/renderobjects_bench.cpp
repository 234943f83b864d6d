// 5,000 sprites of one atlas rendered per frame under one shader-program
// object, on the in-memory render system: directly under the program, and
// inside a batch-draw group under it. The figure that matters is the
// counter draw_calls_per_frame (the group should bring it to one per atlas
// page); the times compare the two. The device keeps no call log and no
// vertex copies, so the figures are the engine's.
//
// A render target that refreshes its texture every frame, against the same
// subtree drawn directly: a frame of the target is an update, the drawing of
// the texture and the overlay event's refresh (the children drawn into the
// texture). Its time should stay within 1.5 times the direct drawing's. The
// pair runs on the in-memory render system and on the OpenGL back end.

#include <GL/glew.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/render/KBatch.h"
#include "engine/render/gl/KRenderSystemGL.h"

#include "sources/opal/Animation/drawables/Sprite.h"
#include "sources/opal/Animation/render/BatchDraw.h"
#include "sources/opal/Animation/render/RenderTargetDO.h"
#include "sources/opal/image/RenderTexture.h"
#include "sources/opal/Animation/render/ShaderProgram.h"
#include "tests/support/opal/RecordingGraphics.h"
#include "tests/support/opal/TestAppServices.h"
#include "tests/support/opal/TestAtlas.h"

namespace {

constexpr int kSprites = 5000;

void SpritesUnderShader(benchmark::State& state, bool batched)
{
    testsupport::RecordingGraphics recorder;
    recorder.device.recordCalls = false;
    recorder.device.recordVertices = false;
    Opal::SharedItem<Opal::Image> atlas = testsupport::MakeAtlas(&recorder.device);
    OpalAnimation::ShaderProgram shader;
    shader.SetPath("sTime:3 sScreenParams:3");
    OpalAnimation::DisplayObject* holder = &shader;
    if (batched) {
        holder = new OpalAnimation::BatchDraw;
        shader.AddChild(holder, true);
    }
    for (int i = 0; i < kSprites; ++i) {
        auto* sprite = new OpalAnimation::Sprite;
        sprite->SetImage(atlas, true);
        sprite->SetCel(i % 8);
        sprite->SetX(static_cast<float>(i % 100) * 10.0f);
        sprite->SetY(static_cast<float>(i / 100) * 10.0f);
        holder->AddChild(sprite, true);
    }
    shader.InitAll();
    Opal::Graphics* g = recorder.get();
    std::size_t draws = 0;
    for (auto _ : state) {
        recorder.device.draws.clear();
        shader.Update(0.016f);
        shader.Render(g);
        draws = recorder.device.draws.size();
    }
    state.counters["draw_calls_per_frame"] = static_cast<double>(draws);
    state.SetItemsProcessed(state.iterations() * kSprites);
}

void BM_SpritesUnderShader(benchmark::State& state)
{
    SpritesUnderShader(state, false);
}
BENCHMARK(BM_SpritesUnderShader);

void BM_SpritesUnderShaderInBatchDraw(benchmark::State& state)
{
    SpritesUnderShader(state, true);
}
BENCHMARK(BM_SpritesUnderShaderInBatchDraw);

constexpr int kSubtreeSprites = 1000;

// The subtree of sprites, under a render target or a plain display object.
struct Subtree {
    Subtree(KRenderSystem* device, bool throughTarget) : atlas(testsupport::MakeAtlas(device))
    {
        if (throughTarget) {
            target = new OpalAnimation::RenderTargetDO;
            holder.reset(target);
        } else {
            holder = std::make_unique<OpalAnimation::DisplayObject>();
        }
        holder->SetWidth(1000.0f);
        holder->SetHeight(100.0f);
        for (int i = 0; i < kSubtreeSprites; ++i) {
            auto* sprite = new OpalAnimation::Sprite;
            sprite->SetImage(atlas, true);
            sprite->SetCel(i % 8);
            sprite->SetX(static_cast<float>(i % 100) * 10.0f);
            sprite->SetY(static_cast<float>(i / 100) * 10.0f);
            holder->AddChild(sprite, true);
        }
        holder->InitAll();
        holder->Update(0.0f);
    }

    // One frame as the main loop runs it: the update, the drawing, then the
    // overlay event, in which the target refreshes its texture.
    void Frame(Opal::Graphics* g)
    {
        holder->Update(0.016f);
        g->BeginBatch();
        holder->Render(g);
        g->EndBatch();
        if (target)
            target->DrawOverlay(g);
    }

    // Whether a frame has left the target's texture holding the subtree.
    bool Ready() const { return !target || target->GetState() == OpalAnimation::RenderTargetDO::kContentReady; }

    Opal::SharedItem<Opal::Image> atlas;
    std::unique_ptr<OpalAnimation::DisplayObject> holder;
    OpalAnimation::RenderTargetDO* target = nullptr;
};

void SubtreeInMemory(benchmark::State& state, bool throughTarget)
{
    testsupport::RecordingGraphics recorder;
    recorder.device.recordCalls = false;
    recorder.device.recordVertices = false;
    Subtree subtree(&recorder.device, throughTarget);
    Opal::Graphics* g = recorder.get();
    subtree.Frame(g);
    if (!subtree.Ready()) {
        state.SkipWithError("the render target holds no content");
        return;
    }
    // Counts the refreshes: every frame must draw the children again.
    auto* texture =
        subtree.target
            ? static_cast<mockrender::MockTexture*>(subtree.target->GetTexture()->GetKGraphic()->getTexture(0, false))
            : nullptr;
    const int begins = texture ? texture->begins : 0;
    for (auto _ : state)
        subtree.Frame(g);
    if (texture)
        state.counters["refreshes_per_frame"] =
            static_cast<double>(texture->begins - begins) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kSubtreeSprites);
}

void BM_SubtreeDrawnDirectly(benchmark::State& state)
{
    SubtreeInMemory(state, false);
}
BENCHMARK(BM_SubtreeDrawnDirectly);

void BM_SubtreeThroughRenderTargetRefreshedEachFrame(benchmark::State& state)
{
    SubtreeInMemory(state, true);
}
BENCHMARK(BM_SubtreeThroughRenderTargetRefreshedEachFrame);

// The same on the OpenGL back end in a hidden window (run under xvfb-run
// with LIBGL_ALWAYS_SOFTWARE=1; skipped without a display), glFinish in each
// frame.
class GLDevice {
public:
    GLDevice()
    {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        const uint32_t flags = KRenderSystemGL::prepareWindow(0, false);
        m_window = SDL_CreateWindow("bench", 0, 0, 1280, 1024, flags | SDL_WINDOW_HIDDEN);
        KRenderSystemFields& f = device.fields();
        f.window = m_window;
        f.backBufferWidth = 1280;
        f.backBufferHeight = 1024;
        f.minTextureSize = 2048;
        ok = m_window && device.createGameWindow();
        app.renderSystem = &device;
        Opal::SetAppServices(&app);
        KBatch::setRenderSystem(&device);
    }
    ~GLDevice()
    {
        KBatch::setRenderSystem(nullptr);
        Opal::SetAppServices(nullptr);
        device.cleanup();
        if (m_window)
            SDL_DestroyWindow(m_window);
    }
    GLDevice(const GLDevice&) = delete;
    GLDevice& operator=(const GLDevice&) = delete;

    KRenderSystemGL device;
    testsupport::TestAppServices app;
    bool ok = false;

private:
    SDL_Window* m_window = nullptr;
};

void SubtreeOnOpenGL(benchmark::State& state, bool throughTarget)
{
    GLDevice gl;
    if (!gl.ok) {
        state.SkipWithError("no OpenGL window (run under xvfb-run)");
        return;
    }
    const auto frame = [&](Subtree& subtree) {
        gl.device.setClearColor(0, 0, 0, 1);
        gl.device.beginFrame(true);
        {
            Opal::Graphics g(true);
            subtree.Frame(&g);
        }
        glFinish();
        gl.device.flipBackBuffer();
    };
    {
        Subtree subtree(&gl.device, throughTarget);
        frame(subtree);
        if (!subtree.Ready()) {
            state.SkipWithError("the render target holds no content");
            return;
        }
        for (auto _ : state)
            frame(subtree);
    }
    state.SetItemsProcessed(state.iterations() * kSubtreeSprites);
}

void BM_GLSubtreeDrawnDirectly(benchmark::State& state)
{
    SubtreeOnOpenGL(state, false);
}
BENCHMARK(BM_GLSubtreeDrawnDirectly)->Unit(benchmark::kMillisecond);

void BM_GLSubtreeThroughRenderTargetRefreshedEachFrame(benchmark::State& state)
{
    SubtreeOnOpenGL(state, true);
}
BENCHMARK(BM_GLSubtreeThroughRenderTargetRefreshedEachFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
