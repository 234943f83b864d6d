// The board in the program's own configuration: a screen with the board
// object and real effect layers, every effect made by the program's factory
// and the bonuses installed by the board. A board without moves is rescued
// once and changes; a screen, a layer and the board can be deleted while
// effects run, in any order, without an effect touching what is gone. With
// the shipped particle files on the layers the shipped gameplay layout names,
// a swap and the collapse it makes start their particles and draw them.

#include "game/matchview/GameMatchView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/KPathRules.h"
#include "engine/math/Random.h"
#include "game/effects/GfxPyro.h"
#include "platform/particles/PyroKit.h"
#include "game/match/BonusIds.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/shell/AppRandom.h"
#include "tests/support/game/ProgramScreen.h"

namespace {

using testsupport::NoMovePicture;
using testsupport::ProgramScreen;

std::vector<std::string> Kinds(const GameMatch& match)
{
    std::vector<std::string> out;
    const MatchBoard& b = match.GetBoard();
    for (int r = 0; r < b.GetRows(); ++r) {
        std::string line;
        for (int c = 0; c < b.GetColumns(); ++c)
            line += std::to_string(b.GetReportedKind(c, r)) + " ";
        out.push_back(line);
    }
    return out;
}

TEST(GameMatchView, ABoardWithoutMovesIsRescuedOnceAndChanges)
{
    Opal::SeedRand(5);
    Opal::OpalSRand(5);
    ProgramScreen p;
    ASSERT_NE(p.Board(), nullptr);
    ASSERT_NE(p.Match().GetBonus(BonusId::NoMoves), nullptr) << "the board installs the bonuses";
    ASSERT_TRUE(p.Start(NoMovePicture()));
    const std::vector<std::string> before = Kinds(p.Match());
    // Until the laser's cell has broken and the board has refilled, the
    // rescue fires once, not on every step.
    int firedAt = -1;
    for (int step = 0; step < 40; ++step) {
        p.Step(0.01f, true);
        if (firedAt < 0 && p.Match().GetStats().GetParam(BoardStat::NoMoves) > 0)
            firedAt = step;
    }
    ASSERT_GE(firedAt, 0);
    EXPECT_EQ(p.Match().GetStats().GetParam(BoardStat::NoMoves), 1);
    EXPECT_FALSE(p.EffectsIdle()) << "the laser runs";
    for (int step = 0; step < 100; ++step)
        p.Step(0.01f, true);
    EXPECT_NE(Kinds(p.Match()), before);
    // A second rescue may follow only after the first has changed the board.
    EXPECT_LE(p.Match().GetStats().GetParam(BoardStat::NoMoves), 3);
}

// Fires a spread of bonuses so that rockets, fluids, lightning, magnets,
// delayed explosions and a double explosion all run at once.
void FireEverything(ProgramScreen& p)
{
    GameMatch& m = p.Match();
    EXPECT_TRUE(m.ApplyBonus(6, 5, BonusId::Row, 0.0f));
    EXPECT_TRUE(m.ApplyBonus(3, 3, BonusId::Column, 0.0f));
    EXPECT_TRUE(m.ApplyBonus(9, 2, BonusId::Fluids, 0.0f));
    EXPECT_TRUE(m.ApplyBonus(5, 8, BonusId::Magnet, 0.0f));
    EXPECT_TRUE(m.ApplyBonus(10, 7, BonusId::Bomb3, 0.0f));
    EXPECT_TRUE(m.GetBonus(BonusId::ExplodeField)->ApplySwap(1, 1, 2, 1));
}

class Teardown : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(Teardown, DeletingTheBoardAndTheLayersMidEffectInAnyOrderTouchesNothingGone)
{
    Opal::SeedRand(9);
    Opal::OpalSRand(9);
    ProgramScreen p;
    ASSERT_TRUE(p.Start(NoMovePicture()));
    FireEverything(p);
    for (int i = 0; i < 15; ++i)
        p.Step(0.01f, true);
    ASSERT_FALSE(p.EffectsIdle());
    for (const std::string& name : GetParam()) {
        SCOPED_TRACE(name);
        p.Delete(name);
        // What is left runs on: effects that lost their board end at once.
        for (int i = 0; i < 20; ++i)
            p.Step(0.01f, true);
    }
    if (!p.Board()) {
        for (int i = 0; i < 5; ++i)
            p.Step(0.01f, true);
        EXPECT_TRUE(p.EffectsIdle());
    }
    p.DeleteScreen();
}

std::vector<std::vector<std::string>> DeletionOrders()
{
    std::vector<std::string> names{"GfxBoard", "GfxWaves", "board"};
    std::vector<std::vector<std::string>> orders;
    do {
        orders.push_back(names);
    } while (std::next_permutation(names.begin(), names.end()));
    return orders;
}

INSTANTIATE_TEST_SUITE_P(EveryOrder, Teardown, testing::ValuesIn(DeletionOrders()));

class ScreenTeardown : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(ScreenTeardown, DeletingTheScreenMidEffectDeletesItsChildrenInTheirOrderSafely)
{
    Opal::SeedRand(3);
    Opal::OpalSRand(3);
    ProgramScreen p(GetParam());
    ASSERT_TRUE(p.Start(NoMovePicture()));
    FireEverything(p);
    for (int i = 0; i < 25; ++i)
        p.Step(0.01f, true);
    ASSERT_FALSE(p.EffectsIdle());
    p.DeleteScreen();
}

INSTANTIATE_TEST_SUITE_P(ChildOrders, ScreenTeardown,
                         testing::Values(std::vector<std::string>{"board", "GfxBoard", "GfxWaves", "GfxTopmost"},
                                         std::vector<std::string>{"GfxBoard", "GfxWaves", "GfxTopmost", "board"},
                                         std::vector<std::string>{"GfxWaves", "board", "GfxTopmost", "GfxBoard"},
                                         std::vector<std::string>{"GfxTopmost", "GfxBoard", "board", "GfxWaves"}));

TEST(GameMatchView, ANewLevelLeavesNoEffectOfTheLastOneRunning)
{
    Opal::SeedRand(4);
    Opal::OpalSRand(4);
    ProgramScreen p;
    ASSERT_TRUE(p.Start(NoMovePicture()));
    FireEverything(p);
    for (int i = 0; i < 10; ++i)
        p.Step(0.01f, true);
    ASSERT_FALSE(p.EffectsIdle());
    ASSERT_TRUE(p.Start(NoMovePicture()));
    EXPECT_TRUE(p.EffectsIdle());
    EXPECT_EQ(p.Match().GetStats().GetParam(BoardStat::Bricks), 0) << "the old effects counted nothing new";
}

// The board drawn smaller than its own pixels and away from the screen's
// corner, as the gameplay layout draws it.
void PlaceBoardAsTheGameplayLayout(ProgramScreen& p)
{
    p.object->SetX(130.0f);
    p.object->SetY(112.0f);
    p.object->SetScaleX(0.95f);
    p.object->SetScaleY(0.95f);
}

TEST(GameMatchView, TheTopmostLayerLiesOverTheBoardLikeItsOwnLayer)
{
    // Bonuses start their bursts there in the board's pixels.
    ProgramScreen p;
    PlaceBoardAsTheGameplayLayout(p);
    ASSERT_TRUE(p.Start(NoMovePicture()));
    p.Step();
    const GfxLayer& board = *p.layers.at("GfxBoard");
    EXPECT_GT(board.GetX(), 100.0f);
    EXPECT_GT(board.GetY(), 100.0f);
    EXPECT_LT(board.GetScaleX(), 1.0f);
    const GfxLayer& layer = *p.layers.at("GfxTopmost");
    EXPECT_FLOAT_EQ(layer.GetX(), board.GetX());
    EXPECT_FLOAT_EQ(layer.GetY(), board.GetY());
    EXPECT_FLOAT_EQ(layer.GetScaleX(), board.GetScaleX());
    EXPECT_FLOAT_EQ(layer.GetScaleY(), board.GetScaleY());
}

TEST(GameMatchView, ARippleStandsOnItsCellOnTheScreenAndReadsThePictureBehindItThere)
{
    // A ripple reads the screen's picture at its corners' window pixels
    // moved by its offset (minus its layer's place), and its layer places a
    // distortion effect in unscaled pixels. On a scaled board it must still
    // stand on the cell its effect starts it for, and read the picture from
    // there: the ripple layer stays unscaled at the screen's corner, where
    // the picture lies, whatever the board does.
    ProgramScreen p;
    PlaceBoardAsTheGameplayLayout(p);
    ASSERT_TRUE(p.Start(NoMovePicture()));
    p.Step();
    GfxLayer& board = *p.layers.at("GfxBoard");
    GfxLayer& waves = *p.layers.at("GfxWaves");
    const GridCell cell{3, 2};
    board.AddGfx(board.GetFactory().MatchLazer(cell, p.Match(), p.Match().GetBoard()));
    auto& ripples = dynamic_cast<testsupport::ParticleSetDouble&>(*waves.GetParticleSet());
    for (int i = 0; i < 100 && ripples.instances.empty(); ++i)
        p.Step();
    ASSERT_EQ(ripples.Names().size(), 1u);
    const testsupport::ParticleInstanceDouble& ripple = *ripples.instances[0];
    EXPECT_EQ(ripple.name, "wave_distortion0");

    const Opal::Vector2 centre = p.Match().GetBoard().GetCellCenter(cell.column, cell.row);
    const Opal::PointF wanted = board.LocalToGlobal(Opal::PointF(centre.x, centre.y));
    const Opal::PointF stands = waves.LocalToGlobal(Opal::PointF(ripple.x, ripple.y));
    EXPECT_NEAR(stands.x, wanted.x, 0.01f);
    EXPECT_NEAR(stands.y, wanted.y, 0.01f);
    // Read at the window pixels it covers, unmoved.
    EXPECT_FLOAT_EQ(waves.GetScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(waves.GetScaleY(), 1.0f);
    EXPECT_EQ(ripple.uniform, "uTex1Offset");
    EXPECT_FLOAT_EQ(ripple.u, 0.0f);
    EXPECT_FLOAT_EQ(ripple.v, 0.0f);
}

// --- the shipped particles

const std::string kContent = std::string(VELTRA_SOURCE_DIR) + "/content";

// The particle library each effect layer of the shipped gameplay layout
// names ("pyro"), by layer name.
std::map<std::string, std::string> ShippedLayerLibraries()
{
    std::map<std::string, std::string> out;
    std::ifstream in(kContent + "/screens/gameplay/layout.xml", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::unique_ptr<Opal::DOMDoc> doc(
        Opal::DOMDoc::FromBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), Opal::DOMDOC_XML));
    EXPECT_NE(doc, nullptr);
    if (!doc)
        return out;
    const std::function<void(const Opal::DOMNodeIterator&)> walk = [&](const Opal::DOMNodeIterator& node) {
        for (const Opal::DOMNodeIterator& e : Opal::Children(node)) {
            if (e.GetType() != Opal::DOMNODE_ELEMENT)
                continue;
            if (std::string(e.GetName().c_str()) == "GfxLayer") {
                const Opal::DOMAttributeIterator name = e.FindAttribute("name");
                const Opal::DOMAttributeIterator pyro = e.FindAttribute("pyro");
                out[name.IsPresent() ? name.GetString().c_str() : ""] =
                    pyro.IsPresent() ? pyro.GetString().c_str() : "";
            }
            walk(e);
        }
    };
    walk(doc->GetRoot());
    return out;
}

// Live particles of every running effect of one layer, by effect name.
std::map<std::string, int> LiveParticles(GfxLayer& layer)
{
    std::map<std::string, int> out;
    GfxParticleSet* set = layer.GetParticleSet();
    for (int i = 0; set && i < set->GetCount(); ++i) {
        auto* instance = dynamic_cast<GfxPyroInstance*>(set->GetInstance(i));
        if (instance && instance->GetEmitter())
            out[instance->GetEmitter()->GetPrototype().GetName()] += instance->GetEmitter()->GetParticleCount();
    }
    return out;
}

class ShippedParticles : public testing::Test {
protected:
    void SetUp() override { KPathRules::setGameFolder(kContent.c_str()); }
    void TearDown() override { KPathRules::setGameFolder(""); }
};

TEST_F(ShippedParticles, ASwapAndTheCollapseItMakesStartTheirParticlesOnTheBoardAndDrawThem)
{
    Opal::SeedRand(6);
    Opal::OpalSRand(6);
    ProgramScreen p;
    // After the screen's recorder: the particle pictures become its textures.
    Opal::Library shipped;
    ASSERT_TRUE(shipped.OpenRepository((kContent + "/particles/library.xml").c_str()));
    const std::map<std::string, std::string> libraries = ShippedLayerLibraries();
    for (const auto& [name, layer] : p.layers) {
        SCOPED_TRACE(name);
        ASSERT_EQ(libraries.count(name), 1u) << "the shipped layout holds the layer";
        GfxParticleLibrary* particles = FindGfxPyroLibrary(&shipped, libraries.at(name).c_str());
        ASSERT_NE(particles, nullptr) << "its pyro names a particle library of the shipped files";
        layer->SetParticleLibrary(particles);
        layer->Init();
    }
    // One swap, (2,1) up into (2,0), lines up four of colour 1 on the top
    // row: the group collapses into a bomb.
    std::vector<std::string> rows = NoMovePicture();
    rows[0][0] = rows[0][1] = rows[0][3] = rows[1][2] = '1';
    ASSERT_TRUE(p.Start(rows));
    // The bricks drop in first.
    for (int i = 0; i < 500 && p.Match().IsBusy(true); ++i)
        p.Step();
    ASSERT_FALSE(p.Match().IsBusy(true));
    GfxLayer& board = *p.layers.at("GfxBoard");
    ASSERT_TRUE(LiveParticles(board).empty());
    // Click one brick, then its neighbour.
    p.Match().OnCellDown(2, 1);
    p.Match().OnCellDown(2, 0);

    std::map<std::string, int> most;
    int drawnWithParticles = 0;
    for (int step = 0; step < 80; ++step) {
        p.Step();
        for (const auto& [effect, count] : LiveParticles(board))
            most[effect] = std::max(most[effect], count);
        if (board.GetParticleSet()->GetCount() > 0 && drawnWithParticles == 0) {
            // The set alone, drawn: its particles are quads of the shipped pictures.
            p.recorder.device.draws.clear();
            board.GetParticleSet()->Draw(p.recorder.get());
            p.recorder.get()->EndBatch();
            for (const mockrender::MockDraw& d : p.recorder.device.draws)
                drawnWithParticles += int(d.vertices.size());
        }
    }
    EXPECT_GT(most["bricks_swap"], 0) << "the swap's sparkles";
    EXPECT_GT(most["bricks_collapse"], 0) << "the bricks' streaks towards the bomb";
    EXPECT_GT(most["match_collapse"], 0) << "the burst where the bomb appears";
    EXPECT_GE(drawnWithParticles, 4);
    EXPECT_EQ(p.Match().GetStats().GetMovesUsed(false), 1);
}

}  // namespace
