// Veltra's entry point.
//
// Until the application shell and the game's screens exist, the program
// opens the 1024 x 768 game window on the OpenGL back end, clears it to a
// dark colour every frame and runs until the window is closed (or the
// process gets SIGINT/SIGTERM, which arrive as a close request). The log
// goes to "log.txt" in the user-data folder (~/.local/share/Veltra/Veltra/).
//
//   veltra [--frames N] [--render K]
//     --frames N   quit after N frames (N >= 1), for unattended checks
//     --render K   the render back end to try first: 1 OpenGL (default),
//                  3 Direct3D 9 (not on Linux: the start logs its failure
//                  and goes on with OpenGL)
#include "engine/os/KSystem.h"
#include "engine/render/KRenderer.h"
#include "engine/render/dx9/KRenderSystemDX9.h"
#include "engine/render/gl/KRenderSystemGL.h"
#include "engine/system/KLog.h"
#include "engine/window/KWindow.h"
#include "engine/window/KWindowServices.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

constexpr const char* kCompany = "Veltra";
constexpr const char* kTitle = "Veltra";
constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr float kClearColor[4] = {0.07f, 0.09f, 0.14f, 1.0f};

struct Options {
    long frames = -1;  // -1 runs until the window closes
    KRenderSystemType render = K_RENDER_OPENGL;
};

// False when the arguments are wrong.
bool readOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const bool frames = std::strcmp(argv[i], "--frames") == 0;
        const bool render = std::strcmp(argv[i], "--render") == 0;
        if ((!frames && !render) || i + 1 >= argc)
            return false;
        char* end = nullptr;
        const long value = std::strtol(argv[++i], &end, 10);
        if (end == argv[i] || *end != '\0')
            return false;
        if (frames && value < 1)
            return false;
        if (render && value != K_RENDER_OPENGL && value != K_RENDER_DIRECT3D9)
            return false;
        if (frames)
            options.frames = value;
        else
            options.render = static_cast<KRenderSystemType>(value);
    }
    return true;
}

void openLog()
{
    const KString folder = KSystem::openUserDataFolder(kCompany, kTitle);
    if (!folder.empty())
        KLog::open((folder + "log.txt").c_str(), kTitle, VELTRA_VERSION, false);
    else
        std::fprintf(stderr, "Veltra: no user-data folder; the log is not written\n");
}

// One pass in the order the shell's main loop uses: the frame recorded now
// is replayed (drawn) by the next pass, after this pass replays the previous one.
void runFrame(KWindow& window, KRenderer& renderer)
{
    window.processMessages();
    renderer.flushDynamicGeometry();
    renderer.setClearColor(kClearColor[0], kClearColor[1], kClearColor[2], kClearColor[3]);
    renderer.beginFrame(true);
    renderer.replay(false);
    window.flipBackBuffer(true);
    renderer.discardFrame();
}

// Keeps the loop near the display's rate where presenting does not wait for it.
void pace(KWindow& window, std::chrono::steady_clock::time_point& next)
{
    const int32_t rate = window.getRefreshRate() > 0 ? window.getRefreshRate() : 60;
    next += std::chrono::microseconds(1000000 / rate);
    const auto now = std::chrono::steady_clock::now();
    if (next > now)
        std::this_thread::sleep_until(next);
    else
        next = now;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!readOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--frames N] [--render 1|3]   (N >= 1)\n", argv[0]);
        return 2;
    }
    const long frames = options.frames;
    openLog();
    KSystem::initialize();
    KLog::print("Veltra %s: starting", VELTRA_VERSION);

    KRenderSystemGL::registerWithWindow();
    KSystem::setRenderSystemFactory(K_RENDER_DIRECT3D9, &KRenderSystemDX9::createDefault);
    std::unique_ptr<KWindow> window(KSystem::openGameWindow(options.render, kWidth, kHeight, true, kTitle));
    auto* renderer = window ? dynamic_cast<KRenderer*>(window->getRenderSystem()) : nullptr;
    if (!renderer) {
        KLog::print("Veltra: the game window could not be created");
        std::fprintf(stderr, "Veltra: the game window could not be created (see the log in %s)\n",
                     KSystem::getUserDataFolder().c_str());
        return 1;
    }

    long count = 0;
    auto next = std::chrono::steady_clock::now();
    while (!window->isQuitRequested() && (frames < 0 || count < frames)) {
        runFrame(*window, *renderer);
        ++count;
        pace(*window, next);
    }
    renderer->discardRecorded();
    KLog::print("Veltra: stopped after %ld frames", count);
    window.reset();
    KSystem::cleanup();
    KLog::close();
    return 0;
}
