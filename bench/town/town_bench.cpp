// Frame costs of the town screen in the running game (the game's own
// application object, its data packs and start-up), under the test's X
// display with the game thread off:
// - the town's frame (three buildings idle, the dock, the panels and the
//   sea) against the same sprites, each at its place on the screen, drawn
//   by a bare batch over an empty screen in the same window, the same run:
//   the median of the update-and-draw part of each pass (goal: ratio <= 3);
// - the frames while the town's content loads on its background task (the
//   main menu leaves through its transition meanwhile): the update-and-draw
//   part of every pass from the request until the town is entered, against
//   the menu's median before it (goal: no pass more than 5 ms above it);
//   the pass that enters the town (its OnInit) is shown apart.
// Needs an X display: run under xvfb-run with LIBGL_ALWAYS_SOFTWARE=1.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/wiring/ProgramWiring.h"
#include "engine/files/KPathRules.h"
#include "engine/math/Transform.h"
#include "engine/render/gl/KRenderSystemGL.h"
#include "game/app/GameApp.h"
#include "game/profile/ProfileManager.h"
#include "game/rateme/RateMe.h"
#include "game/screens/ScreenWidgetStretch.h"
#include "game/startup/LoaderScreen.h"
#include "game/town/BuildingControl.h"
#include "game/town/TownRecord.h"
#include "game/townscreen/TownScreen.h"
#include "game/windows/Hints.h"
#include "registration/startup/RegisterStartupClasses.h"
#include "sources/opal/Animation/drawables/Sprite.h"
#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/screens/GameScreenManager.h"
#include "sources/opal/shell/EventListener.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Stats {
    double min = 0;
    double median = 0;
    double max = 0;
};

Stats Of(std::vector<double> samples)
{
    Stats s;
    if (samples.empty())
        return s;
    std::sort(samples.begin(), samples.end());
    s.min = samples.front();
    s.median = samples[samples.size() / 2];
    s.max = samples.back();
    return s;
}

// A sprite of the town as the bare batch draws it.
struct PlacedSprite {
    Opal::SharedItem<Opal::Image> image;
    Opal::Transform world;
    float alpha = 1.0f;
};

// Times each pass: the update-and-draw part (first logic step to the end of
// the last Draw) and the whole pass (one variable update to the next). With
// sprites it also draws them, as the bare reference.
class FrameProbe : public Opal::EventListener {
public:
    FrameProbe() : EventListener(kUpdateEvents | kDrawEvents) {}
    void Update() override { MarkUpdateStart(); }
    void UpdateF(float) override
    {
        MarkUpdateStart();
        const Clock::time_point now = Clock::now();
        if (m_havePass)
            passTime = Milliseconds(m_lastPass, now);
        m_lastPass = now;
        m_havePass = true;
    }
    void Draw(Opal::Graphics* g) override
    {
        if (g == nullptr || sprites == nullptr)
            return;
        g->BeginBatch();
        for (const PlacedSprite& s : *sprites) {
            g->SetColor(Opal::Color(1.0f, 1.0f, 1.0f, s.alpha));
            g->DrawImageTransformed(s.image.Get(), s.world, 0.0f, 0.0f, false);
        }
        g->EndBatch();
    }
    void DrawOverlay(Opal::Graphics*) override
    {
        if (m_inUpdate)
            workTime = Milliseconds(m_updateStart, Clock::now());
        m_inUpdate = false;
    }

    // The last pass's times.
    double workTime = 0.0;
    double passTime = 0.0;
    const std::vector<PlacedSprite>* sprites = nullptr;

private:
    void MarkUpdateStart()
    {
        if (!m_inUpdate) {
            m_updateStart = Clock::now();
            m_inUpdate = true;
        }
    }

    bool m_inUpdate = false;
    bool m_havePass = false;
    Clock::time_point m_updateStart;
    Clock::time_point m_lastPass;
};

// The game with a script run after each drawn frame (it answers true when
// the run is over).
class BenchGame : public GameApp {
public:
    void PreInitHook() override
    {
        std::filesystem::current_path(VELTRA_BINARY_DIR);
        KPathRules::setGameFolder(VELTRA_BINARY_DIR);
        GameApp::PreInitHook();
    }
    void FrameDrawnHook() override
    {
        GameApp::FrameDrawnHook();
        if (script && script())
            Shutdown();
    }
    std::function<bool()> script;
};

// A screen that draws nothing.
class BareScreen : public ScreenWidgetStretch {};

