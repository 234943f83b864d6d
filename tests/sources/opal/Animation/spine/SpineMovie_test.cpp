// The skeletal movie: reading its element and files, scenes, sequences,
// mixes, events and their listener, clones and the runtime's shared state.

#include "sources/opal/Animation/spine/SpineMovie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/skeletal/SkelData.h"
#include "platform/skeletal/SkelSkeleton.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "tests/sources/opal/Animation/spine/SpineTestWorld.h"
#include "tools/skelpack/SkelPack.h"

namespace {

using OpalAnimation::SpineMovie;

// Drives whole movies from their XML element to the runtime's track entries. Most tests read a
// movie, start a scene or sequence with GotoAndPlay, move time on with OnUpdate and then look at
// the animation state, the skeleton or the log. Names, loops, delays and mixes are checked on the
// queued entries themselves, callbacks through a recording listener. The runtime keeps a live
// count and an entry pool shared by all movies, so the tests of those need every earlier movie to
// be gone.
class SpineMovieTest : public spine_test::SpineWorld {};

// Bone world transforms of a movie's skeleton.
std::vector<float> Pose(SpineMovie& movie)
{
    // Six numbers per bone: the four matrix terms, then the world position. They are only as fresh
    // as the last updateWorldTransform, so a caller that has just moved time on must run that
    // first.
    std::vector<float> pose;
    for (const SkelBone& b : movie.GetSkeleton()->bones)
        pose.insert(pose.end(), {b.a, b.b, b.c, b.d, b.worldX, b.worldY});
    return pose;
}

// Lines such as "start 0", "event 0 step 1 0.5 left", "complete 0 2".
class Recorder : public OpalAnimation::SpineMovieListener {
public:
    // The values are read without a null check, so the movie has to pass a block of values even
    // for an event that carries no data. Only the string inside may be null.
    void OnAnimationEvent(SpineMovie*, int track, const char* name, const OpalAnimation::SpineEventValues* v) override
    {
        char text[128];
        // The %g format drops trailing zeros, so 0.5 is recorded as "0.5" and 0 as "0", as the
        // expected lines spell them. Text beyond 127 characters would be cut.
        std::snprintf(text, sizeof text, "event %d %s %d %g %s", track, name, v->intValue, v->floatValue,
                      v->stringValue != nullptr ? v->stringValue : "(null)");
        lines.push_back(text);
    }
    void OnAnimationStart(SpineMovie*, int track) override { lines.push_back("start " + std::to_string(track)); }
    void OnAnimationEnd(SpineMovie*, int track) override { lines.push_back("end " + std::to_string(track)); }
    void OnAnimationComplete(SpineMovie*, int track, int loops) override
    {
        lines.push_back("complete " + std::to_string(track) + " " + std::to_string(loops));
    }
    // All callbacks write to this one list, so comparing it checks the order between different
    // kinds of callback too.
    std::vector<std::string> lines;
};

TEST_F(SpineMovieTest, TheHeroReadsWithItsSkinsScenesAndPictures)
{
    std::unique_ptr<SpineMovie> movie = ReadHero();
    ASSERT_TRUE(movie);
    EXPECT_TRUE(movie->IsA("SpineMovie"));
    ASSERT_NE(nullptr, movie->GetSkeleton());
    EXPECT_EQ((std::vector<KString>{"default", "red"}), movie->GetSkinNames());
    EXPECT_EQ("idle", movie->GetAnimationName(0));
    EXPECT_EQ("TransitionOut", movie->GetAnimationName(3));
    // The hero has four scenes, 0 to 3. An index past either end gives an empty name instead of
    // failing.
    EXPECT_EQ("", movie->GetAnimationName(4));
    EXPECT_EQ("", movie->GetAnimationName(-1));
    EXPECT_EQ("red", movie->GetSkinName(1));
    EXPECT_EQ("", movie->GetSkinName(2));
    EXPECT_EQ(1u, movie->GetRetainedImageCount());  // the atlas page
    EXPECT_GT(movie->GetBounds().width * movie->GetBounds().height, 0.0f);
    EXPECT_FALSE(movie->IsGeometryDirty());
    EXPECT_NE(nullptr, movie->FindBone("arm"));
    EXPECT_EQ(nullptr, movie->FindBone("ARM"));  // bones match exactly
    EXPECT_EQ(nullptr, movie->FindBone("nothing"));
    // Skin names ignore case, unlike the bone names above.
    EXPECT_TRUE(movie->SetSkin("RED"));
    EXPECT_FALSE(movie->SetSkin("blue"));
    EXPECT_EQ("skeletal/hero.atlas", movie->GetAtlasPath());
}

TEST_F(SpineMovieTest, AMovieWithoutSkeletonDrawsNothingAndPlaysNothing)
{
    std::unique_ptr<SpineMovie> movie = ReadMovie("<SpineMovie name='empty'/>");
    ASSERT_TRUE(movie);
    Render(*movie);
    EXPECT_TRUE(device.draws.empty());
    EXPECT_FLOAT_EQ(0.0f, movie->GetBounds().width);
    EXPECT_FALSE(movie->HitTest(0, 0));
    EXPECT_FALSE(movie->GotoAndPlay("idle", 0.0f, 0));
    EXPECT_EQ("", movie->GetAnimationName(0));
    EXPECT_FALSE(movie->SetSkin("default"));
    // The last three calls have nothing to check; they only have to return when there is no
    // skeleton, animation state or mix table to work on.
    movie->ResetPose();
    movie->SetMix("a", "b", 1.0f);
    movie->SetDefaultMix(1.0f);
}

TEST_F(SpineMovieTest, AMissingAtlasLeavesTheChildElementsUnread)
{
    // The skeleton path is a good one, so the atlas alone stops the read. The children include a
    // scene, a sequence and a slot object, and each of these would leave a trace that the checks
    // below look for.
    std::unique_ptr<SpineMovie> movie = ReadMovie(
        "<SpineMovie name='m' atlas='skeletal/none.atlas' anim='skeletal/hero.json'>"
        "<Scene name='walk' loop='true'/><Chain name='c'><x name='walk'/></Chain>"
        "<SetSkin name='red'/><SlotDO slot='head'/><Blend from='idle' to='walk' duration='1'/>"
        "</SpineMovie>");
    ASSERT_TRUE(movie);
    EXPECT_TRUE(log.contains("ERROR: SpineMovie 'm': Atlas file not found 'skeletal/none.atlas'."));
    EXPECT_EQ(nullptr, movie->GetSkeleton());
    EXPECT_TRUE(movie->GetLoopingScenes().empty());
    EXPECT_FALSE(movie->GotoAndPlay("c", 0.0f, 0));
    EXPECT_EQ(0u, movie->GetChildCount());
}

TEST_F(SpineMovieTest, AMissingSkeletonStillReadsTheChildElements)
{
    // The opposite of the case above: here the atlas is found and the skeleton is not, and the
    // scene's loop flag is still kept although there is no animation to match it with.
    std::unique_ptr<SpineMovie> movie = ReadMovie(
        "<SpineMovie name='m' atlas='skeletal/hero.atlas' anim='skeletal/ghost'>"
        "<Scene name='walk' loop='true'/></SpineMovie>");
    ASSERT_TRUE(movie);
    EXPECT_TRUE(log.contains("ERROR: SpineMovie 'm': ERROR skeleton not found: 'skeletal/ghost'."));
    EXPECT_EQ(1u, movie->GetLoopingScenes().count("walk"));
}

TEST_F(SpineMovieTest, WithoutExtensionTheBinaryFileWinsAndAnExtensionInCapitalsIsStillJson)
{
    // The binary file holds one animation more, so the two can be told apart.
    std::string json = spine_test::ReadFileText(root / "skeletal/hero.json");
    const std::size_t at = json.find("\"animations\": [");
    ASSERT_NE(std::string::npos, at);
    // The search text is 15 characters long, so this is the place just after the opening bracket.
    // The new animation becomes number 0 and pushes "idle" to 1, which is what the name checks
    // below rely on.
    json.insert(at + 15, "{\"name\": \"binary_only\"},");
    std::vector<uint8_t> packed;
    std::string error;
    ASSERT_TRUE(SkelPack::PackSkeleton(json, packed, error)) << error;
    Write("skeletal/hero.skel", std::string(packed.begin(), packed.end()));
    // The same text under a name of its own, with no binary file beside it, so only the capital
    // extension is being tried.
    Write("skeletal/HERO2.JSON", spine_test::ReadFileText(root / "skeletal/hero.json"));

    // Both hero.skel and hero.json exist by now, so the missing extension leaves a real choice.
    std::unique_ptr<SpineMovie> binary = ReadMovie("<SpineMovie atlas='skeletal/hero.atlas' anim='skeletal/hero'/>");
    std::unique_ptr<SpineMovie> capitals =
        ReadMovie("<SpineMovie atlas='skeletal/hero.atlas' anim='skeletal/HERO2.JSON'/>");
    std::unique_ptr<SpineMovie> text = ReadHero();
    ASSERT_TRUE(binary && binary->GetSkeleton());
    ASSERT_TRUE(capitals && capitals->GetSkeleton());
    EXPECT_EQ("binary_only", binary->GetAnimationName(0));
    EXPECT_EQ("idle", capitals->GetAnimationName(0));

    // The same pose from either file, mid-walk.
    for (SpineMovie* m : {binary.get(), text.get()}) {
        ASSERT_TRUE(m->GotoAndPlay("walk", 0.0f, 0));
        m->OnUpdate(0.3f);
        // Pose reads world transforms, so they are brought up to date here for both movies before
        // the comparison.
        m->GetSkeleton()->updateWorldTransform();
    }
    const std::vector<float> a = Pose(*binary);
    const std::vector<float> b = Pose(*text);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], 1e-4f) << i;
}

