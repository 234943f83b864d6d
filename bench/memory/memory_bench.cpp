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
//   shows kFrames frames (clear, swap, events);
// - the "same work" reference: the bare program again, holding what the game
//   cannot do without at the menu: textures of the sizes and formats the game
//   holds there (kMenuTextures, taken from a logged run of the game at its
//   peak: pictures, the one-byte glyph pages, the render target, each filled
//   once) and the OpenAL device and context opened by the game's own audio
//   output at the game's rate, its feeder thread mixing silence. The game's
//   ratio to it tells what is left beyond that work; the goal stays on the
//   bare window.
// Each runs in a child process of its own, and its peak is that child's
// ru_maxrss as wait4 reports it, so the two never mix. Three runs of each,
// alternating; the counters give the median peaks in MiB and the ratios
// (the goal: ours/bare <= 1.25). The bare child starts with the heap
// tuning every benchmark program has; its peak is the same without it.

#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/BareGLWindow.h"
#include "bench/support/GameLaunch.h"
#include "engine/render/gl/KGLContext.h"
#include "platform/audio/KAudioOutput.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 3;
// Frames at the menu, after it was entered.
constexpr int kFrames = 120;
constexpr double kGoal = 1.25;
constexpr int kTimeoutMs = 120000;
constexpr const char* kBareFlag = "--bare-memory";
constexpr const char* kSameWorkFlag = "--same-work-memory";
// The rate the game opens its audio output at.
constexpr int kAudioRate = 44100;

// How a texture of kMenuTextures is made, as the game's OpenGL back end makes it.
enum class TextureKind {
    Picture,   // uploaded from RGBA texels into the table's internal format
    Coverage,  // a glyph page: one byte a texel (GL_R8), read as white with that alpha
    Target,    // a render target: a texture with a framebuffer, cleared
};

struct MenuTexture {
    int count;
    int width, height;
    GLenum format;  // internal format
    TextureKind kind;
};

// The textures the game holds at the peak of a run to the menu and 120
// frames at it (121 textures, 16.3 MiB of texels), as its OpenGL back end
// logged them; pictures are padded to powers of two, as the game keeps them.
constexpr MenuTexture kMenuTextures[] = {
    {1, 1, 1, GL_RGBA, TextureKind::Picture},  // the white texel untextured drawing uses
    {1, 8, 32, GL_RGBA8, TextureKind::Picture},      {2, 16, 16, GL_RGBA8, TextureKind::Picture},
    {9, 32, 32, GL_RGBA8, TextureKind::Picture},     {3, 32, 64, GL_RGBA8, TextureKind::Picture},
    {3, 64, 32, GL_RGBA8, TextureKind::Picture},     {33, 64, 64, GL_RGBA8, TextureKind::Picture},
    {1, 128, 16, GL_RGBA8, TextureKind::Picture},    {18, 128, 32, GL_RGBA8, TextureKind::Picture},
    {1, 128, 64, GL_RGBA8, TextureKind::Picture},    {18, 128, 128, GL_RGBA8, TextureKind::Picture},
    {1, 256, 32, GL_RGBA8, TextureKind::Picture},    {3, 256, 64, GL_RGBA8, TextureKind::Picture},
    {1, 256, 128, GL_RGBA8, TextureKind::Picture},   {9, 256, 256, GL_RGBA8, TextureKind::Picture},
    {2, 512, 32, GL_RGBA8, TextureKind::Picture},    {4, 512, 64, GL_RGBA8, TextureKind::Picture},
    {3, 512, 128, GL_RGBA8, TextureKind::Picture},   {1, 512, 256, GL_RGB8, TextureKind::Picture},
    {1, 1024, 1024, GL_RGBA8, TextureKind::Picture}, {1, 256, 256, GL_R8, TextureKind::Coverage},
    {3, 512, 512, GL_R8, TextureKind::Coverage},     {1, 1024, 1024, GL_R8, TextureKind::Coverage},
    {1, 1024, 1024, GL_RGBA, TextureKind::Target},
};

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

