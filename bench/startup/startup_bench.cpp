// Start-up time of the game with its packed content, against a bare SDL +
// OpenGL program, under the test's X display (xvfb-run, with
// LIBGL_ALWAYS_SOFTWARE=1 for the software renderer):
// - the game: build/veltra started from a folder of its own (links to the
//   program and to main.pak and settings.pak, and a config.xml), timed from
//   the launch to the loader's first frame and to the main menu's, read from
//   the moment the log says the screen was entered (the screen is drawn at
//   the end of that frame). Developer mode lets the loader leave as soon as
//   the main library has loaded. Later starts are measured: the first start
//   (reported alone) runs the loader's performance probes, two 2 s frame-rate
//   tests, and stores their result in the settings. With `logos` 0 the maker's
//   logo is skipped; with 1 it is shown, for its fixed 1.5 s;
// - the reference: this program started again in its bare mode, which opens a
//   1024 x 768 SDL window with an OpenGL context, reads both packs whole,
//   uploads a 1024 x 1024 texture made from their bytes and shows one frame
//   of it; timed from its launch to that frame.
// Three launches of each, alternating; the counters give the minimum, median
// and maximum in milliseconds and the ratio of the medians (menu / bare),
// each beside its goal: the menu within 800 ms on the software renderer and
// within 4x of the bare program (logos skipped).

#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/GameLaunch.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 3;
constexpr double kMenuGoalMs = 800.0;
constexpr double kRatioGoal = 4.0;
constexpr auto kTimeout = std::chrono::seconds(60);
constexpr const char* kBareFlag = "--bare-start";

double Milliseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

int MillisecondsLeft(Clock::time_point until)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Ends the process (SIGTERM arrives at the game as a close request) and
// reaps it; killed when it does not end within the timeout.
void Finish(pid_t pid)
{
    if (pid <= 0)
        return;
    const int handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    kill(pid, SIGTERM);
    pollfd ended{handle, POLLIN, 0};
    if (handle < 0 || poll(&ended, 1, static_cast<int>(std::chrono::milliseconds(kTimeout).count())) <= 0)
        kill(pid, SIGKILL);
    if (handle >= 0)
        close(handle);
    waitpid(pid, nullptr, 0);
}

struct GameTimes {
    double loader = -1;
    double menu = -1;
};

// One start of the game; the times at which its log said the loader and the
// main menu were entered.
GameTimes RunGame(const benchsupport::GameRunFolder& folder)
{
    GameTimes times;
    const fs::path user = folder.userFolder();
    fs::create_directories(user);
    const std::string log = (user / "log.txt").string();
    fs::remove(log);
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0 || inotify_add_watch(watch, user.c_str(), IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE) < 0) {
        if (watch >= 0)
            close(watch);
        return times;
    }
    const Clock::time_point start = Clock::now();
    const pid_t pid = folder.start();
    const auto until = start + kTimeout;
    while (pid > 0 && times.menu < 0 && Clock::now() < until) {
        pollfd ready{watch, POLLIN, 0};
        if (poll(&ready, 1, MillisecondsLeft(until)) <= 0)
            break;
        char events[4096];
        while (read(watch, events, sizeof events) > 0) {}
        const Clock::time_point now = Clock::now();
        const std::string text = benchsupport::ReadFile(log);
        if (times.loader < 0 && text.find("Screen enter: Loader") != std::string::npos)
            times.loader = Milliseconds(start, now);
        if (text.find("Screen enter: MainMenu") != std::string::npos)
            times.menu = Milliseconds(start, now);
    }
    close(watch);
    Finish(pid);
    return times;
}

