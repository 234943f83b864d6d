// A full gameplay frame: the gameplay screen (board, its effect layers, the
// top panel, the bonus panel) updated by one 16 ms frame of the widget
// manager and drawn through the drawing context into the recording device,
// with the board in the middle of a cascade (a bomb is fired again whenever
// the board has come to rest, and bursts into bomb debris as two bombs
// swapped together do). Effects come from the game's effect factory. The
// board's pictures are on one atlas page;
// the screen's library holds the top panel's flight pictures and sounds, so
// no frame looks for something missing. It also holds what the game's effects
// copy from the full library in play, read from the shipped library documents
// themselves (not the packed main library, whose pictures need the game's
// renderer): every burst object of content/effects/effects2.xml, and from
// content/screens/gameplay/library.xml the praise labels, their font and
// mutator list ("GfxShowLabel") and the top panel's mutator lists. The
// pictures these objects name are flat-colour ones, uploaded when read.
// Two references draw as many quads as the frame drew, from one picture:
// - through the drawing context in one batch (BM_OneBatchReference);
// - straight into one bare KBatch, split into as many draw calls as the
//   frame made (BM_BareKBatchReference, and frame by frame inside
//   BM_GameplayFrame: after each frame the same quads go through the bare
//   batch, timed on their own, so both sides see the same machine load).
// Goals: the frame within 3 times of the bare batch, and 0 heap allocations
// per frame after the warm-up. BM_Goals prints the figures against them.
// Reported per frame: draw calls, quads and heap allocations (where they come
// from: VELTRA_TRACE_ALLOCATIONS=1, see AllocationCount.h).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/AllocationCount.h"
#include "engine/math/Random.h"
#include "engine/render/KBatch.h"
#include "game/boardview/BoardPainter.h"
#include "game/effects/GfxLayer.h"
#include "game/match/BonusIds.h"
#include "game/matchview/GameMatchView.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/shell/AppRandom.h"
#include "tests/support/game/BoardTestImages.h"
#include "tests/support/game/GameplayScene.h"
#include "tests/support/opal/RecordingGraphics.h"