class UserFolder {
public:
    UserFolder()
    {
        char name[] = "/tmp/veltra-bench-town-XXXXXX";
        m_root = mkdtemp(name);
        setenv("XDG_DATA_HOME", m_root.c_str(), 1);
        const std::string user = m_root + "/Dovang Studio/Veltra/";
        std::filesystem::create_directories(user);
        std::ofstream(user + "settings.xml") << "<Properties><Boolean id=\"UseGameThread\" value=\"false\"/>"
                                                "<Boolean id=\"CustomCursor\" value=\"false\"/></Properties>";
    }
    ~UserFolder()
    {
        ProfileManager::DestroyInstance();
        RateMe::DestroyInstance();
        std::filesystem::remove_all(m_root);
    }

private:
    std::string m_root;
};

bool GameLoaded(GameApp& app)
{
    Opal::GameScreenManager* screens = app.GetScreenManager();
    if (screens == nullptr || screens->FindScreen("Town") == nullptr)
        return false;
    auto* loader = dynamic_cast<LoaderScreen*>(screens->FindScreen("Loader"));
    return loader == nullptr || loader->IsLoaded();
}

bool IsCurrent(GameApp& app, const char* name)
{
    Opal::GameScreenManager* screens = app.GetScreenManager();
    return screens->GetCurrentScreenName() == KString(name) && !screens->IsTransitionRunning();
}

// A player with three buildings of town 01 standing, no star and every hint
// seen.
void PreparePlayer()
{
    ProfileManager::SetStars(0);
    ProfileManager::SetTownCount(2);
    ProfileManager::SetTownSelected(1);
    Hints::SetShown(TownScreen::kHintBuilding, true);
    Hints::SetShown(TownScreen::kHintBuilding2, true);
    TownRecord record;
    record.stages = {{0, 2}, {1, 1}, {2, 1}};
    Opal::Buffer blob;
    WriteTownRecord(record, blob);
    ProfileManager::SetTownData(1, &blob);
    ProfileManager::SetTownProgress(1, 4, 6);
}

// Every visible sprite of the tree, at its place on the screen; a building
// standing on a bought stage (a skeletal movie) counts as the picture of
// that stage.
void CollectSprites(TownScreen& screen, OpalAnimation::DisplayObject* object, std::vector<PlacedSprite>& out)
{
    if (object == nullptr || !object->visible || object->GetAlpha() < 0.001f)
        return;
    if (auto* building = dynamic_cast<BuildingControl*>(object); building != nullptr && building->GetStage() > 0) {
        const std::string name = building->GetName().c_str();
        char picture[32];
        std::snprintf(picture, sizeof picture, "TOWN%02d_B%s_%d", screen.GetTownNumber(),
                      name.substr(name.size() - 1).c_str(), building->GetStage());
        out.push_back({screen.GetImage(picture), building->GetWorldTransform(), 1.0f});
        return;
    }
    if (auto* sprite = dynamic_cast<OpalAnimation::Sprite*>(object)) {
        if (sprite->GetImage().Get() != nullptr)
            out.push_back({sprite->GetImage(), sprite->GetWorldTransform(), sprite->GetWorldColor().a});
    }
    for (const OpalAnimation::ChildEntry& e : object->GetChildren())
        CollectSprites(screen, e.child, out);
}

constexpr int kFrames = 600;