// One start of this program in its bare mode: the milliseconds to its frame.
double RunBare(const fs::path& packs)
{
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return -1;
    const Clock::time_point start = Clock::now();
    const pid_t pid =
        benchsupport::Spawn({benchsupport::OwnProgram().string(), kBareFlag, packs.string()}, {}, pipeEnds[1]);
    close(pipeEnds[1]);
    double shown = -1;
    const auto until = start + kTimeout;
    std::string said;
    while (pid > 0 && Clock::now() < until) {
        pollfd ready{pipeEnds[0], POLLIN, 0};
        if (poll(&ready, 1, MillisecondsLeft(until)) <= 0)
            break;
        char buffer[64];
        const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        said.append(buffer, static_cast<std::size_t>(n));
        if (said.find("shown\n") != std::string::npos) {
            shown = Milliseconds(start, Clock::now());
            break;
        }
    }
    close(pipeEnds[0]);
    Finish(pid);
    return shown;
}

// The bare program: window, context, both packs read, one textured frame.
int BareStart(const char* packs)
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1024, 768,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr)
        return 1;
    std::string bytes;
    for (const char* name : {"main.pak", "settings.pak"})
        bytes += benchsupport::ReadFile(std::string(packs) + "/" + name);
    if (bytes.empty())
        return 1;
    constexpr int kSide = 1024;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(kSide) * kSide * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(bytes[i % bytes.size()]);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glViewport(0, 0, 1024, 768);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, 1);
    glTexCoord2f(1, 0);
    glVertex2f(1, 1);
    glTexCoord2f(1, 1);
    glVertex2f(1, -1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, -1);
    glEnd();
    SDL_GL_SwapWindow(window);
    glFinish();
    std::fputs("shown\n", stdout);
    std::fflush(stdout);
    // Waits for the end the bench asks for, as the game does.
    SDL_Event event;
    while (SDL_WaitEvent(&event) && event.type != SDL_QUIT) {}
    glDeleteTextures(1, &texture);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

struct Spread {
    double min = 0;
    double median = 0;
    double max = 0;
};

Spread Of(std::vector<double> samples)
{
    Spread s;
    if (samples.empty())
        return s;
    std::sort(samples.begin(), samples.end());
    s.min = samples.front();
    s.median = samples[samples.size() / 2];
    s.max = samples.back();
    return s;
}

void Report(benchmark::State& state, const std::string& name, const Spread& s)
{
    state.counters[name + "_min_ms"] = s.min;
    state.counters[name + "_median_ms"] = s.median;
    state.counters[name + "_max_ms"] = s.max;
}

void BM_StartToMenu_vs_BareSDLGL(benchmark::State& state)
{
    const bool logos = state.range(0) != 0;
    const benchsupport::GameRunFolder folder("startbench", logos);
    if (folder.error() != nullptr) {
        state.SkipWithError(folder.error());
        return;
    }
    for (auto _ : state) {
        // The first start runs the probes and stores them in the settings;
        // it is reported on its own.
        const GameTimes first = RunGame(folder);
        if (first.menu < 0) {
            state.SkipWithError("the game did not reach the menu (no X display?)");
            break;
        }
        state.counters["first_start_menu_ms"] = first.menu;
        std::vector<double> loader, menu, bare;
        for (int i = 0; i < kRuns; ++i) {
            const GameTimes times = RunGame(folder);
            const double reference = RunBare(folder.game);
            if (times.menu < 0 || reference < 0) {
                state.SkipWithError("a start did not finish");
                break;
            }
            loader.push_back(times.loader);
            menu.push_back(times.menu);
            bare.push_back(reference);
        }
        if (bare.size() != kRuns)
            break;
        const Spread m = Of(menu);
        const Spread b = Of(bare);
        Report(state, "loader", Of(loader));
        Report(state, "menu", m);
        Report(state, "bare", b);
        state.counters["menu/bare"] = b.median > 0 ? m.median / b.median : 0.0;
        if (!logos) {
            state.counters["menu_goal_ms"] = kMenuGoalMs;
            state.counters["menu/bare_goal"] = kRatioGoal;
        }
        state.SetIterationTime(m.median / 1000.0);
    }
}
BENCHMARK(BM_StartToMenu_vs_BareSDLGL)
    ->ArgName("logos")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], kBareFlag) == 0)
        return BareStart(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
