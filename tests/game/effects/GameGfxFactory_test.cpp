// The program's effect factory: what each entry makes, what the stand-ins
// for effects still to be drawn do to the board and when, and the content
// library naming every picture and sound the effects ask for.

#include "game/effects/GameGfxFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/kinds/BrickKinds.h"
#include "sources/opal/document/DOM.h"
#include "tests/support/game/EffectScene.h"

namespace {

using testsupport::EffectScene;

constexpr float kStep = 0.01f;

TEST(GameGfxFactory, MakesTheBoardEffectsAndNothingForTheBurstsStillToBeDrawn)
{
    EffectScene s;
    GameGfxFactory f;
    MatchBoard& board = s.board.board;
    MatchBrick& a = s.Brick(1, 1);
    MatchBrick& b = s.Brick(2, 1);
    float start = -1.0f;
    const std::vector<std::pair<const char*, bool>> made = {
        {"Delay", f.Delay(0.1f, nullptr) != nullptr},
        {"PlaySample", f.PlaySample("X", 0, 0.1f, 0.1f) != nullptr},
        {"ExplodeDelay", f.ExplodeDelay(s.match, {0, 0}, 0.1f) != nullptr},
        {"BricksRowCol", f.BricksRowCol({3, 3}, 0, 7, 0, s.match, board) != nullptr},
        {"BricksFluid", f.BricksFluid({4, 4}, s.Brick(4, 4), s.match, {}, {}, &start) != nullptr},
        {"BricksMagnet", f.BricksMagnet({5, 5}, s.Brick(5, 5), 0.1f, 0.2f, s.match) != nullptr},
        {"LightningLine", f.LightningLine({}, {100.0f, 0.0f}, 0.1f, 0.0f, 0.5f) != nullptr},
        {"BricksSwap", f.BricksSwap(board, {}, {}, a, b, SwapEffectMode::Exchange) != nullptr},
        {"ChangeButterfly", f.ChangeButterfly(s.Brick(6, 6), BrickKind::ButterflyFirst) != nullptr},
        {"HintsBrick", f.HintsBrick({}) != nullptr},
    };
    for (const auto& [name, ok] : made) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(ok);
    }
    EXPECT_GE(start, 0.0f) << "the fluid's wait is written back for its sound";
    EXPECT_EQ(f.ExplodeBonus(BrickKind::Row, {}), nullptr);
    EXPECT_EQ(f.ExplodeGround({}, 1, 0), nullptr);
    EXPECT_EQ(f.BricksPath(board, {0, 2}, {1, 2}, false), nullptr) << "not shown: done when made";
}

TEST(GameGfxFactory, TheLaserHoldsItsBrickAndBreaksTheCellOnceAtThreeTenthsOrWhenCleared)
{
    for (bool clear : {false, true}) {
        SCOPED_TRACE(clear);
        EffectScene s;
        GameGfxFactory f;
        s.Add(f.MatchLazer({3, 4}, s.match, s.board.board));
        s.Step(kStep);
        EXPECT_EQ(s.Brick(3, 4).GetState(), BrickState::Waiting);
        if (clear) {
            s.Layer().Clear(true);
        } else {
            s.Step(kStep, 29);
            EXPECT_TRUE(s.Breaks().empty());
            s.Step(kStep, 2);
            EXPECT_EQ(s.ParticleNames("GfxTopmost"), (std::vector<std::string>{"hamer_explode"}));
            s.Step(kStep, 30);
            EXPECT_TRUE(s.IsIdle());
        }
        EXPECT_EQ(s.Breaks(), (std::vector<std::string>{"3,4 1"}));
    }
}

TEST(GameGfxFactory, AFlownChainLandsAfterHalfASecondOrWhenCleared)
{
    EffectScene s;
    GameGfxFactory f;
    MatchBrick& plain = s.Brick(2, 2);
    MatchBrick& chained = s.Brick(3, 3);
    chained.SetFlags(BrickFlag::Chain1);
    s.Add(f.FlyChain(plain, s.board.board));
    s.Add(f.FlyChain(chained, s.board.board));
    EXPECT_TRUE(plain.IsHeld());
    s.Step(kStep, 49);
    EXPECT_EQ(plain.GetFlags() & BrickFlag::Chains, 0);
    s.Step(kStep, 3);
    EXPECT_TRUE(s.IsIdle());
    EXPECT_EQ(plain.GetFlags() & BrickFlag::Chains, BrickFlag::Chain1);
    EXPECT_EQ(chained.GetFlags() & BrickFlag::Chains, BrickFlag::Chains);
    EXPECT_FALSE(plain.IsHeld());
    EXPECT_EQ(s.ParticleNames(), (std::vector<std::string>{"cell_clouds", "cell_clouds"}));
}

