// The distortion ripples of the shipped screens, in the running game on the
// OpenGL back end: the main menu, the town and the gameplay screen each draw
// their scene into the render target "GameRTT", and the ripples of their
// "GfxWaves" layer sample that target's texture. A ripple started on the
// resting menu bends the water's streaks under it and leaves the sea beside
// it as it was; one started for a cell of the scaled board bends the bricks
// around that cell.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "game/effects/GfxLayer.h"
#include "game/gameplay/GameplayScreen.h"
#include "game/mainmenu/MainMenuScreen.h"
#include "game/match/GameMatch.h"
#include "game/screens/LevelScreen.h"
#include "game/windows/Hints.h"
#include "game/windows/WindowController.h"
#include "sources/opal/Animation/pyro/PyroEffect.h"
#include "sources/opal/Animation/pyro/PyroLibrary.h"
#include "sources/opal/Animation/pyro/PyroRenderCommands.h"
#include "sources/opal/Animation/render/RenderTargetDO.h"
#include "tests/game/townscreen/gl/TownAppWorld.h"
#include "tests/support/render/GoldenImage.h"

using namespace townapp_test;

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// What a screen's ripples find: its render target, drawn into, and every
// command of the ripple library that reads a render target bound to that
// target's texture. Empty when all holds, else what does not.
std::string RippleTargetFault(Opal::GameScreen* game)
{
    auto* screen = dynamic_cast<OpalAnimation::DisplayObject*>(game);
    if (screen == nullptr)
        return "no screen";
    auto* target = dynamic_cast<OpalAnimation::RenderTargetDO*>(screen->FindChild("GameRTT"));
    if (target == nullptr)
        return "no render target \"GameRTT\"";
    if (!target->IsEnabled() || !target->HasTextureContent() || target->GetImage().Get() == nullptr)
        return "\"GameRTT\" holds no drawn texture";
    auto* waves = dynamic_cast<GfxLayer*>(screen->FindChild("GfxWaves"));
    if (waves == nullptr)
        return "no layer \"GfxWaves\"";
    PyroLibrary* library = FindPyroLibrary(waves->GetLibrary(), "ParticleWaves");
    if (library == nullptr)
        return "no particle library \"ParticleWaves\"";
    int bound = 0;
    for (const auto& commands : library->GetRenderCommands())
        for (const PyroRenderCommand& command : commands->GetCommands()) {
            if (command.textureSource != PARENT_RTT)
                continue;
            if (commands->GetEvaluationFailed() || commands->GetTexture(command.stage) != target->GetImage().Get())
                return "a ripple's texture is not the target's";
            ++bound;
        }
    return bound > 0 ? "" : "no ripple reads a render target";
}

// The pixels inside a circle whose colour moved by more than `tolerance` in
// a channel between two frames: how many, and their centre.
struct Changes {
    int count = 0;
    double x = 0.0;
    double y = 0.0;
};

Changes ChangesInCircle(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int cx, int cy, int radius,
                        int tolerance = 6)
{
    Changes changes;
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x) {
            if (x < 0 || y < 0 || x >= kWidth || y >= kHeight ||
                (x - cx) * (x - cx) + (y - cy) * (y - cy) > radius * radius)
                continue;
            const uint32_t p = a[static_cast<std::size_t>(y) * kWidth + x];
            const uint32_t q = b[static_cast<std::size_t>(y) * kWidth + x];
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(static_cast<int>((p >> shift) & 0xFFu) - static_cast<int>((q >> shift) & 0xFFu)) >
                    tolerance) {
                    ++changes.count;
                    changes.x += x;
                    changes.y += y;
                    break;
                }
        }
    if (changes.count > 0) {
        changes.x /= changes.count;
        changes.y /= changes.count;
    }
    return changes;
}

