// The timed and utility effects on a layer with a fake clock: the delay as
// a timer and as a barrier, the delayed sample, the particle burst, the
// library object run by its mutators, the round flight and the pop-up.

#include "game/effects/GfxUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/Random.h"
#include "sources/opal/sound/GameSound.h"
#include "sources/opal/sound/SoundNoSound.h"
#include "tests/support/game/EffectScene.h"
#include "tests/support/game/BoardTestImages.h"
#include "tests/support/opal/RecordingGraphics.h"
#include "tests/support/opal/TestMutators.h"
#include "tests/support/opal/TestObjectLibrary.h"
#include "tests/support/opal/TestSoundHost.h"

namespace {

using testsupport::EffectScene;
using testsupport::RecordingGfx;
using Calls = std::vector<std::string>;

// Stands in for the sound manager and notes the ids it is asked to play, in order, without any
// audio device.
class RecordingSounds : public Opal::SoundManager_NoSound {
public:
    void PlaySample(int id) override { played.push_back(id); }
    std::vector<int> played;
};

TEST(GfxDelay, FiresItsFollowUpInTheUpdateItRunsOutWhichStartsAndUpdatesIt)
{
    // The list comes before the layer because recording effects also write to it when they are
    // deleted, and the layer deletes those it still has at the end of the test.
    std::vector<std::string> calls;
    GfxLayer layer;
    layer.AddGfx(std::make_unique<GfxDelay>(0.5f, std::make_unique<RecordingGfx>("f", 1.0f, &calls)));
    // An eighth of a second is exact in binary, so three updates give 0.375 s and the fourth hits
    // 0.5 s without rounding.
    for (int i = 0; i < 3; ++i)
        layer.OnUpdate(0.125f);
    EXPECT_TRUE(calls.empty());
    layer.OnUpdate(0.125f);
    EXPECT_EQ(calls, (Calls{"f start", "f update"}));
    // The delay has gone and its follow-up, which lasts a second, has taken its place.
    EXPECT_EQ(layer.GetEffectCount(), 1);
}

TEST(GfxDelay, WithNothingToFireItHoldsBackEverythingBehindIt)
{
    std::vector<std::string> calls;
    GfxLayer layer;
    // An empty function leaves the delay nothing to fire, and that turns it from a timer into a
    // barrier: the effects added after it are not even started until it ends.
    layer.AddGfx(std::make_unique<GfxDelay>(0.3f, GfxFunction()));
    layer.AddGfx(std::make_unique<RecordingGfx>("a", 1.0f, &calls));
    layer.AddGfx(std::make_unique<RecordingGfx>("b", 1.0f, &calls));
    layer.OnUpdate(0.1f);
    layer.OnUpdate(0.1f);
    EXPECT_TRUE(calls.empty());
    // 0.31 s in all, clearly past 0.3 s. The effects behind start in the order they were added,
    // each getting its first update before the next one starts.
    layer.OnUpdate(0.11f);
    EXPECT_EQ(calls, (Calls{"a start", "a update", "b start", "b update"}));
    EXPECT_EQ(layer.GetEffectCount(), 2);
}

TEST(GfxDelay, DeletedBeforeItRunsOutItNeitherCallsNorStartsAnything)
{
    std::vector<std::string> calls;
    GfxLayer layer;
    int called = 0;
    layer.AddGfx(std::make_unique<GfxDelay>(0.5f, [&] { ++called; }));
    layer.AddGfx(std::make_unique<GfxDelay>(0.5f, std::make_unique<RecordingGfx>("f", 1.0f, &calls)));
    layer.OnUpdate(0.1f);
    // Clearing after 0.1 s of 0.5 s destroys the delay along with the follow-up it owns. The
    // follow-up reports its deletion but no start.
    layer.Clear(true);
    EXPECT_EQ(called, 0);
    EXPECT_EQ(calls, (Calls{"f delete"}));
}

TEST(GfxDelay, ATimeFromDataIsCappedAndNoNumberFiresAtOnce)
{
    struct Case {
        const char* name;
        float delay;
        int updatesToFire;
    };
    // The huge delay is cut to 30 s, which is 240 updates of 0.125 s. A negative time and NaN both
    // count as already over and fire in the first update.
    const Case cases[] = {{"negative", -3.0f, 1}, {"not a number", std::nanf(""), 1}, {"huge", 1e30f, 240}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GfxLayer layer;
        int called = 0;
        layer.AddGfx(std::make_unique<GfxDelay>(c.delay, [&] { ++called; }));
        int updates = 0;
        // The bound ends the loop if the delay never fires, so a broken cap fails the test instead
        // of hanging it.
        while (called == 0 && updates < 1000) {
            layer.OnUpdate(0.125f);
            ++updates;
        }
        EXPECT_EQ(updates, c.updatesToFire);
        EXPECT_EQ(called, 1);
    }
}

class GfxPlaySampleTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Sound state outlives a single test, so it is reset before and after each one; otherwise
        // the times of earlier plays could make a sample here count as a repeat.
        Opal::ResetGameSoundState();
        host.soundManager = &sounds;
        host.samples = {{"BONUS_ROW", 4}};
        Opal::SetSoundHost(&host);
    }
    void TearDown() override
    {
        // The host is a member of this fixture and must be unregistered before the fixture is
        // destroyed, or the sound code would keep a dangling pointer.
        Opal::SetSoundHost(nullptr);
        Opal::ResetGameSoundState();
    }
    testsupport::TestSoundHost host;
    RecordingSounds sounds;
    GfxLayer layer;
};