TEST_F(SpineMovieTest, APathAttachmentFailsTheWholeReadWithTheLoaderAndReaderLines)
{
    // The slot shows nothing by default; merely having the path attachment in the skin is enough
    // to fail the read.
    Write("skeletal/path.json",
          "{'bones':[{'name':'root'}],'slots':[{'name':'s','bone':'root'}],"
          "'skins':[{'name':'default','attachments':[{'slot':'s','name':'p','type':'path'}]}]}");
    std::unique_ptr<SpineMovie> movie =
        ReadMovie("<SpineMovie name='m' anim='skeletal/path.json'><Scene name='p' loop='true'/></SpineMovie>");
    ASSERT_TRUE(movie);
    EXPECT_EQ(nullptr, movie->GetSkeleton());
    const std::size_t unknown = log.find("OpalAttachmentLoader(Spine): Unknown attachment type: 4");
    const std::size_t reader = log.find("ERROR: SpineMovie::ParseDOM: skeletal/path.json : Unknown attachment type: 4");
    const std::size_t noData = log.find("ERROR: SpineMovie 'm': ERROR reading skeleton: 'skeletal/path.json'.");
    // These checks must come before the order checks. A missing line gives npos, the largest
    // value, and would pass as the right-hand side of a "less than".
    ASSERT_NE(std::string::npos, unknown);
    ASSERT_NE(std::string::npos, reader);
    ASSERT_NE(std::string::npos, noData);
    EXPECT_LT(unknown, reader);
    EXPECT_LT(reader, noData);
    // A skeleton file that is found but cannot be read stops the children, whereas a file that is
    // not found does not.
    EXPECT_TRUE(movie->GetLoopingScenes().empty());  // the children are not read
}

