// Tracks, queues, crossfades and the event hand-out of the animation state,
// the entry pool and the allocation hooks.

#include "platform/skeletal/SkelAnimationState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/platform/skeletal/SkelTestSupport.h"

namespace {

using skeltest::DataPtr;
using Lines = std::vector<std::string>;

// "a" turns the bone to 100 degrees over its second; "b" holds it at 0 for
// one second; "e" fires an event half way; "z" lasts no time.
const char* const kTree =
    "{'bones':[{'name':'b'}],'events':[{'name':'tick','int':7,'float':1.5,'string':'x'}],'animations':["
    "{'name':'a','bones':[{'bone':'b','rotate':[{'time':0,'angle':0},{'time':1,'angle':100}]}]},"
    "{'name':'b','bones':[{'bone':'b','rotate':[{'time':0,'angle':0},{'time':1,'angle':0}]}]},"
    "{'name':'e','events':[{'time':0.5,'name':'tick'},{'time':1,'name':'tick','int':8,'string':'y'}]},"
    "{'name':'z'}]}";

// Each member is built from the ones before it, so the order of declaration matters. Destruction
// runs the other way: the listener goes before the state it listens to, and the data goes last.
class SkelAnimationStateTest : public ::testing::Test {
protected:
    SkelAnimationStateTest()
        : data(skeltest::ReadJson(kTree)),
          mixes(SkelAnimationStateData::create(data.get())),
          state(SkelAnimationState::create(mixes.get())),
          skeleton(SkelSkeleton::create(data.get())),
          events(*state)
    {}

    // One frame: update, then apply.
    void Frame(float dt)
    {
        // Time moves first so that apply poses the skeleton at the new time. A dt of 0 still
        // applies, which some tests use to pose or fire without moving on.
        state->update(dt);
        state->apply(*skeleton);
    }