double RunSameWork()
{
    return PeakOf(benchsupport::Spawn({benchsupport::OwnProgram().string(), kSameWorkFlag}, {}));
}

// Makes one texture of `t` and fills it once (texels uploaded, or the
// target cleared), so that its storage is resident as the game's is. The
// name is kept to the end of the program; a target's framebuffer goes in
// `framebuffers`.
GLuint MakeTexture(const MenuTexture& t, const std::vector<std::uint8_t>& texels, std::vector<GLuint>& framebuffers)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    switch (t.kind) {
    case TextureKind::Picture:
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(t.format), t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     texels.data());
        break;
    case TextureKind::Coverage: {
        const GLint white[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, white);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(t.format), t.width, t.height, 0, GL_RED, GL_UNSIGNED_BYTE,
                     texels.data());
        break;
    }
    case TextureKind::Target: {
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(t.format), t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        glViewport(0, 0, t.width, t.height);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        framebuffers.push_back(framebuffer);
        break;
    }
    }
    return name;
}

// The "same work" program: the bare window holding the menu's textures, with
// the game's audio output open, for kFrames frames.
int SameWork()
{
    benchsupport::BareGLWindow window;
    if (!window.ready() || !KGLContext::initGlew())
        return 1;
    // The mix is called on the output's feeder thread: silence.
    std::unique_ptr<KAudioOutput> audio = createOpenALOutput();
    if (!audio->open(kAudioRate, [](float*, int) {}))
        return 1;
    // Texel data as the game uploads it: a copy of the picture's size,
    // freed once the upload is done.
    std::vector<GLuint> textures, framebuffers;
    for (const MenuTexture& t : kMenuTextures) {
        for (int i = 0; i < t.count; ++i) {
            const std::size_t bytesPerTexel = t.kind == TextureKind::Coverage ? 1 : 4;
            const std::vector<std::uint8_t> texels(
                t.kind == TextureKind::Target ? 0 : bytesPerTexel * static_cast<std::size_t>(t.width * t.height), 0x80);
            textures.push_back(MakeTexture(t, texels, framebuffers));
        }
    }
    glViewport(0, 0, 1024, 768);
    for (int i = 0; i < kFrames; ++i)
        window.Frame();
    glDeleteFramebuffers(static_cast<GLsizei>(framebuffers.size()), framebuffers.data());
    glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
    audio->close();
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
        std::vector<double> ours, bare, sameWork;
        for (int i = 0; i < kRuns; ++i) {
            const GameRun game = RunGame(folder);
            const double barePeak = RunBare();
            const double sameWorkPeak = RunSameWork();
            if (game.failure != nullptr) {
                state.SkipWithError(game.failure);
                break;
            }
            if (barePeak < 0) {
                state.SkipWithError("the bare window did not finish");
                break;
            }
            if (sameWorkPeak < 0) {
                state.SkipWithError("the same-work reference did not finish");
                break;
            }
            ours.push_back(game.peak);
            bare.push_back(barePeak);
            sameWork.push_back(sameWorkPeak);
        }
        if (sameWork.size() != kRuns)
            break;
        const double o = Median(ours);
        const double b = Median(bare);
        const double w = Median(sameWork);
        state.counters["ours_peak_mib"] = o;
        state.counters["bare_peak_mib"] = b;
        state.counters["ours/bare"] = b > 0 ? o / b : 0.0;
        state.counters["ours/bare_goal"] = kGoal;
        state.counters["same_work_peak_mib"] = w;
        state.counters["ours/same_work"] = w > 0 ? o / w : 0.0;
    }
}
BENCHMARK(BM_PeakMemoryAtMenu_vs_BareSDLGL)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], kBareFlag) == 0)
        return BareWindow();
    if (argc == 2 && std::strcmp(argv[1], kSameWorkFlag) == 0)
        return SameWork();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