TEST_F(SpineMovieTest, ASceneNameInCapitalsPlaysButOnlyTheExactNameLoops)
{
    // The loop list is compared with the animation's own name, not with the name asked for. "IDLE"
    // is in the list and is asked for, yet the animation is called "idle" and plays once; asking
    // for "Walk" finds "walk", which is listed, and loops.
    std::unique_ptr<SpineMovie> movie = ReadHero("loop='IDLE, walk'");
    ASSERT_TRUE(movie->GotoAndPlay("IDLE", 0.0f, 0));
    EXPECT_TRUE(movie->IsPlaying());
    SkelTrackEntry* entry = movie->GetAnimationState()->getCurrent(0);
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ("idle", std::string(entry->animation->getName().c_str()));
    EXPECT_FALSE(entry->loop);
    ASSERT_TRUE(movie->GotoAndPlay("Walk", 0.0f, 0));
    EXPECT_TRUE(movie->GetAnimationState()->getCurrent(0)->loop);
}

TEST_F(SpineMovieTest, ADelayQueuesTheSceneThatMuchBeforeTheEndOfTheLoop)
{
    std::unique_ptr<SpineMovie> movie = ReadHero();
    ASSERT_TRUE(movie->GotoAndPlay("idle", 0.0f, 0));
    movie->OnUpdate(0.25f);
    // A delay above zero queues the scene behind the current one instead of replacing it.
    ASSERT_TRUE(movie->GotoAndPlay("walk", 0.3f, 0));
    SkelTrackEntry* current = movie->GetAnimationState()->getCurrent(0);
    ASSERT_NE(nullptr, current->next);
    // The queued delay counts from the start of idle: 1.0 - 0.3 = 0.7. The 0.25 s already played
    // do not change it.
    EXPECT_NEAR(1.0f - 0.3f, current->next->delay, 1e-5f);  // idle lasts 1 s
    // With no delay the scene takes the track at once, without waiting for the entry queued above.
    ASSERT_TRUE(movie->GotoAndPlay("walk", 0.0f, 0));
    EXPECT_EQ("walk", std::string(movie->GetAnimationState()->getCurrent(0)->animation->getName().c_str()));
}