    DataPtr data;
    skeltest::StateDataPtr mixes;
    skeltest::StatePtr state;
    skeltest::SkeletonPtr skeleton;
    skeltest::RecordingListener events;
};

TEST_F(SkelAnimationStateTest, AReplacedEntryIsInterruptedEndedAndDisposedAfterTheNewOneStarts)
{
    ASSERT_NE(nullptr, state->setAnimationByName(0, "a", false));
    EXPECT_EQ((Lines{"start 0 a"}), events.Take());  // heard at once
    Frame(0.25f);
    EXPECT_TRUE(events.Take().empty());
    state->setAnimationByName(0, "b", false);
    // No mix time is set for this pair, so a is finished completely before b is heard to start.
    EXPECT_EQ((Lines{"interrupt 0 a", "end 0 a", "dispose 0 a", "start 0 b"}), events.Take());
    // An unknown name and a track number equal to kMaxTracks both give null, and valid tracks end
    // one below it.
    EXPECT_EQ(nullptr, state->setAnimationByName(0, "missing", false));
    EXPECT_EQ(nullptr, state->setAnimationByName(SkelAnimationState::kMaxTracks, "a", false));
}

TEST_F(SkelAnimationStateTest, EventsReachTheListenerWithTheirValuesAndLoopsComplete)
{
    state->setAnimationByName(1, "e", true);
    Frame(0.0f);
    // The track reaches 0.6 and passes the key at 0.5. The next frame takes it to 1.2, past the
    // key at 1 and the end of the loop, but not yet to 0.5 of the second pass.
    Frame(0.6f);
    Frame(0.6f);
    // The key at 1 gives its own int and string but no float, so it reports the 1.5 of the event's
    // definition.
    EXPECT_EQ((Lines{"start 1 e", "event 1 e tick 7 1.5 x", "event 1 e tick 8 1.5 y", "complete 1 e"}), events.Take());
    SkelTrackEntry* entry = state->getCurrent(1);
    ASSERT_NE(nullptr, entry);
    EXPECT_FLOAT_EQ(1.0f, entry->trackEnd);
    Frame(1.0f);
    EXPECT_EQ((Lines{"event 1 e tick 7 1.5 x", "event 1 e tick 8 1.5 y", "complete 1 e"}), events.Take());
    // Track time keeps growing across loops: 0.6 + 0.6 + 1.0 is 2.2, and divided by the end of 1
    // it gives two full passes.
    EXPECT_EQ(2, static_cast<int>(entry->trackTime / entry->trackEnd));
}

TEST_F(SkelAnimationStateTest, AnEntryWithoutLoopCompletesOnceAndHoldsItsLastPose)
{
    state->setAnimationByName(0, "a", false);
    Frame(0.5f);
    EXPECT_NEAR(50.0f, skeleton->bones[0].rotation, 1e-3f);
    // This frame goes to 1.5 and crosses the end; the next goes to 2.5 and must not complete a
    // second time.
    Frame(1.0f);
    Frame(1.0f);
    EXPECT_EQ((Lines{"start 0 a", "complete 0 a"}), events.Take());
    EXPECT_NEAR(100.0f, skeleton->bones[0].rotation, 1e-3f);
    // An animation without length is already at its end, so even a frame of 0 completes it.
    state->setAnimationByName(0, "z", false);
    Frame(0.0f);
    EXPECT_EQ((Lines{"interrupt 0 a", "end 0 a", "dispose 0 a", "start 0 z", "complete 0 z"}), events.Take());
}

TEST_F(SkelAnimationStateTest, AQueuedEntryStartsAtTheEndOfThePreviousLoopLessTheMixAndItsDelay)
{
    // Mix times have a direction: this one serves a to b and says nothing about b to a.
    mixes->setMixByName("a", "b", 0.25f);
    state->setAnimationByName(0, "a", true);
    Frame(0.5f);
    // Counted back from the end of the current loop (1 s), less the mix.
    SkelTrackEntry* queued = state->addAnimationByName(0, "b", false, 0.0f);
    ASSERT_NE(nullptr, queued);
    // The delay counts in a's track time: its loop ends at 1, less the mix of 0.25, so b is due at
    // 0.75.
    EXPECT_FLOAT_EQ(0.75f, queued->delay);
    SkelTrackEntry* later = state->addAnimationByName(0, "a", false, -0.3f);
    EXPECT_FLOAT_EQ(1.0f - 0.3f, later->delay);  // behind b: the end of b's first pass, no mix b to a
    events.Take();
    // This takes a to 0.7, just short of 0.75, so nothing may be heard yet.
    Frame(0.2f);
    EXPECT_TRUE(events.Take().empty());
    Frame(0.1f);  // 0.8 s: b takes over and a fades out under it
    // There is no end for a yet, because it still adds to the pose as mixingFrom. End and dispose
    // come once the mix is over.
    EXPECT_EQ((Lines{"interrupt 0 a", "start 0 b"}), events.Take());
    EXPECT_EQ(queued, state->getCurrent(0));
    ASSERT_NE(nullptr, queued->mixingFrom);
    EXPECT_FLOAT_EQ(0.25f, queued->mixDuration);
    // 0.3 s is longer than the mix of 0.25 s, so this frame is enough to let a go.
    Frame(0.3f);
    EXPECT_EQ((Lines{"end 0 a", "dispose 0 a"}), events.Take());
    EXPECT_EQ(nullptr, queued->mixingFrom);
}

TEST_F(SkelAnimationStateTest, ACrossfadeBlendsFromTheOldPoseOverTheMixTime)
{
    // The default serves any pair without a time of its own, such as a to b here.
    mixes->defaultMix = 0.2f;
    state->setAnimationByName(0, "a", false);
    Frame(1.0f);  // a at 100 degrees
    EXPECT_NEAR(100.0f, skeleton->bones[0].rotation, 1e-3f);
    state->setAnimationByName(0, "b", false);
    Frame(0.1f);  // half way from a (still 100) toward b (0)
    // 0.1 of 0.2 s is a weight of a half, and half of 100 plus half of 0 is 50. Since a does not
    // loop, it stays at 100 while it fades.
    EXPECT_NEAR(50.0f, skeleton->bones[0].rotation, 1e-2f);
    EXPECT_FLOAT_EQ(0.2f, state->getCurrent(0)->mixDuration);
    Frame(0.1f);
    EXPECT_NEAR(0.0f, skeleton->bones[0].rotation, 1e-3f);

    // A pair's own mix time wins over the default; no mix replaces at once.
    mixes->setMix(data->findAnimation("b"), data->findAnimation("a"), 0.0f);
    state->setAnimationByName(0, "a", false);
    EXPECT_EQ(nullptr, state->getCurrent(0)->mixingFrom);
    EXPECT_FALSE(mixes->setMixByName("b", "nothing", 1.0f));
}

TEST_F(SkelAnimationStateTest, AListenerMaySetAnimationsWhileEventsAreHandedOut)
{
    // The test on the name keeps b's own completion from setting b again. Setting an animation in
    // here raises further events, and the list below shows them arriving after the complete being
    // handled.
    events.onEvent = [](SkelAnimationState* s, SkelEventKind kind, SkelTrackEntry* entry) {
        if (kind == kSkelEventComplete && entry->animation->getName() == "a")
            s->setAnimationByName(0, "b", false);
    };
    state->setAnimationByName(0, "a", false);
    Frame(1.5f);
    EXPECT_EQ((Lines{"start 0 a", "complete 0 a", "interrupt 0 a", "end 0 a", "dispose 0 a", "start 0 b"}),
              events.Take());
    EXPECT_EQ("b", std::string(state->getCurrent(0)->animation->getName().c_str()));
}

TEST_F(SkelAnimationStateTest, ClearingATrackLeavesItInterruptedAndEmpty)
{
    state->setAnimationByName(0, "a", true);
    state->addAnimationByName(0, "b", false, 0.0f);
    Frame(0.1f);
    events.Take();
    state->clearTrack(0);
    // The queued b never started, so it is only disposed, while the running a goes through
    // interrupt and end as well.
    EXPECT_EQ((Lines{"dispose 0 b", "interrupt 0 a", "end 0 a", "dispose 0 a"}), events.Take());
    EXPECT_EQ(nullptr, state->getCurrent(0));
}

// The count only ever grows, so two equal readings prove that nothing was allocated through the
// hook in between.
int g_allocations = 0;
void* CountingAllocate(std::size_t bytes)
{
    ++g_allocations;
    return std::malloc(bytes);
}

TEST(SkelAnimationStatePool, EntriesAreReusedAndNothingIsAllocatedPerFrameOnceWarm)
{
    // The hook goes in before the first object is made, and the inner scope destroys them all
    // before it is taken out again.
    SkelSetAllocator(CountingAllocate, nullptr);
    {
        DataPtr data = skeltest::ReadJson(kTree);
        skeltest::StateDataPtr mixes(SkelAnimationStateData::create(data.get()));
        skeltest::StatePtr state(SkelAnimationState::create(mixes.get()));
        skeltest::SkeletonPtr skeleton(SkelSkeleton::create(data.get()));
        EXPECT_GT(g_allocations, 0);  // everything above went through the hook
        mixes->defaultMix = 0.1f;
        auto frames = [&](int n) {
            for (int i = 0; i < n; ++i) {
                // Every 40 frames the track switches: a at 0, e at 40, a at 80. The mix of 0.1 s
                // takes about 7 frames of 0.016 s, so an old entry is released long before the
                // next switch.
                if (i % 40 == 0)
                    state->setAnimationByName(0, i % 80 == 0 ? "a" : "e", true);
                state->update(0.016f);
                state->apply(*skeleton);
                skeleton->updateWorldTransform();
            }
        };
        frames(200);
        // The first 200 frames include five switches and crossfades, which fill the pool and grow
        // the buffers. The 400 after them switch ten more times and must manage with what is
        // there.
        const int warm = g_allocations;
        frames(400);
        EXPECT_EQ(warm, g_allocations);
    }
    SkelSetAllocator(nullptr, nullptr);
    // The state is gone by now, yet its entries remain, because the pool is static and not part of
    // any one state. It is emptied by hand below.
    EXPECT_GT(SkelAnimationState::getPooledEntryCount(), 0u);
    SkelAnimationState::disposeStatics();
    EXPECT_EQ(0u, SkelAnimationState::getPooledEntryCount());
}

}  // namespace
