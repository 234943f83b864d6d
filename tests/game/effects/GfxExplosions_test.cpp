// Blockers bursting: the picture, physics and follow-ups of each member of
// the debris family, pieces in flight, the brick breaks' pitch run on a fake
// clock, the delayed break and the sack.

#include "game/effects/GfxExplosions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/effects/GfxUtility.h"
#include "game/kinds/BrickKinds.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/shell/AppRandom.h"
#include "tests/support/game/DebrisLibrary.h"
#include "tests/support/game/EffectScene.h"
#include "tests/support/opal/RecordingGraphics.h"

namespace {

using testsupport::EffectScene;

constexpr float kStep = 0.01f;
using Lines = std::vector<std::string>;

// Turns a follow-up into a line of text so that whole queues compare as string lists. A delay is
// described by its remaining time followed by its content, by recursion: a sound behind half a
// second reads "after 0.5 sound BOARD_BREAK_GROUND". An effect of another type becomes "?", which
// matches no expected line and so fails the test.
std::string Describe(const GfxBase& f)
{
    std::ostringstream s;
    if (const auto* d = dynamic_cast<const GfxDelay*>(&f)) {
        s << "after " << d->GetRemaining() << " ";
        if (d->GetFollowUp())
            s << Describe(*d->GetFollowUp());
    } else if (const auto* p = dynamic_cast<const GfxPlaySample*>(&f)) {
        // A pitch of zero adds nothing to the line. The stream prints 2.0f as 2, hence "±2" in the
        // expected lists.
        s << "sound " << p->GetSample();
        // A random sign is shown as ±.
        if (p->GetPitch() != 0.0f)
            s << " ±" << std::fabs(p->GetPitch());
    } else if (const auto* y = dynamic_cast<const GfxPyroSystem*>(&f)) {
        s << "particles " << y->GetEffect().c_str();
    } else {
        s << "?";
    }
    return s.str();
}

// The effect's queued follow-ups, described (they are taken).
Lines FollowUps(GfxBase& effect)
{
    // The queue's order is kept, so the expected lists check the order of the follow-ups as well
    // as their content.
    Lines out;
    for (const auto& f : effect.TakeFollowUps())
        out.push_back(Describe(*f));
    return out;
}

// The constructors alone choose the picture, the physics and the follow-ups, so this table needs
// no scene, library or clock.
TEST(GfxExplodeObject, EachMemberNamesItsPictureAndQueuesItsSoundsAndParticles)
{
    // The unique_ptr lets one table hold effects of different classes behind their common base,
    // and owns them until the end of the test.
    struct Case {
        const char* name;
        std::unique_ptr<GfxExplodeObject> effect;
        // Empty when the effect has no picture for its arguments, as for a box given a locker
        // flag, a cell of level 1 or a bomb of size 9.
        std::string picture;
        // The nominal time. Once an effect starts on a layer its duration is stretched by a random
        // factor, which the flying pieces test checks; here nothing is started, so the value is
        // exact.
        float duration;
        Lines followUps;
    };
    const Opal::Vector2 c(100.0f, 100.0f);
    // Several rows differ in one argument to isolate a rule. Box1 and Box3 both get the bonus
    // argument, yet Box1 alone queues the bonus sound and coin flash. For the ground, a third
    // argument of 2 adds the bonus and 8 switches to the lava picture and sounds. Ground of level
    // 1 cracks at once and puts its break sound half a second later. Picture numbers need not
    // match levels: Box3 uses gfx_box2 and cell level 3 uses gfx_cell2.
    Case cases[] = {
        {"box with a bonus",
         std::make_unique<GfxExplodeBox>(c, BrickFlag::Box1, true),
         "gfx_box1",
         0.5f,
         {"particles cell_clouds", "sound BOARD_BREAK_BOX ±2", "particles brick_explode", "sound BOARD_UNLOCKED_BONUS",
          "particles coin_flash"}},
        {"box level 3",
         std::make_unique<GfxExplodeBox>(c, BrickFlag::Box3, true),
         "gfx_box2",
         0.5f,
         {"particles cell_clouds", "sound BOARD_BREAK_BOX ±2", "particles brick_explode"}},
        {"box of a locker flag",
         std::make_unique<GfxExplodeBox>(c, BrickFlag::Locker1, false),
         "",
         0.5f,
         {"particles cell_clouds", "sound BOARD_BREAK_BOX ±2", "particles brick_explode"}},
        {"ground cracking first",
         std::make_unique<GfxExplodeGround>(c, 1, 2),
         "gfx_ground",
         0.6f,
         {"sound BOARD_BREAK_GROUND_CRACK", "after 0.5 sound BOARD_BREAK_GROUND",
          "after 0.5 sound BOARD_UNLOCKED_BONUS", "after 0.5 particles coin_flash", "after 0.5 particles cell_clouds"}},
        {"ground level 4",
         std::make_unique<GfxExplodeGround>(c, 4, 0),
         "gfx_locker1",
         0.8f,
         {"sound BOARD_BREAK_GROUND3", "particles cell_clouds"}},
        {"ground level 2",
         std::make_unique<GfxExplodeGround>(c, 2, 0),
         "gfx_locker2",
         0.6f,
         {"sound BOARD_BREAK_GROUND2", "particles cell_clouds"}},
        {"lava ground level 1",
         std::make_unique<GfxExplodeGround>(c, 1, 8),
         "gfx_lava",
         0.6f,
         {"sound BOARD_BREAK_GROUND_CRACK", "after 0.5 sound BOARD_BREAK_LAVA_CELL", "particles brick_explode",
          "after 0.5 particles cell_clouds"}},
        {"lava ground level 3",
         std::make_unique<GfxExplodeGround>(c, 3, 8),
         "gfx_lava",
         0.6f,
         {"sound BOARD_BREAK_LAVA_CELL", "particles brick_explode", "particles cell_clouds"}},
        {"ice level 1",
         std::make_unique<GfxExplodeIce>(c, BrickFlag::Ice1),
         "gfx_frozen1",
         0.6f,
         {"sound BOARD_BREAK_ICE1"}},
        {"ice level 2",
         std::make_unique<GfxExplodeIce>(c, BrickFlag::Ice2),
         "gfx_frozen2",
         0.6f,
         {"sound BOARD_BREAK_ICE2"}},
        {"locker level 2",
         std::make_unique<GfxExplodeLocker>(c, BrickFlag::Locker2),
         "gfx_locker2",
         0.6f,
         {"sound BOARD_BREAK_LOCKER2", "particles locker_explode"}},
        {"chain level 2",
         std::make_unique<GfxExplodeChain>(c, BrickFlag::Chain2),
         "gfx_chain2",
         0.6f,
         {"sound BOARD_BREAK_CHAIN ±1", "particles brick_explode"}},
        {"cell level 3",
         std::make_unique<GfxExplodeCell>(c, 3),
         "gfx_cell2",
         0.5f,
         {"particles cell_clouds", "sound BOARD_BREAK_CELL"}},
        {"cell level 1", std::make_unique<GfxExplodeCell>(c, 1), "", 0.5f, {}},
        {"stone",
         std::make_unique<GfxExplodeBrickStone>(c, BrickKind::Stone1),
         "gfx_locker1",
         0.7f,
         {"particles cell_clouds", "particles brick_explode", "sound BOARD_BREAK_BRICK_STONE ±2"}},
        {"statue part",
         std::make_unique<GfxExplodeBrickStone>(c, BrickKind::Statue1 + 1),
         "gfx_locker2",
         0.7f,
         {"particles cell_clouds", "particles brick_explode", "sound BOARD_BREAK_BRICK_STONE ±2"}},
        {"belt stone",
         std::make_unique<GfxExplodeBrickStone>(c, BrickKind::Stone1 + 2),
         "gfx_stone",
         0.7f,
         {"particles cell_clouds", "particles brick_explode", "sound BOARD_BREAK_BRICK_BELT"}},
        {"lava brick",
         std::make_unique<GfxExplodeBrickStone>(c, BrickKind::Lava),
         "gfx_lava",
         0.7f,
         {"particles cell_clouds", "particles brick_explode", "sound BOARD_BREAK_BRICK_LAVA"}},
        {"bomb 4 debris", std::make_unique<GfxExplodeBombDebris>(c, 5), "gfx_bomb4", 0.7f, {}},
        {"bomb of no size", std::make_unique<GfxExplodeBombDebris>(c, 9), "", 0.7f, {}},
        {"bamboo", std::make_unique<GfxExplodeBamboo>(c, 1.5f), "gfx_bamboo", 0.6f, {}},
    };
    for (Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        EXPECT_EQ(tc.effect->GetPictureName(), tc.picture);
        EXPECT_FLOAT_EQ(tc.effect->physics.duration, tc.duration);
        // Taking the follow-ups empties the effect's queue, so this can be done once per case.
        EXPECT_EQ(FollowUps(*tc.effect), tc.followUps);
    }
    // The cracking ground waits half a second before its debris flies.
    EXPECT_FLOAT_EQ(GfxExplodeGround(c, 1, 0).GetElapsed(), -0.5f);
    // Temporaries will do here, as these values too are set by the constructor.
    EXPECT_FLOAT_EQ(GfxExplodeGround(c, 4, 0).physics.gravity, 500.0f);
    EXPECT_FLOAT_EQ(GfxExplodeIce(c, BrickFlag::Ice1).physics.growthMax, -0.6f);
}

// Scene whose layers find their debris pictures in a small test library. The member order matters:
// the library is given the recorder's device and the layers point to the library, so the scene is
// declared last and destroyed first.
class ExplosionLayer : public testing::Test {
protected:
    void SetUp() override
    {
        // A fixed seed makes the random directions, spins and lifetimes the same in each run.
        Opal::OpalSRand(11);
        // Done for all layers, so the tests need not know on which one an effect looks up its
        // picture.
        for (auto& [name, layer] : scene.layers)
            layer->SetLibrary(&library);
    }
    testsupport::RecordingGraphics recorder;
    // These names are the whole stock. An effect asking for another picture, such as gfx_lava,
    // finds none, which a later test relies on.
    testsupport::DebrisLibrary library{&recorder.device, {"gfx_box1", "gfx_ground", "gfx_chain1"}};
    EffectScene scene;
};

TEST_F(ExplosionLayer, PiecesFlyOffSpinningAndFadeOutOverTheirOwnLives)
{
    auto box = std::make_unique<GfxExplodeBox>(Opal::Vector2(200.0f, 150.0f), BrickFlag::Box1, false);
    GfxExplodeBox* raw = box.get();
    scene.Add(std::move(box));
    scene.Step(kStep);
    OpalAnimation::DisplayObject* picture = raw->GetPicture();
    ASSERT_NE(picture, nullptr);
    // Its middle on the centre.
    EXPECT_FLOAT_EQ(picture->GetPosition(false).x, 170.0f);
    // The centre is (200, 150) and the picture's position (170, 120), 30 less on both axes: the
    // picture is placed by its corner and measures 60 by 60.
    EXPECT_FLOAT_EQ(picture->GetPosition(false).y, 120.0f);
    // Read after the start, when the nominal 0.5 s has been stretched by 1.05 to 1.1, so it lies
    // between 0.525 and 0.55 s.
    const float duration = raw->physics.duration;
    EXPECT_GE(duration, 0.5f * 1.05f - 1e-5f);
    EXPECT_LE(duration, 0.5f * 1.1f + 1e-5f);
    ASSERT_EQ(raw->GetPieces().size(), 4u) << "the untagged child stays";
    for (const ExplodePiece& p : raw->GetPieces()) {
        // A piece lives at least half as long as the effect and at most as long, so no piece
        // outlasts the picture it belongs to.
        EXPECT_GE(p.lifetime, 0.5f * duration - 1e-5f);
        EXPECT_LE(p.lifetime, duration + 1e-5f);
        // Unit length, so the direction carries no speed of its own.
        EXPECT_NEAR(p.direction.Length(), 1.0f, 1e-4f);
        // The spin can go either way, so its size is checked: 2 to 6.
        EXPECT_GE(std::fabs(p.spin), 2.0f - 1e-3f);
        EXPECT_LE(std::fabs(p.spin), 6.0f + 1e-3f);
    }
    EXPECT_EQ(scene.ParticleNames(), (Lines{"cell_clouds", "brick_explode"}));

    // A copy of the entry still points to the same part, so the part's position and rotation can
    // be compared before and after the steps.
    const ExplodePiece first = raw->GetPieces().front();
    const Opal::PointF at = first.part->GetPosition(false);
    scene.Step(kStep, 10);
    EXPECT_NE(first.part->GetPosition(false), at);
    EXPECT_NE(first.part->GetRotation(), 0.0f);
    // Drawn: the shadows and the picture.
    scene.Layer().Draw(recorder.get());
    // Each piece is invisible once its life is over, though the effect runs.
    float shortest = duration;
    // Starts from the duration, which no lifetime exceeds, and ends at the shortest life among the
    // pieces.
    for (const ExplodePiece& p : raw->GetPieces())
        shortest = std::min(shortest, p.lifetime);
    // Stops at the first step that reaches the shortest life. Pieces with longer lives may still
    // be visible then.
    while (raw->GetElapsed() < shortest && !scene.IsIdle())
        scene.Step(kStep);
    // One expired piece with an alpha of exactly zero is enough; asking it of all pieces would
    // fail for those still alive.
    bool faded = false;
    for (const ExplodePiece& p : raw->GetPieces())
        faded = faded || (p.lifetime <= raw->GetElapsed() && p.part->GetAlpha() == 0.0f);
    EXPECT_TRUE(faded);
    while (!scene.IsIdle())
        scene.Step(kStep);
}

TEST_F(ExplosionLayer, GroundOfTheFirstLevelCracksThenBurstsHalfASecondLater)
{
    // Level 1 without bonus or lava, so the one particle effect to expect is cell_clouds, queued
    // behind half a second.
    auto ground = std::make_unique<GfxExplodeGround>(Opal::Vector2(100.0f, 100.0f), 1, 0);
    GfxExplodeGround* raw = ground.get();
    scene.Add(std::move(ground));
    scene.Step(kStep);
    // The picture and its pieces are there from the first step, though the effect's time is still
    // below zero and they must not move.
    ASSERT_EQ(raw->GetPieces().size(), 4u);
    const Opal::PointF at = raw->GetPieces()[0].part->GetPosition(false);
    // 48 steps have run, and time that began at -0.5 stands at about -0.02.
    scene.Step(kStep, 47);
    EXPECT_EQ(raw->GetPieces()[0].part->GetPosition(false), at) << "nothing moves while it cracks";
    EXPECT_TRUE(scene.ParticleNames().empty());
    // 51 steps in all: both the effect's own wait and the delay on the particles, 0.5 s each, are
    // over.
    scene.Step(kStep, 3);
    EXPECT_EQ(scene.ParticleNames(), (Lines{"cell_clouds"}));
    scene.Step(kStep);
    EXPECT_NE(raw->GetPieces()[0].part->GetPosition(false), at);
}

TEST_F(ExplosionLayer, WithoutItsPictureOrTaggedPartsNothingIsShownOrHeard)
{
    // Makes the second chain picture known to the library, so that the chain fails for its lack of
    // tagged parts and not for a missing picture.
    library.names.insert("gfx_chain2");
    library.partCount = 0;
    // A box effect of a locker flag has no picture; the lava picture is not in
    // the library; the second chain picture has no tagged part.
    scene.Add(std::make_unique<GfxExplodeBox>(Opal::Vector2(), BrickFlag::Locker1, false));
    scene.Add(std::make_unique<GfxExplodeGround>(Opal::Vector2(), 2, 8));
    scene.Add(std::make_unique<GfxExplodeChain>(Opal::Vector2(), BrickFlag::Chain2));
    scene.Step(kStep);
    EXPECT_TRUE(scene.IsIdle());
    // Together 0.61 s, longer than the 0.5 s by which ground effects delay their follow-ups.
    // Anything queued in spite of the failed start would have shown up by now.
    scene.Step(kStep, 60);
    EXPECT_TRUE(scene.ParticleNames().empty());
}

// The fake clock the brick breaks read, in milliseconds.
uint32_t g_now = 0;
// Handed to SetClock as a plain function pointer, so the time it returns has to live in a variable
// outside the test.
uint32_t FakeClock()
{
    return g_now;
}

// The clock and the pitch run are static and shared by all brick breaks. The test therefore resets
// the run before it starts, and at the end takes its clock out and resets the run again, so that
// nothing carries over into other tests.
TEST(GfxExplodeBrick, BreaksInARunClimbInPitchAndAPauseStartsAgain)
{
    GfxExplodeBrick::SetClock(&FakeClock);
    GfxExplodeBrick::ResetPitchRun();
    struct Case {
        uint32_t now;
        // Leaves out the sound but still counts the break: the quiet one at 13200 brings the pitch
        // to 2, and the next goes on to 2.5.
        bool quiet;
        float pitch;
    };
    // The rows are one continuous run, so their order matters. Breaks 300 ms apart add 0.5 each,
    // making the pitch (n - 1) * 0.5 for the nth break: the third, at 12600, gives 1 and the
    // ninth, at 14400, gives 4, the ceiling. The break at 12650 is too close to the one before to
    // count, so 12900 gives 1.5 and not 2.
    const Case cases[] = {
        {10000, false, 0.0f},                                              // the first break of the run
        {12000, false, 0.0f},                                              // after a pause
        {12300, false, 0.5f}, {12600, false, 1.0f}, {12650, false, 1.0f},  // 50 ms later: the same burst
        {12900, false, 1.5f}, {13200, true, 2.0f},                         // quiet, yet counted
        {13500, false, 2.5f}, {13800, false, 3.0f}, {14100, false, 3.5f},
        {14400, false, 4.0f}, {14700, false, 4.0f},  // the ninth and later stay at 4
        {14800, false, 4.0f},                        // within 100 ms
        {100, false, 0.0f},                          // the clock stepped back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        g_now = c.now;
        GfxExplodeBrick brick(Opal::Vector2(5.0f, 6.0f), BrickKind::ColourFirst, c.quiet);
        // The particles come with each break, quiet or not; the sound alone depends on the flag.
        Lines expected{"particles brick_explode"};
        std::ostringstream sound;
        sound << "sound BOARD_MATCH_SIMPLE";
        // Written the way Describe writes it, with no pitch shown for zero, so that the two
        // strings can match.
        if (c.pitch != 0.0f)
            sound << " ±" << c.pitch;
        if (!c.quiet)
            expected.push_back(sound.str());
        EXPECT_EQ(FollowUps(brick), expected);
        EXPECT_FLOAT_EQ(GfxExplodeBrick::GetPitch(), c.pitch);
    }
    GfxExplodeBrick::SetClock(nullptr);
    GfxExplodeBrick::ResetPitchRun();
}

TEST(GfxExplodeLocked, OnlyASoundAndParticlesAndTheStatueAfterItsDelay)
{
    GfxExplodeLocked locked({});
    EXPECT_EQ(FollowUps(locked), (Lines{"sound BOARD_UNLOCKED_AREA", "particles locker_unlocked"}));
    // The same delay goes in front of both the particles and the sound, so they start together.
    GfxExplodeStatue statue({}, 0.3f);
    EXPECT_EQ(FollowUps(statue),
              (Lines{"after 0.3 particles statue_explode", "after 0.3 sound BOARD_EXPLODE_STATUES"}));
}

TEST(GfxExplodeDelay, BreaksItsCellAfterItsDelayOrDuringAClear)
{
    // The same effect is ended in two ways: by its time running out and by deleting the layer's
    // effects after 0.1 s.
    for (bool clear : {false, true}) {
        SCOPED_TRACE(clear);
        EffectScene s;
        s.Add(std::make_unique<GfxExplodeDelay>(s.match, GridCell{2, 3}, 0.2f));
        s.Step(kStep, 10);
        EXPECT_TRUE(s.Breaks().empty());
        if (clear)
            s.Layer().DeleteAllGfx();
        else
            s.Step(kStep, 11);
        // One entry for the cell in both cases: an early clear neither loses the break nor makes
        // it twice.
        EXPECT_EQ(s.Breaks(), (Lines{"2,3 1"}));
    }
}

TEST(GfxExplodeSack, HoldsTheBrickWhileTheSackOpensThenLetsItWaitABit)
{
    testsupport::RecordingGraphics recorder;
    // Declared before the scene, whose layer keeps using these images, so that they are destroyed
    // after it.
    testsupport::BoardTestImages images(&recorder.device);
    EffectScene s;
    s.Layer().SetLibrary(&images);
    Opal::AnimInfo anim;
    // Played once, so the opening has a definite end that the effect can take its length from.
    anim.type = Opal::AnimInfo::Once;
    anim.totalDuration = 6;
    images.GetImage(std::string("BRICK_SACK_ANIM_FRONT"))->SetAnimInfo(anim);
    MatchBrick& brick = s.Brick(3, 3);
    brick.SetSack(2);
    auto sack = std::make_unique<GfxExplodeSack>(brick);
    GfxExplodeSack* raw = sack.get();
    // The brick loses its sack after the effect is built and before it starts. The opening still
    // plays, and the brick stays held.
    brick.SetSack(0);
    EXPECT_TRUE(brick.IsHeld());
    s.Add(std::move(sack));
    s.Step(kStep);
    // Six frames at ten a second, run 3 to 3.3 times as fast.
    EXPECT_FLOAT_EQ(raw->GetEnd(), 0.6f);
    EXPECT_EQ(s.ParticleNames(), (Lines{"sack_explode"}));
    EXPECT_EQ(s.factory.sounds, (Lines{"BOARD_BREAK_SACK"}));
    recorder.device.draws.clear();
    s.Layer().Draw(recorder.get());
    EXPECT_FALSE(s.painter.Of(brick).empty()) << "the brick inside is drawn growing back";
    // Sped up by 3 to 3.3, the 0.6 s take between 0.182 and 0.2 s. After 18 steps (0.18 s) the
    // brick must still be held even at the fastest, and four more (0.22 s) are enough even at the
    // slowest.
    s.Step(kStep, 17);
    EXPECT_TRUE(brick.IsHeld());
    s.Step(kStep, 4);
    EXPECT_TRUE(s.IsIdle());
    EXPECT_EQ(brick.GetState(), BrickState::Waiting);

    // Without its front picture the start fails and the brick is let go.
    EffectScene bare;
    // This scene's layer was not given the test images, so the front picture can't be found.
    MatchBrick& other = bare.Brick(1, 1);
    bare.Add(std::make_unique<GfxExplodeSack>(other));
    bare.Step(kStep);
    EXPECT_TRUE(bare.IsIdle());
    EXPECT_FALSE(other.IsHeld());
    // The same state as after a normal opening: a failed start must not leave the brick held on
    // the board.
    EXPECT_EQ(other.GetState(), BrickState::Waiting);
}

}  // namespace