TEST_F(SpineMovieTest, ASequenceSkipsAnUnknownFirstSceneAndQueuesTheRest)
{
    std::unique_ptr<SpineMovie> movie = ReadHero("",
                                                 "<Chain name='Stroll'><e name='nope'/><e name='walk' delay='0.2'/>"
                                                 "<e name='IDLE' loop='true'/></Chain>");
    // Sequence names ignore case as well: "stroll" finds "Stroll". The log line below spells it as
    // it was declared.
    ASSERT_TRUE(movie->GotoAndPlay("stroll", 0.0f, 0));
    // Exactly one line: the unknown step is reported and passed over, and the call still succeeds
    // with the next step.
    EXPECT_EQ(1, log.count("ERROR: SpineMovie::GotoAndPlay could not find nope in Sequence: Stroll"));
    SkelTrackEntry* walk = movie->GetAnimationState()->getCurrent(0);
    ASSERT_NE(nullptr, walk);
    EXPECT_EQ("walk", std::string(walk->animation->getName().c_str()));
    // A negative track time is the wait still to run: walk begins once 0.2 s have passed.
    EXPECT_FLOAT_EQ(-0.2f, walk->trackTime);  // started on an empty track after its delay
    ASSERT_NE(nullptr, walk->next);
    // The loop flag comes from the sequence's own element, since this hero was read without a loop
    // list.
    EXPECT_TRUE(walk->next->loop);
    EXPECT_FLOAT_EQ(0.8f, walk->next->delay);  // the end of walk's pass, no mix
}

TEST_F(SpineMovieTest, AnUnknownNameStopsTheMovieWhereItStands)
{
    std::unique_ptr<SpineMovie> movie = ReadHero();
    ASSERT_TRUE(movie->GotoAndPlay("walk", 0.0f, 0));
    movie->OnUpdate(0.2f);
    EXPECT_FALSE(movie->GotoAndPlay("dance", 0.0f, 0));
    EXPECT_TRUE(log.contains("ERROR: SpineMovie::GotoAndPlay could not find Scene/Sequence: dance"));
    EXPECT_FALSE(movie->IsPlaying());
    // Walk moves the local y of this bone, so an unchanged value after another 0.2 s shows that
    // the movie really stopped, and did so without going back to its set-up pose.
    const float before = movie->GetSkeleton()->bones[1].y;
    movie->OnUpdate(0.2f);
    EXPECT_FLOAT_EQ(before, movie->GetSkeleton()->bones[1].y);
}