namespace {

int Quads(const testsupport::RecordingGraphics& recorder)
{
    int triangles = 0;
    for (const mockrender::MockDraw& d : recorder.device.draws)
        triangles += d.primitiveCount;
    return triangles / 2;
}

// The board's picture names, for one atlas page.
std::set<std::string> BoardPictureNames(const MatchBoard& board)
{
    testsupport::BoardNameCollector collector;
    BoardPainter probe(board, collector);
    return collector.names;
}

// The top panel's flight pictures (with the board's, as the game's library
// has them) and its sounds, in the screen's library: without them every
// flight and every counted target would look for them and log a miss.
void CompleteScreenLibrary(Opal::Library& library, testsupport::BoardTestImages& images,
                           const std::set<std::string>& boardNames)
{
    std::set<std::string> names = boardNames;
    for (const char* name : {"GFX_FLUID_DOT", "UI_LABEL_COIN", "UI_SKULL", "BOARD_RECT_GROUND_GOLD1_FLY",
                             "BOARD_RECT_GROUND_GOLD2_FLY", "BOARD_HEX_GROUND_GOLD1_FLY", "BOARD_HEX_GROUND_GOLD2_FLY"})
        names.insert(name);
    for (const std::string& name : names)
        library.SetImage(name.c_str(), {images.GetImage(name), false});
    int id = 0;
    for (const char* sound :
         {"GAME_TIMER_WARNING", "GAME_LEVEL_COMPLETED_COIN", "GAME_TASK_DONE", "GAME_TASK_COUNTER",
          "BOARD_BUTTERFLY_FLY", "GAME_FLY_BRICK", "UI_COINS_START", "GAME_SKULL_BAD", "GAME_SKULL_GOOD"}) {
        Opal::SoundEntry entry;
        entry.id = id++;
        library.SetSample(sound, entry);
    }
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The names of the pictures a document's elements name (image="...").
std::set<std::string> NamedImages(const std::string& document)
{
    std::set<std::string> names;
    const std::regex image("image=\"([^\"]+)\"");
    for (std::sregex_iterator i(document.begin(), document.end(), image), end; i != end; ++i)
        names.insert((*i)[1].str());
    return names;
}

// What the game's effects and the top panel copy from the full library in
// play, as the shipped documents define it: the burst objects of the main
// library's effects2.xml (its pictures and sounds left out: pictures come
// from the board's atlas, sounds are not played here), and from the gameplay
// screen's library the praise labels with their font and list and the top
// panel's lists (its imports and music left out). Written into the game
// folder and read into the screen's library, as a document of it would be.
// False when a shipped document is missing.
bool AddShippedEffectObjects(Opal::Library& library, const std::filesystem::path& gameFolder,
                             testsupport::BoardTestImages& images)
{
    const std::string effects = ReadText(VELTRA_SOURCE_DIR "/content/effects/effects2.xml");
    const std::string gameplay = ReadText(VELTRA_SOURCE_DIR "/content/screens/gameplay/library.xml");
    if (effects.empty() || gameplay.empty())
        return false;
    std::string body;
    const std::regex burst("<DisplayObject export=\"gfx_[\\s\\S]*?</DisplayObject>");
    for (std::sregex_iterator i(effects.begin(), effects.end(), burst), end; i != end; ++i)
        body += i->str() + "\n";
    const std::regex fromGameplay(
        "<Font [^>]*export=\"GameplayPraise\"/>|"
        "<MutatorList export=\"(GfxShowLabel|TopPanel_[^\"]*)\">[\\s\\S]*?</MutatorList>|"
        "<DisplayObject export=\"gfx_label_[\\s\\S]*?</DisplayObject>");
    for (std::sregex_iterator i(gameplay.begin(), gameplay.end(), fromGameplay), end; i != end; ++i)
        body += i->str() + "\n";
    // Uploaded now, as the game's library uploads its pictures when it loads.
    for (const std::string& name : NamedImages(body)) {
        Opal::Image* picture = images.GetImage(name);
        static_cast<void>(picture->GetKGraphic());
        library.SetImage(name.c_str(), {picture, false});
    }
    // The font the labels draw with, from the system's copy the game packs.
    std::error_code ignored;
    std::filesystem::create_directories(gameFolder / "fonts", ignored);
    std::filesystem::create_symlink("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                    gameFolder / "fonts/DejaVuSans.ttf", ignored);
    std::ofstream(gameFolder / "bench_effects.xml") << "<Library>\n" << body << "</Library>\n";
    const bool read = library.OpenRepository("bench_effects.xml");
    library.Load(true);
    return read;
}

int g_quads = 300;
int g_draws = 1;

// Results of the runs, for BM_Goals.
std::vector<double> g_frameNs, g_contextNs, g_bareNs, g_frameByFrameRatio, g_allocations;

using Clock = std::chrono::steady_clock;

// The per-frame nanoseconds of a finished run of a reference.
void Keep(benchmark::State& state, std::vector<double>& into, const Clock::time_point& start)
{
    const double n = double(std::max<int64_t>(1, state.iterations()));
    into.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() / n);
}

// The bare reference: `quads` quads of one picture written straight into a
// KBatch, flushed as `draws` draw calls, the frame's dynamic vertices then
// returned as after a presented frame.
struct BareBatch {
    explicit BareBatch(KGraphic* picture) : picture(picture) { batch.allocate(Opal::Graphics::kBatchVertices); }
    void Draw(mockrender::MockRenderSystem& device, int quads, int draws)
    {
        device.draws.clear();
        int drawn = 0;
        for (int d = 0; d < draws; ++d) {
            const int until = quads * (d + 1) / draws;
            batch.begin(picture);
            for (; drawn < until; ++drawn) {
                const float x = float(drawn % 13) * 64.0f + 10.0f;
                const float y = float((drawn / 13) % 10) * 64.0f + 10.0f;
                batch.addQuad(0, 0, 44, 0, 44, 44, 0, 44, x, y, x + 44, y, x + 44, y + 44, x, y + 44);
            }
            batch.flush();
        }
        device.flushDynamicGeometry();
    }
    KGraphic* picture;
    KBatch batch;
};

void BM_OneBatchReference(benchmark::State& state)
{
    testsupport::RecordingGraphics recorder;
    testsupport::BoardTestImages images(&recorder.device);
    Opal::Image* picture = images.GetImage(std::string("BRICK_1"));
    Opal::Graphics* g = recorder.get();
    const int quads = g_quads;
    recorder.device.recordVertices = false;
    recorder.device.recordCalls = false;
    auto frame = [&] {
        recorder.device.draws.clear();
        g->BeginBatch();
        for (int i = 0; i < quads; ++i)
            g->DrawImage(picture, float(i % 13) * 64.0f + 32.0f, float((i / 13) % 10) * 64.0f + 32.0f, true);
        g->EndBatch();
        recorder.device.flushDynamicGeometry();
    };
    frame();
    const Clock::time_point start = Clock::now();
    for (auto _ : state)
        frame();
    Keep(state, g_contextNs, start);
    state.counters["quads_per_frame"] = double(Quads(recorder));
    state.counters["draw_calls_per_frame"] = double(recorder.device.draws.size());
}

void BM_BareKBatchReference(benchmark::State& state)
{
    testsupport::RecordingGraphics recorder;
    testsupport::BoardTestImages images(&recorder.device);
    recorder.device.recordVertices = false;
    recorder.device.recordCalls = false;
    BareBatch bare(images.GetImage(std::string("BRICK_1"))->GetKGraphic());
    bare.Draw(recorder.device, g_quads, g_draws);
    const Clock::time_point start = Clock::now();
    for (auto _ : state)
        bare.Draw(recorder.device, g_quads, g_draws);
    Keep(state, g_bareNs, start);
    state.counters["quads_per_frame"] = double(Quads(recorder));
    state.counters["draw_calls_per_frame"] = double(recorder.device.draws.size());
}

void BM_GameplayFrame(benchmark::State& state)
{
    testsupport::RecordingGraphics recorder;
    recorder.device.recordVertices = false;
    recorder.device.recordCalls = false;
    testsupport::GameplayScene scene;
    // The game's own effect factory, as a player's game makes its effects
    // (the scene installs the tests' recording one, which logs every effect).
    RegisterGameEffects();
    if (!scene.HasProfile() || !scene.WriteLevel(1, {{LevelParam::Collect1, 5000}, {LevelParam::Moves, 5000}}) ||
        !scene.Enter()) {
        state.SkipWithError("the gameplay screen did not start");
        return;
    }
    Opal::SeedRand(7);
    Opal::OpalSRand(7);
    GameMatchView* view = scene.screen->GetBoardView();
    const std::set<std::string> boardNames = BoardPictureNames(view->GetMatch().GetBoard());
    testsupport::BoardTestImages images(&recorder.device, boardNames);
    view->SetLibrary(&images);
    if (Opal::Library* library = scene.screen->GetScreenLibrary()) {
        CompleteScreenLibrary(*library, images, boardNames);
        if (!AddShippedEffectObjects(*library, scene.temp / "game", images)) {
            state.SkipWithError("the shipped effect objects were not read");
            return;
        }
    }
    BareBatch bare(images.GetImage(std::string("BRICK_1"))->GetKGraphic());
    scene.screen->Start(true);
    GameMatch& match = *scene.screen->GetMatch();
    match.SetMouseVisible(true);
    Opal::Graphics* g = recorder.get();
    int bombs = 0;
    // Each bomb also bursts into the debris of a bomb of one of the four
    // sizes, which the game shows when two bombs are swapped together: the
    // board has no blockers, so nothing else in its play copies a burst
    // picture from the library.
    auto* boardLayer = dynamic_cast<GfxLayer*>(scene.screen->FindChild("GfxBoard"));
    auto refire = [&] {
        if (!match.IsBusy(true)) {
            const int column = 3 + bombs % 7;
            const int row = 2 + bombs % 6;
            static_cast<void>(match.ApplyBonus(column, row, BonusId::Bomb3, 0.0f));
            if (boardLayer != nullptr)
                boardLayer->AddGfx(boardLayer->GetFactory().ExplodeBombDebris(
                    match.GetBoard().GetCellCenter(column, row), 2 + bombs % 4));
            ++bombs;
        }
    };
    auto frame = [&] {
        scene.app->GetWidgetManager()->Events().Update();
        scene.app->GetWidgetManager()->Events().UpdateF(0.016f);
        scene.Frame();
        recorder.device.draws.clear();
        g->BeginBatch();
        scene.screen->Render(g);
        g->EndBatch();
        // The frame's dynamic vertices go back to their pool, as after a
        // presented frame.
        recorder.device.flushDynamicGeometry();
    };
    // Warm-up: the layout's first frames and one cascade.
    refire();
    for (int i = 0; i < 200; ++i) {
        frame();
        refire();
    }
    long allocations = 0;
    long quietAllocations = 0;
    long quietFrames = 0;
    double draws = 0.0;
    double quads = 0.0;
    double frameSeconds = 0.0;
    double bareSeconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        const int before = bombs;
        refire();
        state.ResumeTiming();
        const long start = AllocationCount();
        const Clock::time_point frameStart = Clock::now();
        {
            const AllocationTrace trace;
            frame();
        }
        const Clock::time_point frameEnd = Clock::now();
        const long used = AllocationCount() - start;
        state.PauseTiming();
        const int frameDraws = int(recorder.device.draws.size());
        const int frameQuads = Quads(recorder);
        const Clock::time_point bareStart = Clock::now();
        bare.Draw(recorder.device, frameQuads, std::max(1, frameDraws));
        bareSeconds += std::chrono::duration<double>(Clock::now() - bareStart).count();
        frameSeconds += std::chrono::duration<double>(frameEnd - frameStart).count();
        state.ResumeTiming();
        allocations += used;
        if (bombs == before) {
            quietAllocations += used;
            ++quietFrames;
        }
        draws += double(frameDraws);
        quads += double(frameQuads);
    }
    const double n = double(std::max<int64_t>(1, state.iterations()));
    g_quads = std::max(1, int(quads / n));
    g_draws = std::max(1, int(draws / n + 0.5));
    g_frameNs.push_back(frameSeconds / n * 1e9);
    g_frameByFrameRatio.push_back(bareSeconds > 0.0 ? frameSeconds / bareSeconds : 0.0);
    g_allocations.push_back(double(allocations) / n);
    state.counters["frame/bare_kbatch_frame_by_frame"] = g_frameByFrameRatio.back();
    state.counters["draw_calls_per_frame"] = draws / n;
    state.counters["quads_per_frame"] = quads / n;
    state.counters["allocations_per_frame"] = double(allocations) / n;
    state.counters["allocations_per_frame_no_new_bomb"] =
        quietFrames > 0 ? double(quietAllocations) / double(quietFrames) : 0.0;
    state.counters["bombs_fired"] = double(bombs);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The figures against the goals, from the medians of the runs above.
void BM_Goals(benchmark::State& state)
{
    for (auto _ : state) {}
    const double frame = Median(g_frameNs);
    const double bare = Median(g_bareNs);
    const double context = Median(g_contextNs);
    state.counters["frame_us"] = frame / 1000.0;
    state.counters["bare_kbatch_us"] = bare / 1000.0;
    state.counters["frame/bare_kbatch"] = bare > 0.0 ? frame / bare : 0.0;
    state.counters["frame/bare_kbatch_frame_by_frame"] = Median(g_frameByFrameRatio);
    state.counters["frame/bare_kbatch_goal"] = 3.0;
    state.counters["frame/context_batch"] = context > 0.0 ? frame / context : 0.0;
    state.counters["allocations_per_frame"] = Median(g_allocations);
    state.counters["allocations_per_frame_goal"] = 0.0;
}

double Min(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

double Max(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
}

// The gameplay frame first: the references draw as many quads as it did.
BENCHMARK(BM_GameplayFrame)
    ->Iterations(2000)
    ->Repetitions(5)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max);
BENCHMARK(BM_OneBatchReference)
    ->Iterations(20000)
    ->Repetitions(5)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max);
BENCHMARK(BM_BareKBatchReference)
    ->Iterations(20000)
    ->Repetitions(5)
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max);
BENCHMARK(BM_Goals)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
