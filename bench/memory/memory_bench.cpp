// Peak resident memory of the game at its main menu against a bare SDL +
// OpenGL program showing the same window, under the test's X display
// (xvfb-run, with LIBGL_ALWAYS_SOFTWARE=1 ALSOFT_DRIVERS=null):
// - the game: build/veltra started from a folder of its own (links to the
//   program and to main.pak and settings.pak, and a config.xml with developer
//   mode on and the maker's logo skipped) with `--menu-frames kFrames`: it
//   runs until the main menu is entered, however long that takes, then
//   kFrames frames more, and ends. A start that never reaches the menu is
//   killed after kTimeoutMs and reported as such. The first start runs the loader's
//   performance probes and stores them in the settings; it is reported on
//   its own (first_start_peak_mib), later starts (as a player's) are the
//   measure;
// - the reference: this program started again in its bare mode, which opens
//   the game's 1024 x 768 window with the game's pixel format (the same
//   preparation, multisample probe included), makes an OpenGL context and
//   shows kFrames frames (clear, swap, events).
// Each runs in a child process of its own, and its peak is that child's
// ru_maxrss as wait4 reports it, so the two never mix. Three runs of each,
// alternating; the counters give the median peaks in MiB and their ratio
// against the goal (ours/bare <= 1.25). The bare child starts with the heap
// tuning every benchmark program has; its peak is the same without it.

#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/BareGLWindow.h"
#include "bench/support/GameLaunch.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 3;
// Frames at the menu, after it was entered.
constexpr int kFrames = 120;
constexpr double kGoal = 1.25;
constexpr int kTimeoutMs = 120000;
constexpr const char* kBareFlag = "--bare-memory";

// Waits for the child to end by itself (killed after the timeout); its peak
// resident memory in MiB, or -1 when it failed or had to be killed.
double PeakOf(pid_t pid)
{
    if (pid <= 0)
        return -1;
    const int handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    pollfd ended{handle, POLLIN, 0};
    const bool timedOut = handle < 0 || poll(&ended, 1, kTimeoutMs) <= 0;
    if (timedOut)
        kill(pid, SIGKILL);
    if (handle >= 0)
        close(handle);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

struct GameRun {
    double peak = -1;  // MiB; -1 when the run failed
    const char* failure = nullptr;
};

// One run of the game up to the menu and kFrames frames at it.
GameRun RunGame(const benchsupport::GameRunFolder& folder)
{
    const fs::path log = folder.userFolder() / "log.txt";
    fs::remove(log);
    GameRun run;
    run.peak = PeakOf(folder.start({"--menu-frames", std::to_string(kFrames)}));
    const std::string text = benchsupport::ReadFile(log);
    if (text.find("Screen enter: MainMenu") == std::string::npos)
        run.failure = text.empty() ? "the game wrote no log (no X display?)"
                                   : "the game did not reach the main menu within the timeout";
    else if (run.peak < 0)
        run.failure = "the game reached the menu but did not end cleanly";
    if (run.failure != nullptr)
        run.peak = -1;
    return run;
}

double RunBare()
{
    return PeakOf(benchsupport::Spawn({benchsupport::OwnProgram().string(), kBareFlag}, {}));
}

// The bare program: the game's window and pixel format, kFrames frames.
int BareWindow()
{
    benchsupport::BareGLWindow window;
    if (!window.ready())
        return 1;
    for (int i = 0; i < kFrames; ++i)
        window.Frame();
    return 0;
}

double Median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0.0 : samples[samples.size() / 2];
}

void BM_PeakMemoryAtMenu_vs_BareSDLGL(benchmark::State& state)
{
    const benchsupport::GameRunFolder folder("memorybench", false);
    if (folder.error() != nullptr) {
        state.SkipWithError(folder.error());
        return;
    }
    for (auto _ : state) {
        const GameRun first = RunGame(folder);
        if (first.failure != nullptr) {
            state.SkipWithError(first.failure);
            break;
        }
        state.counters["first_start_peak_mib"] = first.peak;
        std::vector<double> ours, bare;
        for (int i = 0; i < kRuns; ++i) {
            const GameRun game = RunGame(folder);
            const double barePeak = RunBare();
            if (game.failure != nullptr) {
                state.SkipWithError(game.failure);
                break;
            }
            if (barePeak < 0) {
                state.SkipWithError("the bare window did not finish");
                break;
            }
            ours.push_back(game.peak);
            bare.push_back(barePeak);
        }
        if (bare.size() != kRuns)
            break;
        const double o = Median(ours);
        const double b = Median(bare);
        state.counters["ours_peak_mib"] = o;
        state.counters["bare_peak_mib"] = b;
        state.counters["ours/bare"] = b > 0 ? o / b : 0.0;
        state.counters["ours/bare_goal"] = kGoal;
    }
}
BENCHMARK(BM_PeakMemoryAtMenu_vs_BareSDLGL)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], kBareFlag) == 0)
        return BareWindow();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