TEST_F(SpineMovieTest, EventsReachTheListenerWithTheirValuesAndCompletesCountLoops)
{
    std::unique_ptr<SpineMovie> movie = ReadHero("loop='walk idle'");
    Recorder recorder;
    movie->SetListener(&recorder);
    ASSERT_TRUE(movie->GotoAndPlay("walk", 0.0f, 0));
    movie->OnUpdate(0.0f);
    movie->OnUpdate(0.5f);
    // The updates add up to 0.9 s and walk lasts 0.8 s, so this step runs 0.1 s into the second
    // pass. The first footstep is therefore recorded twice, the second time just ahead of the
    // complete for loop 1.
    movie->OnUpdate(0.4f);
    EXPECT_EQ((std::vector<std::string>{"start 0", "event 0 step 1 0.5 left", "event 0 step 2 0.75 right",
                                        "event 0 step 1 0.5 left", "complete 0 1"}),
              recorder.lines);
    EXPECT_EQ(OpalAnimation::kSpineTrackCompleted, movie->GetTrackState());
    recorder.lines.clear();
    ASSERT_TRUE(movie->GotoAndPlay("idle", 0.0f, 1));
    // Idle lasts 1 s, so 2.5 + 0.5 = 3 s bring it to its third complete, "complete 1 3". Walk
    // still loops on track 0 and adds lines of its own, hence the search in place of a comparison
    // of the whole list.
    movie->OnUpdate(2.5f);
    movie->OnUpdate(0.5f);
    EXPECT_NE(recorder.lines.end(), std::find(recorder.lines.begin(), recorder.lines.end(), "complete 1 3"));
    // An event without data reaches the listener as "unknown".
    recorder.lines.clear();
    SkelAnimationState* state = movie->GetAnimationState();
    // The callback is called directly to hand it a null event. It needs a live entry to name the
    // track, and walk on track 0 is still there.
    SpineMovie::OnAnimationStateEvent(state, kSkelEventEvent, state->getCurrent(0), nullptr);
    EXPECT_EQ((std::vector<std::string>{"event 0 unknown 0 0 (null)"}), recorder.lines);
}

TEST_F(SpineMovieTest, AnInterruptOnTrackZeroHaltsTheMovieUntilAStart)
{
    std::unique_ptr<SpineMovie> movie = ReadHero();
    ASSERT_TRUE(movie->GotoAndPlay("walk", 0.0f, 0));
    movie->OnUpdate(0.1f);
    // The track is cleared behind the movie's back, on the runtime's state, so the movie can learn
    // of it only through its state callback.
    movie->GetAnimationState()->clearTrack(0);
    EXPECT_EQ(OpalAnimation::kSpineTrackInterrupted, movie->GetTrackState());
    // The skeleton's clock grows with each update that is carried out, so an equal value after the
    // next one means the update was skipped.
    const float time = movie->GetSkeleton()->time;
    movie->OnUpdate(0.1f);
    EXPECT_FLOAT_EQ(time, movie->GetSkeleton()->time);
    ASSERT_TRUE(movie->GotoAndPlay("idle", 0.0f, 0));
    EXPECT_EQ(OpalAnimation::kSpineTrackStarted, movie->GetTrackState());
    movie->OnUpdate(0.1f);
    EXPECT_GT(movie->GetSkeleton()->time, time);
}

