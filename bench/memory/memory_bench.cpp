// Peak resident memory of the game at its main menu against a bare SDL +
// OpenGL program showing the same window, under the test's X display
// (xvfb-run, with LIBGL_ALWAYS_SOFTWARE=1 ALSOFT_DRIVERS=null):
// - the game: build/veltra started from a folder of its own (links to the
//   program and to main.pak and settings.pak, and a config.xml with developer
//   mode on and the maker's logo skipped) with `--frames kFrames`; its log
//   must say the main menu was entered. The first start runs the loader's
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
// (goal: ours/bare <= 1.25). The bare child starts with the heap tuning every
// benchmark program has; its peak is the same without it.

#include <benchmark/benchmark.h>

#include <GL/glew.h>
#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/render/gl/KRenderSystemGL.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 3;
constexpr int kFrames = 240;
constexpr int kTimeoutMs = 120000;
constexpr const char* kBareFlag = "--bare-memory";

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Starts `args` (the program first) with the environment changed by `env`,
// its output thrown away.
pid_t Spawn(std::vector<std::string> args, const std::map<std::string, std::string>& env)
{
    std::vector<std::string> envp;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (env.count(entry.substr(0, entry.find('='))) == 0)
            envp.push_back(entry);
    }
    for (const auto& [name, value] : env)
        envp.push_back(name + "=" + value);
    std::vector<char*> a, e;
    for (std::string& s : args)
        a.push_back(s.data());
    a.push_back(nullptr);
    for (std::string& s : envp)
        e.push_back(s.data());
    e.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, a[0], &actions, nullptr, a.data(), e.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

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

// The game folder of the runs: links to the program and the packs, and the
// configuration.
bool MakeGameFolder(const fs::path& folder)
{
    const fs::path build = fs::read_symlink("/proc/self/exe").parent_path();
    std::error_code error;
    fs::create_directories(folder, error);
    for (const char* file : {"veltra", "main.pak", "settings.pak"}) {
        if (!fs::exists(build / file))
            return false;
        fs::create_hard_link(build / file, folder / file, error);
        if (error && !fs::copy_file(build / file, folder / file, error))
            return false;
    }
    std::ofstream(folder / "config.xml") << "<config developer=\"true\" dovang_skip=\"true\"/>\n";
    return true;
}

// One run of the game for kFrames frames: its peak in MiB, or -1 when it
// failed or its log does not show the main menu.
double RunGame(const fs::path& game, const fs::path& data, const fs::path& run)
{
    const fs::path log = data / "Dovang Studio" / "Veltra" / "log.txt";
    fs::remove(log);
    const pid_t pid = Spawn({(game / "veltra").string(), "--frames", std::to_string(kFrames)},
                            {{"XDG_DATA_HOME", data.string()}, {"XDG_RUNTIME_DIR", run.string()}});
    const double peak = PeakOf(pid);
    return ReadFile(log).find("Screen enter: MainMenu") != std::string::npos ? peak : -1;
}

double RunBare()
{
    return PeakOf(Spawn({fs::read_symlink("/proc/self/exe").string(), kBareFlag}, {}));
}

// The bare program: the game's window and pixel format, kFrames frames.
int BareWindow()
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    const uint32_t flags = KRenderSystemGL::prepareWindow(K_REQUEST_RENDER_TARGET_TEST, true);
    SDL_Window* window =
        SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1024, 768, flags | SDL_WINDOW_SHOWN);
    SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr)
        return 1;
    for (int i = 0; i < kFrames; ++i) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {}
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GL_SwapWindow(window);
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

double Median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0.0 : samples[samples.size() / 2];
}

void BM_PeakMemoryAtMenu_vs_BareSDLGL(benchmark::State& state)
{
    char pattern[] = "/tmp/veltra-memorybench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path root = pattern;
    const fs::path game = root / "game";
    const fs::path data = root / "data";
    const fs::path run = root / "run";
    fs::create_directories(run);
    fs::permissions(run, fs::perms::owner_all);
    if (!MakeGameFolder(game)) {
        state.SkipWithError("build veltra and its packs first (the veltra target)");
        fs::remove_all(root);
        return;
    }
    for (auto _ : state) {
        const double first = RunGame(game, data, run);
        if (first < 0) {
            state.SkipWithError("the game did not reach the menu (no X display?)");
            break;
        }
        state.counters["first_start_peak_mib"] = first;
        std::vector<double> ours, bare;
        for (int i = 0; i < kRuns; ++i) {
            const double gamePeak = RunGame(game, data, run);
            const double barePeak = RunBare();
            if (gamePeak < 0 || barePeak < 0) {
                state.SkipWithError("a run did not finish");
                break;
            }
            ours.push_back(gamePeak);
            bare.push_back(barePeak);
        }
        if (bare.size() != kRuns)
            break;
        const double o = Median(ours);
        const double b = Median(bare);
        state.counters["ours_peak_mib"] = o;
        state.counters["bare_peak_mib"] = b;
        state.counters["ours/bare"] = b > 0 ? o / b : 0.0;
    }
    fs::remove_all(root);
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