void BM_TownFrame_vs_BareBatch(benchmark::State& state)
{
    for (auto _ : state) {
        UserFolder folder;
        Veltra::RegisterStartupClasses();
        KRenderSystemGL::registerWithWindow();
        BenchGame app;
        Veltra::WireProgram(app);
        if (!app.Init()) {
            state.SkipWithError("the game did not start (no X display?)");
            return;
        }
        FrameProbe probe;
        std::vector<double> town, bare;
        std::vector<PlacedSprite> sprites;
        int phase = 0;
        int frames = 0;
        app.script = [&] {
            Opal::GameScreenManager* screens = app.GetScreenManager();
            auto* townScreen = screens ? dynamic_cast<TownScreen*>(screens->FindScreen("Town")) : nullptr;
            switch (phase) {
            case 0:
                if (!GameLoaded(app))
                    return false;
                PreparePlayer();
                (void)screens->ReplaceScreen("Town");
                phase = 1;
                return false;
            case 1:
                // Measured once every entry animation has ended.
                if (!IsCurrent(app, "Town") || townScreen->GetTime() < 2.0f)
                    return false;
                town.push_back(probe.workTime);
                if (++frames < kFrames)
                    return false;
                CollectSprites(*townScreen, townScreen, sprites);
                probe.sprites = &sprites;
                (void)screens->ManageGameScreen("Bare", std::make_unique<BareScreen>(), false);
                (void)screens->ReplaceScreen("Bare");
                phase = 2;
                frames = 0;
                return false;
            case 2:
                // An empty screen: the frame is the bare batch alone.
                if (!IsCurrent(app, "Bare"))
                    return false;
                bare.push_back(probe.workTime);
                return ++frames >= kFrames;
            default: return true;
            }
        };
        app.SetFrameLimit(20000);
        app.StartFirstScreens();
        app.MainLoop();
        const Stats t = Of(town);
        const Stats b = Of(bare);
        state.counters["town_min_ms"] = t.min;
        state.counters["town_median_ms"] = t.median;
        state.counters["town_max_ms"] = t.max;
        state.counters["bare_min_ms"] = b.min;
        state.counters["bare_median_ms"] = b.median;
        state.counters["bare_max_ms"] = b.max;
        state.counters["sprites"] = static_cast<double>(sprites.size());
        state.counters["town/bare"] = b.median > 0 ? t.median / b.median : 0.0;
    }
}
BENCHMARK(BM_TownFrame_vs_BareBatch)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PassesWhileTheTownLoads(benchmark::State& state)
{
    for (auto _ : state) {
        UserFolder folder;
        Veltra::RegisterStartupClasses();
        KRenderSystemGL::registerWithWindow();
        BenchGame app;
        Veltra::WireProgram(app);
        if (!app.Init()) {
            state.SkipWithError("the game did not start (no X display?)");
            return;
        }
        FrameProbe probe;
        std::vector<double> before, loading, beforePasses, loadingPasses;
        double entering = 0.0;
        int loadingFrames = 0;
        int phase = 0;
        int frames = 0;
        app.script = [&] {
            Opal::GameScreenManager* screens = app.GetScreenManager();
            auto* townScreen = screens ? dynamic_cast<TownScreen*>(screens->FindScreen("Town")) : nullptr;
            switch (phase) {
            case 0:
                if (!GameLoaded(app))
                    return false;
                PreparePlayer();
                (void)screens->ReplaceScreen("MainMenu");
                phase = 1;
                return false;
            case 1:
                if (!IsCurrent(app, "MainMenu") || screens->FindScreen("MainMenu")->GetScreenObject()->GetTime() < 1.0f)
                    return false;
                before.push_back(probe.workTime);
                beforePasses.push_back(probe.passTime);
                if (++frames < 300)
                    return false;
                (void)screens->ReplaceScreen("Town");
                phase = 2;
                return false;
            case 2:
                // Every pass from the request on (the menu leaves, the town
                // loads); the pass that enters the town (its OnInit) is
                // kept apart.
                if (screens->GetCurrentScreenName() != KString("Town")) {
                    loading.push_back(probe.workTime);
                    loadingPasses.push_back(probe.passTime);
                    if (townScreen->GetPrepareState() != Opal::kScreenPrepared)
                        ++loadingFrames;
                    return false;
                }
                entering = probe.workTime;
                return true;
            default: return true;
            }
        };
        app.SetFrameLimit(20000);
        app.StartFirstScreens();
        app.MainLoop();
        const Stats b = Of(before);
        const Stats l = Of(loading);
        state.counters["menu_min_ms"] = b.min;
        state.counters["menu_median_ms"] = b.median;
        state.counters["menu_max_ms"] = b.max;
        state.counters["passes_to_the_town"] = static_cast<double>(loading.size());
        state.counters["loading_passes"] = static_cast<double>(loadingFrames);
        state.counters["loading_min_ms"] = l.min;
        state.counters["loading_median_ms"] = l.median;
        state.counters["loading_max_ms"] = l.max;
        state.counters["worst_stall_ms"] = l.max - b.median;
        // Whole passes (present and the replay of the recorded drawing,
        // where pictures reach the device, included), for comparison.
        const Stats bp = Of(beforePasses);
        const Stats lp = Of(loadingPasses);
        state.counters["menu_pass_median_ms"] = bp.median;
        state.counters["menu_pass_max_ms"] = bp.max;
        state.counters["loading_pass_max_ms"] = lp.max;
        state.counters["worst_pass_stall_ms"] = lp.max - bp.median;
        state.counters["entering_pass_ms"] = entering;
    }
}
BENCHMARK(BM_PassesWhileTheTownLoads)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