TEST_F(SpineMovieTest, MixTimesComeFromBlendElementsAndTheDefault)
{
    // The pair with an unknown scene must be ignored without harm to the pairs around it. A mix
    // time also has a direction: idle to walk gets 0.4, while walk to idle has no entry yet and
    // takes the default of 0.2.
    std::unique_ptr<SpineMovie> movie =
        ReadHero("",
                 "<Blend from='IDLE' to='walk' duration='0.4'/><Blend from='idle' to='nothing' duration='1'/>"
                 "<DefaultBlend duration='0.2'/>");
    const SkelAnimationStateData* mixes = movie->GetMixData();
    const SkelSkeletonData* data = movie->GetSkeletonData();
    EXPECT_FLOAT_EQ(0.4f, mixes->getMix(data->findAnimation("idle"), data->findAnimation("walk")));
    EXPECT_FLOAT_EQ(0.2f, mixes->getMix(data->findAnimation("walk"), data->findAnimation("idle")));
    movie->SetMix("walk", "Idle", 0.7f);
    // Changing the default leaves explicit pairs alone: walk to idle keeps its 0.7, and only pairs
    // without an entry drop to 0.
    movie->SetDefaultMix(0.0f);
    EXPECT_FLOAT_EQ(0.7f, mixes->getMix(data->findAnimation("walk"), data->findAnimation("idle")));
    EXPECT_FLOAT_EQ(0.0f, mixes->getMix(data->findAnimation("idle"), data->findAnimation("TransitionIn")));
    // A change of scene now crossfades.
    ASSERT_TRUE(movie->GotoAndPlay("idle", 0.0f, 0));
    // Idle plays for a moment first, so that there is a pose to fade from when walk takes over.
    movie->OnUpdate(0.1f);
    ASSERT_TRUE(movie->GotoAndPlay("walk", 0.0f, 0));
    EXPECT_FLOAT_EQ(0.4f, movie->GetAnimationState()->getCurrent(0)->mixDuration);
}

TEST_F(SpineMovieTest, AutoplayStartsTheIdleSceneAtInit)
{
    // No scene is started by hand here. The idle scene is set to "walk" so that the hero's own
    // "idle", its first scene, could not pass by chance.
    std::unique_ptr<SpineMovie> movie = ReadHero("autoplay='true' idleanim='walk'");
    EXPECT_TRUE(movie->IsPlaying());
    ASSERT_NE(nullptr, movie->GetAnimationState()->getCurrent(0));
    EXPECT_EQ("walk", std::string(movie->GetAnimationState()->getCurrent(0)->animation->getName().c_str()));
}

TEST_F(SpineMovieTest, AClonePlaysOnItsOwnAndKeepsTheSharedPicturesAlive)
{
    std::unique_ptr<SpineMovie> source = ReadHero("loop='walk'");
    std::unique_ptr<OpalAnimation::DisplayObject> copy = source->Clone(true);
    auto* clone = dynamic_cast<SpineMovie*>(copy.get());
    ASSERT_NE(nullptr, clone);
    // The skeleton data is one object shared by both movies, while each has a skeleton of its own
    // that holds its pose.
    EXPECT_EQ(source->GetSkeletonData(), clone->GetSkeletonData());
    ASSERT_NE(nullptr, clone->GetSkeleton());
    EXPECT_NE(source->GetSkeleton(), clone->GetSkeleton());
    EXPECT_EQ(1u, clone->GetLoopingScenes().count("walk"));
    ASSERT_TRUE(clone->GotoAndPlay("walk", 0.0f, 0));
    clone->OnUpdate(0.3f);
    // Playing the clone must not reach the source: its track is still empty and its bone has not
    // moved.
    EXPECT_EQ(nullptr, source->GetAnimationState()->getCurrent(0));
    EXPECT_NE(source->GetSkeleton()->bones[1].y, clone->GetSkeleton()->bones[1].y);
    // The source goes; the clone still draws with the pictures it shares.
    source.reset();
    Render(*clone);
    EXPECT_FALSE(device.draws.empty());
}

TEST_F(SpineMovieTest, TheRuntimeStaticsGoWithTheLastMovie)
{
    {
        std::unique_ptr<SpineMovie> a = ReadHero();
        std::unique_ptr<SpineMovie> b = ReadHero();
        EXPECT_EQ(2, SpineMovie::GetLiveCount());
        for (int i = 0; i < 3; ++i) {
            // The scenes go idle, walk, idle, so each start after the first replaces a running
            // entry and gives the pool something to take back.
            ASSERT_TRUE(a->GotoAndPlay(i % 2 ? "walk" : "idle", 0.0f, 0));
            a->OnUpdate(0.1f);
        }
        a.reset();
        EXPECT_EQ(1, SpineMovie::GetLiveCount());
        // One movie is still alive, so the entries given back stay in the pool for reuse. They are
        // freed only when the second movie goes at the end of the block.
        EXPECT_GT(SkelAnimationState::getPooledEntryCount(), 0u);
    }
    EXPECT_EQ(0, SpineMovie::GetLiveCount());
    EXPECT_EQ(0u, SkelAnimationState::getPooledEntryCount());
}