TEST_F(GfxPlaySampleTest, PlaysAfterItsDelayOrAtOnceAndIsGoneThen)
{
    layer.AddGfx(std::make_unique<GfxPlaySample>("BONUS_ROW", 0.0f, 0.0f, 0.0f));
    layer.OnUpdate(0.01f);
    EXPECT_EQ(sounds.played, (std::vector<int>{4}));
    EXPECT_TRUE(layer.IsEmpty());

    // The fake clock counts milliseconds. Moving it on by a second keeps the next play from being
    // dropped as a repeat.
    host.now += 1000;
    layer.AddGfx(std::make_unique<GfxPlaySample>("BONUS_ROW", 0.0f, 0.2f, 0.0f));
    // The delay runs on the layer's updates: 0.19 s after the next line, still short of 0.2 s,
    // then 0.21 s.
    layer.OnUpdate(0.1f);
    layer.OnUpdate(0.09f);
    EXPECT_EQ(sounds.played.size(), 1u);
    layer.OnUpdate(0.02f);
    EXPECT_EQ(sounds.played.size(), 2u);
    EXPECT_TRUE(layer.IsEmpty());
}

TEST_F(GfxPlaySampleTest, ANegativeIntervalKeepsRepeatsATenthApartAndAMissingNamePlaysNothing)
{
    // The three attempts fall at 0, 40 and 80 ms on the host's clock, and the first alone is
    // heard. The negative interval is not taken as no limit.
    for (int i = 0; i < 3; ++i) {
        layer.AddGfx(std::make_unique<GfxPlaySample>("BONUS_ROW", 0.0f, 0.0f, -1.0f));
        layer.OnUpdate(0.01f);
        host.now += 40;
    }
    EXPECT_EQ(sounds.played.size(), 1u) << "80 ms after the first: still dropped";
    // The loop left the clock at 120 ms, so the next attempt comes 160 ms after the first and is
    // played.
    host.now += 40;
    layer.AddGfx(std::make_unique<GfxPlaySample>("BONUS_ROW", 0.0f, 0.0f, -1.0f));
    layer.OnUpdate(0.01f);
    EXPECT_EQ(sounds.played.size(), 2u);

    // A name without a sample gives id -1, and the effect then leaves in its first update without
    // sitting out its half second.
    auto missing = std::make_unique<GfxPlaySample>("NO_SUCH_SOUND", 0.0f, 0.5f, 0.0f);
    EXPECT_EQ(missing->GetSampleId(), -1);
    layer.AddGfx(std::move(missing));
    layer.OnUpdate(0.01f);
    EXPECT_TRUE(layer.IsEmpty());
}

TEST(GfxPyroSystem, StartsItsParticlesAndIsGoneInTheSameFrame)
{
    EffectScene s;
    s.Add(std::make_unique<GfxPyroSystem>("cell_clouds", 12.0f, 34.0f));
    s.Step(0.01f);
    EXPECT_EQ(s.Particles().Names(), (std::vector<std::string>{"cell_clouds 12 34"}));
    EXPECT_TRUE(s.IsIdle());
}

