// Effects on bricks and cells: the collapse into a bomb (sizes, skulls,
// bricks that cannot join, collected kinds, cleared early), the laser's
// strike, the chain's flight, the bonus flash and the hint.

#include "game/effects/GfxMatchEffects.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/effects/GfxUtility.h"
#include "game/kinds/BrickKinds.h"
#include "sources/opal/shell/AppRandom.h"
#include "tests/support/game/FlightScene.h"

namespace {

using testsupport::EffectScene;
using testsupport::FlightScene;
using Lines = std::vector<std::string>;

// One update of 10 ms, so step counts read as hundredths of a second. Checks around a time limit
// often leave a step of slack, because a sum of rounded floats can land just below or just above
// the exact value.
constexpr float kStep = 0.01f;

// Cells run from column 0 and wrap after eight: Row(2, 9) gives columns 0 to 7 of row 2 and then
// (0, 3). So group[n] lies in column n for n below 8, which the tests rely on when they name a
// brick directly.
std::vector<GridCell> Row(int row, int size)
{
    std::vector<GridCell> cells;
    for (int c = 0; c < size; ++c)
        cells.push_back({c % 8, row + c / 8});
    return cells;
}

// The sounds a collapse queued (taken from it).
Lines Sounds(GfxBase& effect)
{
    Lines out;
    // Follow-ups of another type fail the cast and are passed over. The list has left the effect
    // by then, so a collapse added to the layer afterwards no longer plays these sounds.
    for (const auto& f : effect.TakeFollowUps())
        if (const auto* p = dynamic_cast<const GfxPlaySample*>(f.get()))
            out.push_back(p->GetSample());
    return out;
}

TEST(GfxMatchCollapse, TheGroupSizeChoosesTheBombAndItsSound)
{
    struct Case {
        int size;
        int bomb;
        const char* sound;
    };
    // The case of nine bricks shows where the scale ends: it gets the same bomb and the same sound
    // as seven.
    for (const Case& c :
         {Case{4, BrickKind::Bomb1, "BOARD_MATCH_BRICKS4"}, Case{5, BrickKind::Bomb2, "BOARD_MATCH_BRICKS5"},
          Case{6, BrickKind::Bomb3, "BOARD_MATCH_BRICKS6"}, Case{7, BrickKind::Bomb4, "BOARD_MATCH_BRICKS7"},
          Case{9, BrickKind::Bomb4, "BOARD_MATCH_BRICKS7"}}) {
        SCOPED_TRACE(c.size);
        FlightScene f;
        const std::vector<GridCell> group = Row(2, c.size);
        // The constructor already settles the bomb, queues the sound and holds the bricks, so all
        // three are checked before the layer has seen the effect.
        auto collapse = std::make_unique<GfxMatchCollapse>(f->board.board, f->match, group, group[1]);
        EXPECT_EQ(collapse->GetBombKind(), c.bomb);
        EXPECT_EQ(Sounds(*collapse), (Lines{c.sound}));
        for (const GridCell& g : group)
            EXPECT_TRUE(f->Brick(g.column, g.row).IsHeld());
        f->Add(std::move(collapse));
        f->Step(kStep);
        // The burst at the target, the distortion on the waves, and the
        // bricks' particles sent towards the target.
        const Opal::Vector2 target = f->Brick(1, 2).GetPosition(false);
        // One entry comes from the burst and one from each brick except the target: a group of 4
        // gives 1 + 3 = 4.
        ASSERT_EQ(f->ParticleNames().size(), size_t(1 + c.size - 1));
        EXPECT_EQ(f->ParticleNames().front(), "bricks_collapse");
        EXPECT_EQ(f->ParticleNames().back(), "match_collapse");
        const auto& first = *f->Particles().instances.front();
        // The emitter vector is five times the way to the target. The first instance belongs to
        // the brick in column 0, the target is in column 1, so the expected value is five times
        // the gap between those two.
        EXPECT_FLOAT_EQ(first.vectorX, 5.0f * (target.x - f->Brick(0, 2).GetPosition(false).x));
        EXPECT_EQ(f->ParticleNames("GfxWaves"), (Lines{"match_collapse_distortion"}));
        EXPECT_GE(f.Draw(), 1u);
        // With the first update this makes 34 steps, 0.34 s, and the collapse still runs. Two more
        // reach 0.36 s and it is over, which brackets a length of 0.35 s.
        f->Step(kStep, 33);
        EXPECT_FALSE(f->IsIdle());
        f->Step(kStep, 2);
        EXPECT_TRUE(f->IsIdle());
        // The target holds the bomb after 0.1 s; the others are going.
        MatchBrick& bomb = f->Brick(1, 2);
        EXPECT_EQ(bomb.GetKind(true), c.bomb);
        EXPECT_EQ(bomb.GetState(), BrickState::Waiting);
        EXPECT_FLOAT_EQ(bomb.GetWaitTime(), 0.1f);
        for (const GridCell& g : group) {
            if (!(g == group[1])) {
                EXPECT_TRUE(f->Brick(g.column, g.row).IsBeingRemoved());
            }
        }
    }
}

TEST(GfxMatchCollapse, ASkullTargetMakesNoBombAndEveryBrickGoesLater)
{
    EffectScene s;
    const std::vector<GridCell> group = Row(4, 5);
    // The kinds must be set before the collapse is built, because its constructor reads them to
    // choose the bomb.
    for (const GridCell& g : group)
        s.Brick(g.column, g.row).SetKind(BrickKind::Skull);
    auto collapse = std::make_unique<GfxMatchCollapse>(s.board.board, s.match, group, group[2]);
    EXPECT_EQ(collapse->GetBombKind(), 0);
    EXPECT_TRUE(Sounds(*collapse).empty());
    s.Add(std::move(collapse));
    s.Step(kStep, 36);
    EXPECT_TRUE(s.IsIdle());
    EXPECT_TRUE(s.ParticleNames().empty());
    EXPECT_TRUE(s.ParticleNames("GfxWaves").empty());
    // The target is checked along with the rest: without a bomb to hold, it goes the same way as
    // the other bricks.
    for (const GridCell& g : group) {
        const MatchBrick& b = s.Brick(g.column, g.row);
        EXPECT_EQ(b.GetState(), BrickState::Waiting);
        // The brick waits first, with Removing kept as the state behind the wait, so
        // IsBeingRemoved is not what this case can be tested by.
        EXPECT_EQ(b.GetPreviousState(), BrickState::Removing) << g.column;
        EXPECT_FLOAT_EQ(b.GetWaitTime(), 0.35f);
    }
}

TEST(GfxMatchCollapse, AChainedMemberIsHitAtOnceAndTheWholeGroupCountsForTheBomb)
{
    EffectScene s;
    const std::vector<GridCell> group = Row(6, 4);
    // The chain goes on before the constructor runs, since that is where the group is split into
    // bricks that join and bricks that are hit.
    s.Brick(3, 6).SetFlags(BrickFlag::Chain1);
    auto collapse = std::make_unique<GfxMatchCollapse>(s.board.board, s.match, group, group[0]);
    EXPECT_EQ(s.Breaks(), (Lines{"3,6 0"}));
    EXPECT_EQ(collapse->GetJoinedCount(), 3);
    // Three bricks join, yet the bomb is the one for four: its kind follows the size of the group
    // passed in, not the joined count.
    EXPECT_EQ(collapse->GetBombKind(), BrickKind::Bomb1);
    EXPECT_FALSE(s.Brick(3, 6).IsHeld());
    s.Add(std::move(collapse));
    s.Step(kStep, 36);
    EXPECT_EQ(s.Brick(0, 6).GetKind(true), BrickKind::Bomb1);
    EXPECT_FALSE(s.Brick(3, 6).IsBeingRemoved()) << "the chained brick was hit, not collapsed";
}

TEST(GfxMatchCollapse, ACollectedKindJumpsOntoTheTargetAtOnce)
{
    EffectScene s;
    const std::vector<GridCell> group = Row(1, 4);
    // The wanted kind is read from the target brick itself, so the test does not depend on how the
    // scene fills the board.
    s.match.targetKinds = {s.Brick(2, 1).GetKind(false)};
    const Opal::Vector2 rest = s.Brick(2, 1).GetPosition(true);
    // This collapse is never added to a layer or updated, so the jump checked below is the work of
    // the constructor alone. It is destroyed before the scene whose board it uses.
    GfxMatchCollapse collapse(s.board.board, s.match, group, group[2]);
    for (const GridCell& g : group) {
        SCOPED_TRACE(g.column);
        EXPECT_EQ(s.Brick(g.column, g.row).GetPosition(false), rest);
    }
}

TEST(GfxMatchCollapse, ClearedEarlyItStillMakesTheBombAndRemovesTheOthers)
{
    EffectScene s;
    const std::vector<GridCell> group = Row(3, 6);
    s.Add(std::make_unique<GfxMatchCollapse>(s.board.board, s.match, group, group[3]));
    // Five updates are 0.05 s, well before the collapse's own end, so the bomb and the removals
    // below come from Clear.
    s.Step(kStep, 5);
    s.Layer().Clear(true);
    EXPECT_EQ(s.Brick(3, 3).GetKind(true), BrickKind::Bomb3);
    EXPECT_TRUE(s.Brick(0, 3).IsBeingRemoved());
    EXPECT_FALSE(s.Brick(3, 3).IsHeld());
}

TEST(GfxMatchCollapse, NotVisibleItNeitherSoundsNorStartsParticles)
{
    EffectScene s;
    // Switched off before the constructor, which would otherwise queue the sound. The bomb at the
    // end shows that the board changes just the same when nothing is seen or heard.
    s.match.visible = false;
    const std::vector<GridCell> group = Row(5, 4);
    auto collapse = std::make_unique<GfxMatchCollapse>(s.board.board, s.match, group, group[1]);
    EXPECT_TRUE(Sounds(*collapse).empty());
    s.Add(std::move(collapse));
    s.Step(kStep, 36);
    EXPECT_TRUE(s.ParticleNames().empty());
    EXPECT_EQ(s.Brick(1, 5).GetKind(true), BrickKind::Bomb1);
}

TEST(GfxMatchLazer, BreaksTheCellInTheFirstUpdateAfterThreeTenthsOrOnceWhenCleared)
{
    // The negative value lets the laser run to its end. The other one clears the layer after 1 + 9
    // updates, which is 0.1 s and before the strike.
    for (float clearAt : {-1.0f, 0.1f}) {
        SCOPED_TRACE(clearAt);
        EffectScene s;
        auto* lazer =
            static_cast<GfxMatchLazer*>(s.Add(std::make_unique<GfxMatchLazer>(GridCell{3, 4}, s.match, s.board.board)));
        s.Step(kStep);
        EXPECT_EQ(s.Brick(3, 4).GetState(), BrickState::Waiting);
        // The first update already puts the brick into a wait of one second, longer than the three
        // tenths until the strike.
        EXPECT_FLOAT_EQ(s.Brick(3, 4).GetWaitTime(), 1.0f);
        if (clearAt > 0.0f) {
            s.Step(kStep, 9);
            s.Layer().Clear(true);
            // An early clear still breaks the cell, as the board must not miss the hit, but it
            // skips the explosion.
            EXPECT_EQ(s.Breaks(), (Lines{"3,4 1"}));
            EXPECT_TRUE(s.ParticleNames("GfxTopmost").empty());
            continue;
        }
        EXPECT_FLOAT_EQ(lazer->GetDuration(), GfxMatchLazer::kPlainDuration) << "no picture";
        // 1 + 29 updates come to about 0.30 s and nothing has broken yet. The next two reach 0.32
        // s and the strike is done.
        s.Step(kStep, 29);
        EXPECT_TRUE(s.Breaks().empty());
        s.Step(kStep, 2);
        EXPECT_EQ(s.Breaks(), (Lines{"3,4 1"}));
        EXPECT_EQ(s.ParticleNames("GfxTopmost"), (Lines{"hamer_explode"}));
        EXPECT_EQ(s.ParticleNames("GfxWaves"), (Lines{"wave_distortion0"}));
        // The effect lives on after its strike, so these updates would show a second break if the
        // strike were not remembered.
        s.Step(kStep, 20);
        EXPECT_TRUE(s.IsIdle());
        EXPECT_EQ(s.Breaks(), (Lines{"3,4 1"})) << "once";
    }
}

TEST(GfxMatchLazer, TheBeamsAnimationSetsItsTimeAndItDrawsFromTheTopOfTheScreen)
{
    FlightScene f;
    Opal::AnimInfo anim;
    anim.type = Opal::AnimInfo::Once;
    anim.totalDuration = 80;
    // The picture needs its animation before the laser is added, since the duration is taken from
    // it: 80 hundredths become 0.8 s instead of the plain duration.
    f.images.GetImage(std::string("GFX_LAZER"))->SetAnimInfo(anim);
    // With the board's origin at zero the beam's lower end follows from the row alone: 5 x 64 + 10
    // = 330.
    f->match.origin = Opal::Vector2(0.0f, 0.0f);
    auto* lazer =
        static_cast<GfxMatchLazer*>(f->Add(std::make_unique<GfxMatchLazer>(GridCell{2, 5}, f->match, f->board.board)));
    f->Step(kStep);
    EXPECT_FLOAT_EQ(lazer->GetDuration(), 0.8f);
    // A shift that would show up in the result: if the beam were drawn under this transform, its
    // top would be at 100 and not at 0.
    f.recorder.get()->PushTransform(Opal::Transform(100.0f, 100.0f));
    ASSERT_GE(f.Draw(), 1u);
    f.recorder.get()->PopTransform();
    // From the top edge of the screen to 10 px below the cell, whatever the
    // layer's transform.
    const Opal::RectF beam = f.recorder.Bounds(0);
    EXPECT_FLOAT_EQ(beam.y, 0.0f);
    EXPECT_FLOAT_EQ(beam.y + beam.height, 5.0f * 64.0f + 10.0f);
    // 1 + 78 updates are 0.79 s, just short of the animation's 0.8 s, and two more pass it.
    f->Step(kStep, 78);
    EXPECT_FALSE(f->IsIdle());
    f->Step(kStep, 2);
    EXPECT_TRUE(f->IsIdle());
}

TEST(GfxFlyChain, FliesInFromAboveForHalfASecondAndChainsTheBrick)
{
    for (bool chained : {false, true}) {
        SCOPED_TRACE(chained);
        EffectScene s;
        MatchBrick& brick = s.Brick(2, 7);
        if (chained)
            brick.SetFlags(BrickFlag::Chain1);
        auto* chain = static_cast<GfxFlyChain*>(s.Add(std::make_unique<GfxFlyChain>(brick, s.board.board)));
        EXPECT_TRUE(brick.IsHeld());
        s.Step(kStep);
        // The new chain takes the bit that is still free: Chain1 on a bare brick, Chain2 on one
        // that has Chain1.
        EXPECT_EQ(chain->GetChainBit(), chained ? BrickFlag::Chain2 : BrickFlag::Chain1);
        const Opal::Vector2 middle = s.Centre(4, 5);
        const Opal::Vector2 d = chain->GetStartPoint() - middle;
        // 300 to 350 px, within the fast sine's error.
        EXPECT_GE(d.Length(), 300.0f * 0.94f);
        EXPECT_LE(d.Length(), 350.0f * 1.06f);
        // Y grows downwards, so a negative difference means higher up.
        EXPECT_LT(d.y, 0.0f) << "above the board's middle";
        EXPECT_EQ(chain->GetTargetPoint(), brick.GetPosition(true));
        s.Step(kStep, 48);
        // After 49 updates, 0.49 s, the flags are still the old ones. The bit is added on arrival,
        // so a chained brick then has both bits, which together fill the Chains mask.
        EXPECT_EQ(brick.GetFlags() & BrickFlag::Chains, chained ? BrickFlag::Chain1 : 0);
        s.Step(kStep, 3);
        EXPECT_TRUE(s.IsIdle());
        EXPECT_EQ(brick.GetFlags() & BrickFlag::Chains, chained ? BrickFlag::Chains : BrickFlag::Chain1);
        EXPECT_FALSE(brick.IsHeld());
        EXPECT_EQ(s.ParticleNames(), (Lines{"cell_clouds"}));
        EXPECT_EQ(s.factory.sounds, (Lines{"BOARD_BRICK_CHAINED"}));
    }
    // Cleared early, the chain is put on all the same.
    EffectScene s;
    MatchBrick& brick = s.Brick(0, 0);
    s.Add(std::make_unique<GfxFlyChain>(brick, s.board.board));
    s.Step(kStep, 10);
    s.Layer().Clear(true);
    EXPECT_EQ(brick.GetFlags() & BrickFlag::Chains, BrickFlag::Chain1);
    EXPECT_FALSE(brick.IsHeld());
}

// Blur is handed to the effect by address and reads this variable, so the test can turn the switch
// between two effects.
bool g_blur = true;
bool Blur()
{
    return g_blur;
}

TEST(GfxExplodeBonus, SwellsToTwiceItsSizeHalfWayAndIsGoneAfterAQuarterSecond)
{
    FlightScene f;
    GfxExplodeBonus::SetBlurSwitch(&Blur);
    f->Add(std::make_unique<GfxExplodeBonus>(BrickKind::Row, Opal::Vector2(200.0f, 200.0f)));
    // Half of the quarter second in one step, to land on the largest size: the 44 px picture is
    // then 88 px wide, still centred on its point and fully opaque.
    f->Step(0.125f);
    ASSERT_EQ(f.Draw(), 1u);
    const Opal::RectF r = f.recorder.Bounds(0);
    EXPECT_NEAR(r.width, 2.0f * 44.0f, 0.5f);
    EXPECT_NEAR(r.x + r.width * 0.5f, 200.0f, 0.5f);
    EXPECT_FLOAT_EQ(f.recorder.device.draws[0].vertices.front().a, 1.0f);
    // 0.225 s so far, so the flash is still there; the following 0.03 s take it past 0.25 s.
    f->Step(0.1f);
    EXPECT_FALSE(f->IsIdle());
    f->Step(0.03f);
    EXPECT_TRUE(f->IsIdle());

    // Blurred effects switched off, or no picture: nothing.
    g_blur = false;
    f->Add(std::make_unique<GfxExplodeBonus>(BrickKind::Row, Opal::Vector2()));
    f->Step(kStep);
    EXPECT_TRUE(f->IsIdle());
    g_blur = true;
    f->Add(std::make_unique<GfxExplodeBonus>(BrickKind::None, Opal::Vector2()));
    f->Step(kStep);
    EXPECT_TRUE(f->IsIdle());
    // The switch is static and would otherwise stay in force for the tests that run after this
    // one.
    GfxExplodeBonus::SetBlurSwitch(nullptr);
}

TEST(GfxHintsBrick, SparklesAndEndsInItsFirstUpdate)
{
    EffectScene s;
    s.Add(std::make_unique<GfxHintsBrick>(Opal::Vector2(12.0f, 34.0f)));
    // The effect merely starts the particles and leaves them to the layer's set, which is why they
    // are still listed once it has gone.
    s.Step(kStep);
    EXPECT_TRUE(s.IsIdle());
    EXPECT_EQ(s.Particles().Names(), (Lines{"brick_hint 12 34"}));
}

}  // namespace