TEST(GameGfxFactory, ACollapseHitsWhatCannotMatchAndMakesTheBombWhenItEnds)
{
    EffectScene s;
    GameGfxFactory f;
    const std::vector<GridCell> group{{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}};
    s.Brick(4, 5).SetFlags(BrickFlag::Ice1);
    s.Add(f.MatchCollapse(s.board.board, s.match, group, {2, 5}));
    EXPECT_EQ(s.Breaks(), (std::vector<std::string>{"4,5 0"})) << "the frozen brick is hit at once";
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(s.Brick(c, 5).IsHeld());
    s.Step(kStep);
    EXPECT_EQ(s.factory.sounds, (std::vector<std::string>{"BOARD_MATCH_BRICKS5"}));
    EXPECT_EQ(s.ParticleNames("GfxWaves"), (std::vector<std::string>{"match_collapse_distortion"}));
    s.Step(kStep, 36);
    EXPECT_TRUE(s.IsIdle());
    EXPECT_EQ(s.Brick(2, 5).GetKind(true), BrickKind::Bomb2) << "five bricks make the second bomb";
    EXPECT_TRUE(s.Brick(0, 5).IsBeingRemoved());
    EXPECT_FALSE(s.Brick(2, 5).IsBeingRemoved());
}

TEST(GameGfxFactory, TheFlightsKeepTheirCallbackPromisesWhetherTheyArriveOrAreCleared)
{
    EffectScene s;
    GameGfxFactory f;
    std::vector<std::string> calls;
    GfxFlight fluid;
    fluid.onStart = [&] { calls.push_back("start"); };
    fluid.onArrival = [&] { calls.push_back("arrived"); };
    GfxFlight coin;
    coin.onArrival = [&] { calls.push_back("coin"); };
    GfxFlight item;
    item.duration = 5.0f;
    item.onArrival = [&] { calls.push_back("item"); };
    s.Add(f.FlyBonusFluid(fluid));
    s.Add(f.FlyCoin(coin));
    s.Add(f.FlyItem(item));
    s.Step(kStep);
    EXPECT_EQ(calls, (std::vector<std::string>{"start"}));
    s.Step(0.5f);
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "arrived"}));
    // Cleared early: an item promises its arrival, a coin does not.
    s.Layer().Clear(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "arrived", "item"}));
}

TEST(GameGfxFactory, AnExposedPictureOfNoPositiveSizeShowsNothing)
{
    GameGfxFactory f;
    for (float scale : {0.0f, -1.0f, std::nanf("")})
        EXPECT_EQ(f.ExposeItem({}, {}, scale), nullptr);
    EXPECT_NE(f.ExposeItem({}, {}, 1e9f), nullptr);
}

// The library document's entries (element, export name, file path), read
// with the document model the game's library reads it with.
struct Entry {
    std::string element;
    std::string name;
    std::string path;
};

std::vector<Entry> LibraryEntries(const std::string& text)
{
    std::vector<Entry> out;
    std::unique_ptr<Opal::DOMDoc> doc(
        Opal::DOMDoc::FromBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size(), 0));
    if (!doc)
        return out;
    const Opal::DOMNodeIterator root = doc->GetRoot().ChildrenBegin();
    for (Opal::DOMNodeIterator e = root.ChildrenBegin(); e != root.ChildrenEnd(); ++e)
        out.push_back({e.GetName().c_str(), e.FindAttribute("export").GetString().c_str(),
                       e.FindAttribute("path").GetString().c_str()});
    return out;
}

TEST(GameGfxFactory, TheContentLibraryNamesEveryPictureAndSoundTheEffectsAskFor)
{
    const std::filesystem::path content = std::filesystem::path(VELTRA_FIXTURES) / ".." / ".." / "content";
    std::ifstream in(content / "effects" / "effects.xml");
    ASSERT_TRUE(in.good());
    std::stringstream text;
    text << in.rdbuf();
    std::set<std::string> names;
    for (const Entry& e : LibraryEntries(text.str())) {
        SCOPED_TRACE(e.name);
        EXPECT_TRUE(e.element == "Image" || e.element == "Sample") << e.element;
        names.insert(e.name);
        EXPECT_TRUE(std::filesystem::exists(content / e.path)) << e.path;
    }
    // The gameplay screen's library brings them in.
    std::ifstream gameplay(content / "screens" / "gameplay" / "library.xml");
    std::stringstream gameplayText;
    gameplayText << gameplay.rdbuf();
    EXPECT_NE(gameplayText.str().find("<Import path=\"effects/effects.xml\"/>"), std::string::npos);
    for (const char* asked : {"GFX_FLUID",
                              "GFX_FLUID_DOT",
                              "GFX_LIGHTNING_ANIMATION",
                              "GFX_LIGHTNING_DOT",
                              "GFX_LIGHTNING_ANIM",
                              "GFX_ROW_TOP",
                              "GFX_ROW_BOTTOM",
                              "GFX_ROW_LEFT",
                              "GFX_ROW_RIGHT",
                              "BONUS_LIGHTNING_EXPLODE",
                              "BOARD_BUTTERFLY_APPEAR",
                              "BOARD_BRICK_CHAINED",
                              "BOARD_BREAK_SACK",
                              "BOARD_MATCH_BRICKS4",
                              "BOARD_MATCH_BRICKS7",
                              "BONUS_ROW",
                              "BONUS_MAGNET",
                              "BONUS_MAGNET_LINE",
                              "BONUS_MAGNET_END",
                              "BONUS_LIGHTNING",
                              "BONUS_LIGHTNING_START",
                              "BONUS_DOUBLE_SWAP",
                              "BONUS_EXPLOSION"})
        EXPECT_TRUE(names.count(asked)) << asked;
}

}  // namespace