int ChangedInCircle(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int cx, int cy, int radius)
{
    return ChangesInCircle(a, b, cx, cy, radius).count;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST_F(TownAppWorld, TheShippedScreensDrawTheirSceneIntoTheTargetTheirRipplesBend)
{
    // The ripple stands on the light streaks of the water right of the Play
    // button, which it bends; the open sea left of it stays as it was.
    constexpr int kX = 790;
    constexpr int kY = 530;
    constexpr int kRadius = 90;
    constexpr int kControlX = 200;
    std::vector<uint32_t> before, still;
    int bent = 0;
    int elsewhere = 0;
    std::map<std::string, std::string> faults;
    OpalAnimation::DisplayObject* menu = nullptr;
    auto& s = app->script;
    s.push_back({"the game loads", [this] {
                     if (!GameLoaded())
                         return false;
                     Hints::SetShown(MainMenuScreen::kStartHintId, true);
                     return Screens()->ReplaceScreen("MainMenu");
                 }});
    s.push_back({"the menu rests", [&] {
                     auto* screen = dynamic_cast<MainMenuScreen*>(Screens()->FindScreen("MainMenu"));
                     if (!IsCurrent("MainMenu") || screen->GetSecondsShown() < 2.0f)
                         return false;
                     menu = screen;
                     faults["MainMenu"] = RippleTargetFault(screen);
                     before = testsupport::ReadFrame(kWidth, kHeight, kHeight);
                     return true;
                 }});
    s.push_back({"a frame later the ripple starts", [&] {
                     still = testsupport::ReadFrame(kWidth, kHeight, kHeight);
                     auto* waves = dynamic_cast<GfxLayer*>(menu->FindChild("GfxWaves"));
                     return waves != nullptr && waves->AddPyro("wave_distortion1", kX, kY) != nullptr;
                 }});
    int frames = 0;
    s.push_back({"the ripple runs", [&] {
                     const std::vector<uint32_t> frame = testsupport::ReadFrame(kWidth, kHeight, kHeight);
                     bent = std::max(bent, ChangedInCircle(still, frame, kX, kY, kRadius));
                     elsewhere = std::max(elsewhere, ChangedInCircle(still, frame, kControlX, kY, kRadius));
                     return ++frames >= 10;
                 }});
    for (const char* name : {"Town", "Gameplay"}) {
        s.push_back({name, [this, name] { return Screens()->ReplaceScreen(name); }});
        s.push_back({"settles", [&, name] {
                         if (!IsCurrent(name))
                             return false;
                         faults[name] = RippleTargetFault(Screens()->FindScreen(name));
                         return true;
                     }});
    }
    ASSERT_TRUE(Run());
    ASSERT_EQ(app->failed, "") << "stopped at step " << app->next;
    const std::map<std::string, std::string> none = {{"Gameplay", ""}, {"MainMenu", ""}, {"Town", ""}};
    EXPECT_EQ(faults, none);
    const std::string log = ReadText(data / "Dovang Studio/Veltra/log.txt");
    EXPECT_EQ(log.find("EvaluateRenderCommands: Error"), std::string::npos) << log;
    // Both places hold still without the ripple; under it the streaks move.
    EXPECT_EQ(ChangedInCircle(before, still, kX, kY, kRadius), 0);
    EXPECT_EQ(ChangedInCircle(before, still, kControlX, kY, kRadius), 0);
    EXPECT_GT(bent, 300);
    EXPECT_EQ(elsewhere, 0);
}

namespace {

WindowController* OpenWindow(OpalAnimation::DisplayObject* screen, const char* dialog)
{
    for (const OpalAnimation::ChildEntry& e : screen->GetChildren())
        if (auto* w = dynamic_cast<WindowController*>(e.child))
            if (!w->IsClosing() && w->GetDialog() != nullptr && w->GetDialog()->GetName() == KString(dialog))
                return w;
    return nullptr;
}

}  // namespace

TEST_F(TownAppWorld, ARippleOnTheBoardBendsTheBoardAroundTheCellItStartsAt)
{
    // The board is drawn smaller than its own pixels and away from the
    // window's corner; a ripple started for a cell stands on that cell as
    // the window shows it and bends the bricks under it, reading the picture
    // from where it stands. A cell at the board's far side stays as it was.
    // (Where exactly it reads from is checked without a window, in
    // GameMatchView_test.cpp: the board's bricks look too much alike for
    // pixels to tell.)
    constexpr int kRadius = 70;
    GameplayScreen* gameplay = nullptr;
    float boardScale = 1.0f;
    Opal::PointF centre, far;
    std::vector<uint32_t> still;
    std::string fault = "not looked at";
    Changes bent;
    int elsewhere = 0;
    int settled = 0;
    auto& s = app->script;
    s.push_back({"the game loads", [this] {
                     if (!GameLoaded())
                         return false;
                     // A player past the first-time hints (the gameplay
                     // screen reads them from the profile).
                     for (int id = 1; id <= 40; ++id)
                         Hints::SetShown(id, true);
                     Hints::Save();
                     return ReplaceWithLevel(*Screens(), 1);
                 }});
    s.push_back({"the start window opens", [&] {
                     gameplay = dynamic_cast<GameplayScreen*>(Screens()->FindScreen("Gameplay"));
                     if (!IsCurrent("Gameplay"))
                         return false;
                     WindowController* start = OpenWindow(gameplay, "WindowStart");
                     if (start == nullptr || start->IsBusy())
                         return false;
                     start->OnDialogButton("WindowStart", "Play");
                     return true;
                 }});
    s.push_back({"the board rests", [&] {
                     GameMatch* match = gameplay->GetMatch();
                     if (OpenWindow(gameplay, "WindowStart") != nullptr || match == nullptr || match->IsBusy(true))
                         return false;
                     return ++settled > 60;
                 }});
    s.push_back({"a frame later the ripple starts", [&] {
                     still = testsupport::ReadFrame(kWidth, kHeight, kHeight);
                     fault = RippleTargetFault(gameplay);
                     GameMatch& match = *gameplay->GetMatch();
                     auto* board = dynamic_cast<GfxLayer*>(match.GetEffects());
                     boardScale = board->GetScaleX();
                     const MatchBoard& cells = match.GetBoard();
                     const int columns = cells.GetColumns();
                     const int rows = cells.GetRows();
                     const Opal::Vector2 c = cells.GetCellCenter(columns * 3 / 4, rows * 3 / 4);
                     const Opal::Vector2 f = cells.GetCellCenter(columns / 4, rows / 4);
                     centre = board->LocalToGlobal(Opal::PointF(c.x, c.y));
                     far = board->LocalToGlobal(Opal::PointF(f.x, f.y));
                     return board->AddRipple("wave_distortion1", c.x, c.y) != nullptr;
                 }});
    int frames = 0;
    s.push_back({"the ripple runs", [&] {
                     const std::vector<uint32_t> frame = testsupport::ReadFrame(kWidth, kHeight, kHeight);
                     const Changes now = ChangesInCircle(still, frame, int(centre.x), int(centre.y), kRadius);
                     if (now.count > bent.count)
                         bent = now;
                     elsewhere = std::max(elsewhere, ChangedInCircle(still, frame, int(far.x), int(far.y), kRadius));
                     return ++frames >= 10;
                 }});
    ASSERT_TRUE(Run());
    ASSERT_EQ(app->failed, "") << "stopped at step " << app->next;
    ASSERT_EQ(fault, "");
    // The board is drawn scaled: the check means something only then.
    EXPECT_LT(boardScale, 0.99f);
    // The bricks under the ripple bend, around the cell's middle (some
    // thousands of pixels). Motes drifting over the far cell change some
    // pixels there too, more while frames come slowly on a busy machine, but
    // far fewer than the ripple: one standing there would change as many.
    EXPECT_GT(bent.count, 300);
    EXPECT_NEAR(bent.x, centre.x, 6.0);
    EXPECT_NEAR(bent.y, centre.y, 6.0);
    EXPECT_LT(elsewhere, bent.count / 10);
}