TEST(GfxObject, LivesAsLongAsItsMutatorsAndCallsOnFinishedExactlyOnce)
{
    struct Case {
        const char* name;
        bool mutators;
        bool clear;
    };
    // Three ways to finish: at once for lack of mutators, when the mutators are gone, and through
    // Clear. Each has to call onFinished, and none may call it twice.
    const Case cases[] = {{"no mutators", false, false}, {"runs to its end", true, false}, {"cleared", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TestMutatorFactory framework;
        GfxLayer layer;
        auto object = std::make_unique<OpalAnimation::DisplayObject>();
        if (c.mutators)
            object->AddMutator(framework.CreateMutator("Fade"), false);
        auto effect = std::make_unique<GfxObject>(nullptr, std::move(object), "");
        // The layer takes the effect over below, so this pointer is valid only while the effect is
        // there. It is used just in the case where the mutators still keep it alive.
        GfxObject* raw = effect.get();
        int finished = 0;
        effect->onFinished = [&] { ++finished; };
        layer.AddGfx(std::move(effect));
        layer.OnUpdate(0.1f);
        EXPECT_EQ(finished, c.mutators ? 0 : 1);
        if (c.clear)
            layer.Clear(true);
        else if (c.mutators)
            raw->GetObject()->ClearMutators(false);
        // Further updates after the end, to catch a second call.
        for (int i = 0; i < 3; ++i)
            layer.OnUpdate(0.1f);
        EXPECT_EQ(finished, 1);
        EXPECT_TRUE(layer.IsEmpty());
    }
}

TEST(GfxObject, AMissingObjectOrListAppliesNothing)
{
    testsupport::TestObjectLibrary library;
    // Neither name exists in the library, so there is no object and the list is refused. The
    // second effect does have an object, and there it is the missing list that makes
    // ApplyMutatorList return false.
    GfxObject missing(&library, KString("no_such_object"), KString("no_such_list"));
    EXPECT_EQ(missing.GetObject(), nullptr);
    EXPECT_FALSE(missing.ApplyMutatorList("no_such_list"));
    GfxObject bare(&library, std::make_unique<OpalAnimation::DisplayObject>(), KString());
    EXPECT_FALSE(bare.ApplyMutatorList("no_such_list"));
}

TEST(GfxRoundFly, CarriesItsParticlesRoundTheEllipseFromItsBottom)
{
    EffectScene s;
    // The ellipse fills the rectangle: centre (50, 25), lowest point (50, 50), right end (100,
    // 25).
    s.Add(std::make_unique<GfxRoundFly>("coin_trail", Opal::RectF(0.0f, 0.0f, 100.0f, 50.0f), 1.0f));
    // Started at the centre, it is moved to the ellipse's bottom at once.
    s.Step(0.0f);
    ASSERT_EQ(s.Particles().Names(), (std::vector<std::string>{"coin_trail 50 50"}));
    // A quarter of the single turn leads from the bottom to the right end, so the flight runs
    // anticlockwise on the screen.
    s.Step(0.25f);
    const auto& p = *s.Particles().instances[0];
    EXPECT_NEAR(p.x, 100.0f, 1.0f);
    EXPECT_NEAR(p.y, 25.0f, 1.0f);
    s.Step(0.8f);
    EXPECT_TRUE(s.IsIdle());
    EXPECT_TRUE(p.stopped);
    // Stopped without a reset, unlike an instance that is cut off together with its particles.
    EXPECT_FALSE(p.stoppedWithReset);
}

TEST(GfxRoundFly, LessThanATurnFliesNothing)
{
    // Half a turn is not rounded up, and NaN is treated like too few turns. In each case no
    // particles are started at all.
    for (float turns : {0.5f, 0.0f, -2.0f, std::nanf("")}) {
        SCOPED_TRACE(turns);
        EffectScene s;
        s.Add(std::make_unique<GfxRoundFly>("coin_trail", Opal::RectF(0.0f, 0.0f, 100.0f, 50.0f), turns));
        s.Step(0.01f);
        EXPECT_TRUE(s.Particles().instances.empty());
        EXPECT_TRUE(s.IsIdle());
    }
}

TEST(GfxRoundFly, ParticlesTheLayerDroppedAreLeftAlone)
{
    EffectScene s;
    s.Add(std::make_unique<GfxRoundFly>("coin_trail", Opal::RectF(0.0f, 0.0f, 100.0f, 50.0f), 2.0f));
    s.Step(0.1f);
    // The particle set forgets the instance (a reset): the flight goes on
    // without touching it, and its end stops nothing.
    s.Particles().StopAll(true);
    s.Step(0.1f);
    s.Step(1.0f);
    EXPECT_TRUE(s.IsIdle());
}

TEST(GfxExposeItem, WithoutAPictureItIsGoneAtItsStartAndOtherwisePopsUpForASecondAndAHalf)
{
    testsupport::RecordingGraphics recorder;
    GfxLayer layer;
    layer.AddGfx(std::make_unique<GfxExposeItem>(GfxImage(), 10.0f, 10.0f));
    layer.OnUpdate(0.01f);
    EXPECT_TRUE(layer.IsEmpty());

    testsupport::BoardTestImages images(&recorder.device);
    Opal::Image* picture = images.GetImage(std::string("BRICK_1"));
    layer.AddGfx(std::make_unique<GfxExposeItem>(GfxImage(picture, false), 100.0f, 100.0f));
    // The effect lasts 1.5 s, so 0.3 s is a fifth of it. The expected width is 44 x 1.2 x 1.5 =
    // 79.2 px.
    layer.OnUpdate(0.3f);  // progress 0.2: 1.2 x 1.5 times its size, fully opaque
    recorder.device.draws.clear();
    // White as the current colour, so that the recorded alpha is the effect's own.
    recorder.get()->SetColor(Opal::Color(1.0f, 1.0f, 1.0f, 1.0f));
    layer.Draw(recorder.get());
    // Quads are collected in a batch, and ending it sends them to the recording device; before
    // that there may be no draw to inspect.
    recorder.get()->EndBatch();
    ASSERT_EQ(recorder.device.draws.size(), 1u);
    EXPECT_NEAR(recorder.Bounds(0).width, 44.0f * 1.8f, 1.0f);
    EXPECT_NEAR(recorder.DrawColors()[0].a, 1.0f, 0.01f);
    // 0.3 + 1.19 = 1.49 s is just inside the life of 1.5 s, and the next step goes to 1.51 s.
    layer.OnUpdate(1.19f);
    EXPECT_FALSE(layer.IsEmpty());
    layer.OnUpdate(0.02f);
    EXPECT_TRUE(layer.IsEmpty());
}

}  // namespace