// A loader thread makes movies and plays one of its own while the update
// thread plays another: the runtime's hooks, the live count and the shared
// pool of track entries stay whole.
TEST_F(SpineMovieTest, MoviesAreMadeAndPlayedOnTwoThreadsAtOnce)
{
    // Both are read before the second thread starts, so the fixture's ReadHero runs on this thread
    // alone.
    std::unique_ptr<SpineMovie> mine = ReadHero();
    std::unique_ptr<SpineMovie> theirs = ReadHero();
    // A failed assertion leaves only this lambda, not the test, so the thread is still joined
    // below. Destroying a thread that was not joined would end the program.
    auto play = [](SpineMovie& movie) {
        for (int i = 0; i < 40; ++i) {
            ASSERT_TRUE(movie.GotoAndPlay(i % 2 ? "walk" : "idle", 0.0f, 0));
            movie.OnUpdate(0.1f);
        }
    };
    std::thread loader([&] {
        // Each pass makes and destroys an empty movie, so the live count keeps moving while the
        // other thread plays. It never reaches zero here, because "mine" is still alive.
        for (int i = 0; i < 20; ++i)
            SpineMovie made;
        play(*theirs);
        // This movie was made on one thread and is destroyed on the other, so its entries go back
        // to the shared pool from there.
        theirs.reset();
    });
    play(*mine);
    // The counts below are settled only after the join; before it the loader may still hold
    // movies.
    loader.join();
    EXPECT_EQ(1, SpineMovie::GetLiveCount());
    mine.reset();
    EXPECT_EQ(0, SpineMovie::GetLiveCount());
    EXPECT_EQ(0u, SkelAnimationState::getPooledEntryCount());
}

TEST_F(SpineMovieTest, HitLevelsAndDebugFlagsAreReadFromTheirNames)
{
    // The flags are bits, so names combine in whatever order they come, separated by commas,
    // semicolons or spaces. "all" is 1 + 2 + 4 + 8 + 16 = 31 and so includes the bit that hides
    // the images. An unknown hit level falls back to the default with a warning, and an unknown
    // debug name sets no bit.
    const struct {
        const char* attributes;
        int hitLevel;
        int debug;
    } cases[] = {
        {"hitlevel='SLOT' debugdraw='aabb, hull;bones'", OpalAnimation::kSpineHitSlot, 2 | 4 | 16},
        {"hitlevel='mesh' debugdraw='mesh noimages'", OpalAnimation::kSpineHitMesh, 8 | 1},
        {"hitlevel='pixel' debugdraw='all'", OpalAnimation::kSpineHitDefault, 31},
        {"debugdraw='fancy'", OpalAnimation::kSpineHitDefault, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        std::unique_ptr<SpineMovie> movie = ReadHero(c.attributes);
        EXPECT_EQ(c.hitLevel, movie->GetHitLevel());
        EXPECT_EQ(c.debug, movie->GetDebugFlags());
    }
    EXPECT_TRUE(log.contains("OpalAnimation::SpineMovie::ParseDOM: Warning, unknown value for    hitlevel=\"pixel\""));
}

TEST_F(SpineMovieTest, TheRegistryMakesMoviesAndWritingKeepsThePaths)
{
    std::unique_ptr<OpalAnimation::DisplayObject> made = OpalAnimation::CreateDisplayObject("SpineMovie");
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->IsA("SpineMovie"));
    std::unique_ptr<SpineMovie> movie = ReadHero();
    const std::string xml = displayobject_test::WriteObject(*movie, Opal::DOMDOC_XML);
    EXPECT_NE(std::string::npos, xml.find("<SpineMovie")) << xml;
    // The paths are written as they were given, relative to the content, not as the full paths
    // they were found under, so the element can be read again elsewhere.
    EXPECT_NE(std::string::npos, xml.find("atlas=\"skeletal/hero.atlas\"")) << xml;
    EXPECT_NE(std::string::npos, xml.find("anim=\"skeletal/hero.json\"")) << xml;
}

}  // namespace
