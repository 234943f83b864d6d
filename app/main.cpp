// Veltra's entry point.
//
// Until the application shell and the game's screens exist, the program
// opens the 1024 x 768 game window on the OpenGL back end, clears it to a
// dark colour every frame and runs until the window is closed (or the
// process gets SIGINT/SIGTERM, which arrive as a close request). The log
// goes to "log.txt" in the user-data folder (~/.local/share/Veltra/Veltra/,
// or <program folder>/Veltra/Veltra/ when the base folder cannot be made);
// when that file cannot be written there is no log, and one line on
// standard error says so.
//
//   veltra [--frames N] [--render K] [--help]
//     --frames N   quit after N frames (N >= 1), for unattended checks; the
//                  run never waits while its window is inactive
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

#include <cerrno>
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

enum class Command { Run, Help, Refuse };

void printUsage(std::FILE* to, const char* program)
{
    std::fprintf(to, "usage: %s [--frames N] [--render 1|3] [--help]   (N >= 1)\n", program);
}

// A whole decimal number that fits a long; false for anything else,
// including values that overflow (strtol would clamp them silently).
bool readNumber(const char* text, long& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && errno != ERANGE;
}

Command readOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return Command::Help;
        const bool frames = std::strcmp(argv[i], "--frames") == 0;
        const bool render = std::strcmp(argv[i], "--render") == 0;
        if ((!frames && !render) || i + 1 >= argc)
            return Command::Refuse;
        long value = 0;
        if (!readNumber(argv[++i], value))
            return Command::Refuse;
        if (frames && value < 1)
            return Command::Refuse;
        if (render && value != K_RENDER_OPENGL && value != K_RENDER_DIRECT3D9)
            return Command::Refuse;
        if (frames)
            options.frames = value;
        else
            options.render = static_cast<KRenderSystemType>(value);
    }
    return Command::Run;
}

// The log's path, or "" when no log is written (standard error then says why).
KString openLog()
{
    const KString folder = KSystem::openUserDataFolder(kCompany, kTitle);
    if (folder.empty()) {
        std::fprintf(stderr, "Veltra: the log is not written (no user-data folder)\n");
        return {};
    }
    const KString path = folder + "log.txt";
    // The log itself stays silent when its file cannot be opened; tried
    // first here so that the user hears of it.
    std::FILE* probe = std::fopen(path.c_str(), "ab");
    if (probe == nullptr) {
        std::fprintf(stderr, "Veltra: the log is not written (cannot write %s: %s)\n", path.c_str(),
                     std::strerror(errno));
        return {};
    }
    std::fclose(probe);
    KLog::open(path.c_str(), kTitle, VELTRA_VERSION, false);
    return path;
}

// One pass in the order the shell's main loop uses: the frame recorded now
// is replayed (drawn) by the next pass, after this pass replays the previous one.
// A run with a frame limit is unattended, so it never waits while inactive.
void runFrame(KWindow& window, KRenderer& renderer, bool waitWhileInactive)
{
    window.processMessages();
    renderer.flushDynamicGeometry();
    renderer.setClearColor(kClearColor[0], kClearColor[1], kClearColor[2], kClearColor[3]);
    renderer.beginFrame(true);
    renderer.replay(false);
    window.flipBackBuffer(waitWhileInactive);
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
    switch (readOptions(argc, argv, options)) {
    case Command::Help:
        printUsage(stdout, argv[0]);
        std::printf(
            "  --frames N   quit after N frames, never waiting while the window is inactive\n"
            "  --render K   the render back end to try first: 1 OpenGL (default), 3 Direct3D 9\n"
            "  --help       print this and quit\n");
        return 0;
    case Command::Refuse: printUsage(stderr, argv[0]); return 2;
    case Command::Run: break;
    }
    const long frames = options.frames;
    const KString logPath = openLog();
    KSystem::initialize();
    KLog::print("Veltra %s: starting", VELTRA_VERSION);

    KRenderSystemGL::registerWithWindow();
    KSystem::setRenderSystemFactory(K_RENDER_DIRECT3D9, &KRenderSystemDX9::createDefault);
    std::unique_ptr<KWindow> window(KSystem::openGameWindow(options.render, kWidth, kHeight, true, kTitle));
    auto* renderer = window ? dynamic_cast<KRenderer*>(window->getRenderSystem()) : nullptr;
    if (!renderer) {
        KLog::print("Veltra: the game window could not be created");
        if (logPath.empty())
            std::fprintf(stderr, "Veltra: the game window could not be created\n");
        else
            std::fprintf(stderr, "Veltra: the game window could not be created (see the log %s)\n", logPath.c_str());
        return 1;
    }

    long count = 0;
    auto next = std::chrono::steady_clock::now();
    while (!window->isQuitRequested() && (frames < 0 || count < frames)) {
        runFrame(*window, *renderer, frames < 0);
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
