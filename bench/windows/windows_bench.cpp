// Opening and closing a window 1,000 times on one screen, as the gameplay
// screen does between levels: a window, its library dialog registered and
// unregistered, its show and hide steps, its deferred deletion. The counter
// heap_growth_bytes is the heap in use after the 1,000 cycles minus before
// (after one warm-up cycle); it must stay 0.
//
// The blur on the OpenGL back end against a plain copy of the same picture:
// the blur captures a 1024 x 768 subtree into its texture, runs the
// vertical pass into the output and draws it through the horizontal pass;
// the reference captures the same subtree into a texture, copies it into a
// second texture and draws that, with no shader. Goal: the blur within 3x
// the copy. Run under xvfb-run with LIBGL_ALWAYS_SOFTWARE=1 (skipped
// without a display); glFinish ends each frame.

#include <GL/glew.h>
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <string>

#include "engine/render/KBatch.h"
#include "engine/render/gl/KRenderSystemGL.h"
#include "game/windows/BlurVFX.h"
#include "game/windows/WindowController.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"
#include "sources/opal/Animation/drawables/FillRect.h"
#include "sources/opal/Animation/mutators/framework/RegisterMutators.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/image/RenderTexture.h"
#include "sources/opal/library/store/Library.h"
#include "tests/support/opal/TestAppServices.h"

namespace {

class BenchApp : public Opal::OpalAppBase {
public:
    BenchApp()
    {
        CreateCoreObjects();
        CreateManagers();
        GetWidgetManager()->width = 1024;
        GetWidgetManager()->height = 768;
    }
};

size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

void BM_WindowOpenClose1000(benchmark::State& state)
{
    OpalAnimation::RegisterAnimationMutators();
    BenchApp app;
    Opal::WidgetManager* manager = app.GetWidgetManager();
    auto* screen = new Opal::ScreenWidget();
    screen->SetWidth(1024);
    screen->SetHeight(768);
    manager->AddChild(screen, true);
    auto dialog = std::make_unique<DialogData>();
    dialog->SetWidth(300);
    dialog->SetHeight(200);
    dialog->AddChild(new OpalAnimation::FillRect(), true);
    screen->GetScreenLibrary()->SetDisplayObject("WindowBench", std::move(dialog));
    Opal::Dialog* shown = static_cast<Opal::Dialog*>(screen->GetScreenLibrary()->GetDisplayObject("WindowBench"));

    const auto cycle = [&] {
        auto* window = new WindowBase(screen, nullptr);
        (void)window->Open("WindowBench");
        (void)window->Show();
        manager->Events().Update();
        manager->Events().UpdateF(0.01f);
        shown->OnButtonClickedByName("Ok");
        manager->Events().Update();
        manager->Events().UpdateF(0.01f);
        app.ProcessDeferredDeletes();
    };
    cycle();
    long growth = 0;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        for (int i = 0; i < 1000; ++i)
            cycle();
        growth = static_cast<long>(HeapInUse()) - static_cast<long>(before);
    }
    state.counters["heap_growth_bytes"] = static_cast<double>(growth);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_WindowOpenClose1000)->Unit(benchmark::kMillisecond);

class GLDevice {
public:
    GLDevice()
    {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        const uint32_t flags = KRenderSystemGL::prepareWindow(0, false);
        m_window = SDL_CreateWindow("bench", 0, 0, 1024, 768, flags | SDL_WINDOW_HIDDEN);
        KRenderSystemFields& f = device.fields();
        f.window = m_window;
        f.backBufferWidth = 1024;
        f.backBufferHeight = 768;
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

    void Frame(const std::function<void(Opal::Graphics*)>& draw)
    {
        device.setClearColor(0, 0, 0, 1);
        device.beginFrame(true);
        {
            Opal::Graphics g(true);
            g.BeginBatch();
            draw(&g);
            g.EndBatch();
        }
        glFinish();
        device.flipBackBuffer();
    }

    KRenderSystemGL device;
    testsupport::TestAppServices app;
    bool ok = false;

private:
    SDL_Window* m_window = nullptr;
};

// Sixteen coloured stripes over the whole picture.
void AddStripes(OpalAnimation::DisplayObject& parent)
{
    for (int i = 0; i < 16; ++i) {
        auto* stripe = new OpalAnimation::FillRect();
        stripe->SetFillParent(false);
        stripe->SetX(static_cast<float>(i * 64));
        stripe->SetWidth(64);
        stripe->SetHeight(768);
        parent.AddChild(stripe, true);
    }
}

void BM_BlurOnOpenGL(benchmark::State& state)
{
    GLDevice gl;
    if (!gl.ok) {
        state.SkipWithError("no OpenGL window (run under xvfb-run)");
        return;
    }
    BlurVFX blur;
    blur.SetLayout("");
    blur.SetWidth(1024);
    blur.SetHeight(768);
    blur.SetPath(VELTRA_SOURCE_DIR "/content/shaders/blur");
    AddStripes(blur);
    blur.InitAll();
    blur.SetUniformFloat("percent", 1.0f);
    for (int i = 0; i < 4; ++i) {
        blur.Update(0.016f);
        gl.Frame([&](Opal::Graphics* g) { blur.Render(g); });
    }
    if (blur.GetState() != BlurVFX::kRunning) {
        state.SkipWithError("the blur is not running (shaders missing?)");
        return;
    }
    for (auto _ : state) {
        blur.Update(0.016f);
        gl.Frame([&](Opal::Graphics* g) { blur.Render(g); });
    }
}
BENCHMARK(BM_BlurOnOpenGL)->Unit(benchmark::kMillisecond);

void BM_PlainCopyOnOpenGL(benchmark::State& state)
{
    GLDevice gl;
    if (!gl.ok) {
        state.SkipWithError("no OpenGL window (run under xvfb-run)");
        return;
    }
    OpalAnimation::DisplayObject subtree;
    subtree.SetWidth(1024);
    subtree.SetHeight(768);
    AddStripes(subtree);
    subtree.InitAll();
    Opal::RenderTexture source(&gl.device);
    Opal::RenderTexture copy(&gl.device);
    if (!source.Create(1024, 768) || !copy.Create(1024, 768)) {
        state.SkipWithError("no render textures");
        return;
    }
    const Opal::RectF whole(0, 0, 1024, 768);
    const auto frame = [&](Opal::Graphics* g) {
        {
            source.ClearOnNextBegin();
            Opal::AutoRTTContext into(&source);
            Opal::Graphics inner(true);
            subtree.DrawChildren(&inner, true);
            subtree.DrawChildren(&inner, false);
        }
        {
            copy.ClearOnNextBegin();
            Opal::AutoRTTContext into(&copy);
            Opal::Graphics inner(true);
            inner.DrawImageStretched(&source, whole, whole);
        }
        g->DrawImageStretched(&copy, whole, whole);
    };
    for (auto _ : state) {
        subtree.Update(0.016f);
        gl.Frame(frame);
    }
}
BENCHMARK(BM_PlainCopyOnOpenGL)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
