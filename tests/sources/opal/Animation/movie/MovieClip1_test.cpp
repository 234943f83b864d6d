/*
 * Plays clips in fixed time steps and compares the current scene and the position of a child with
 * values worked out beforehand. Scene changes come from the play queue, from directives in key
 * frames, or from GotoAndPlay, whose blend time sets where the scene's clock starts. Most clips
 * come from fixture files, the rest from XML in the test. A listener records scripts, sounds and
 * key frames, and further tests cover cloning, nested source files, writing and the sound lookup.
 */
#include "sources/opal/Animation/movie/MovieClip1.h"

#include <gtest/gtest.h>

#include <fstream>

#include "sources/opal/Animation/movie/KeyFrame.h"
#include "sources/opal/sound/SoundHost.h"
#include "sources/opal/sound/SoundNoSound.h"
#include "tests/sources/opal/Animation/movie/MovieTestSupport.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/opal/TestObjectLibrary.h"
#include "tests/support/opal/TestSoundHost.h"
#include "tests/support/temp/TempFolder.h"

using namespace OpalAnimation;
using namespace movie_test;

namespace {

// Exact in binary, so scene ends fall exactly on key-frame times.
constexpr float kStep = 0.125f;

// Gives null if the file cannot be read or its root is another type. The type is checked before
// release(), so an object of the wrong type still belongs to the unique_ptr and is freed.
std::unique_ptr<MovieClip1> LoadClip(const char* fixture)
{
    PrepareMovieTests();
    auto object = ReadDisplayObjectFile(std::string(VELTRA_FIXTURES "/movie/") + fixture, nullptr);
    if (!object || dynamic_cast<MovieClip1*>(object.get()) == nullptr)
        return nullptr;
    return std::unique_ptr<MovieClip1>(static_cast<MovieClip1*>(object.release()));
}

// Puts the three kinds of event into one list, so that their order relative to each other can be
// compared as well.
class Journal : public MovieClipListener {
public:
    void OnScript(const KString& script, MovieClip*) override { lines.push_back("script " + script); }
    void OnSound(const KString& sound) override { lines.push_back("sound " + sound); }
    void OnKeyFrame(MovieClip*) override { lines.push_back("key frame"); }
    std::vector<std::string> lines;
};

struct Expect {
    int steps;  // updates of kStep before the check
    const char* scene;
    float x;
};

// The step counts are totals since the start, because done carries over from row to row: rows for
// 1 and 3 run one update and then two more. Rows must therefore be in ascending order.
void Play(MovieClip1& clip, const std::vector<Expect>& table)
{
    DisplayObject* a = clip.FindChild("a");
    ASSERT_NE(a, nullptr);
    int done = 0;
    for (const Expect& e : table) {
        for (; done < e.steps; ++done)
            clip.Update(kStep);
        SCOPED_TRACE(e.steps);
        EXPECT_EQ(clip.GetCurrentSceneName(), e.scene);
        EXPECT_NEAR(a->x, e.x, 0.01f);
    }
}

}  // namespace

// Each step of 0.125 s moves x by 12.5. Intro ends at step 4, where Idle opens at 100; it stands
// at 150 by step 8 and begins again at steps 12 and 20, so one round takes eight steps or 1 s.
TEST(MovieClip1, PlaysThePlayListBeforeDirectivesThenLoops)
{
    auto clip = LoadClip("playlist.xml");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->GetTypeName(), "MovieClip");
    EXPECT_TRUE(clip->IsA("MovieClipBase"));
    EXPECT_EQ(clip->GetSceneCount(), 5u);
    EXPECT_EQ(clip->GetSceneName(0), "Idle");
    // With five scenes the last index is 4; an index past the end gives an empty name instead of
    // failing.
    EXPECT_EQ(clip->GetSceneName(5), "");
    // Intro's last directive "stop" is passed over: the queue comes first.
    Play(*clip, {{0, "Intro", 0.0f},
                 {1, "Intro", 12.5f},
                 {3, "Intro", 37.5f},
                 {4, "Idle", 100.0f},
                 {5, "Idle", 112.5f},
                 {8, "Idle", 150.0f},
                 {12, "Idle", 100.0f},
                 {13, "Idle", 112.5f},
                 {20, "Idle", 100.0f}});
    EXPECT_FALSE(clip->IsStopped());
    EXPECT_TRUE(clip->GetPlayQueue().empty());
}

TEST(MovieClip1, ALoopEnteredWithABlendRepeatsPlainFromTheQueue)
{
    auto clip = LoadClip("playlist.xml");
    ASSERT_TRUE(clip);
    DisplayObject* a = clip->FindChild("a");
    // Six steps lead through Intro and 0.25 s into Idle, so the request below restarts a scene
    // that is already playing.
    for (int i = 0; i < 6; ++i)
        clip->Update(kStep);
    // Moved by hand, so the blend has a start that no key frame would give.
    a->x = 0.0f;
    // The scene's clock starts at minus the blend time and reaches the first key frame at 0. After
    // one step it is at -0.125, halfway from 0 to 100. The queue takes the scene's own spelling,
    // "Idle", rather than the one passed in.
    ASSERT_TRUE(clip->GotoAndPlay("IDLE", 0.25f));
    EXPECT_EQ(clip->GetPlayQueue(), (std::deque<KString>{"Idle"}));
    EXPECT_FLOAT_EQ(clip->GetSceneTime(), -0.25f);
    clip->Update(kStep);
    EXPECT_NEAR(a->x, 50.0f, 0.01f);  // half way from where it was into the first key frame
    clip->Update(kStep);
    EXPECT_NEAR(a->x, 100.0f, 0.01f);
    clip->Update(0.5f);
    EXPECT_NEAR(a->x, 150.0f, 0.01f);
    clip->Update(0.5f);  // the blended run ends; the queued plain run starts
    EXPECT_NEAR(a->x, 100.0f, 0.01f);
    EXPECT_TRUE(clip->GetPlayQueue().empty());
    EXPECT_NEAR(clip->GetSceneTime(), 0.0f, 1e-5f);
}

TEST(MovieClip1, PingPongRunsBackAndForth)
{
    auto clip = LoadClip("pingpong.xml");
    ASSERT_TRUE(clip);
    // Going up takes 8 steps and coming back another 8, so the pattern repeats every 16: step 28
    // equals step 12, on the way down at 50. The turn at 100 and the one at 0 neither skip nor
    // hold a step.
    Play(*clip, {{4, "Bounce", 50.0f},
                 {7, "Bounce", 87.5f},
                 {8, "Bounce", 100.0f},
                 {12, "Bounce", 50.0f},
                 {16, "Bounce", 0.0f},
                 {20, "Bounce", 50.0f},
                 {24, "Bounce", 100.0f},
                 {28, "Bounce", 50.0f}});
}

TEST(MovieClip1, AGotoAndPlayThenStopDirectiveHaltsOnTheFirstKeyFrameOfTheScene)
{
    auto clip = LoadClip("playlist.xml");
    ASSERT_TRUE(clip);
    // Without this the queue would still hold scenes, and those go before any directive.
    for (int i = 0; i < 5; ++i)  // the play list is used up
        clip->Update(kStep);
    DisplayObject* b = clip->FindChild("b");
    Journal journal;
    clip->SetListener(&journal);
    ASSERT_TRUE(clip->GotoAndPlay("jump", 0.0f));
    EXPECT_FLOAT_EQ(b->y, 5.0f);
    clip->Update(kStep);
    EXPECT_NEAR(b->y, 2.5f, 0.01f);  // the tween toward the key frame whose directive ends the scene
    // Cleared so that the list holds only what the next update reports, the one that reaches the
    // directive.
    journal.lines.clear();
    clip->Update(kStep);
    EXPECT_EQ(clip->GetCurrentSceneName(), "Run");
    EXPECT_TRUE(clip->IsStopped());
    EXPECT_FLOAT_EQ(b->y, 10.0f);
    // Entered twice: the blended start's capture, then Run's first key frame.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"key frame", "sound step", "key frame"}));
    // Another 2.5 s must not move b; a scene that was still running would show here.
    for (int i = 0; i < 20; ++i)
        clip->Update(kStep);
    EXPECT_FLOAT_EQ(b->y, 10.0f);
}

TEST(MovieClip1, SingleKeyFrameScenesChainsAndNegativeBlends)
{
    auto clip = LoadClip("playlist.xml");
    ASSERT_TRUE(clip);
    DisplayObject* a = clip->FindChild("a");
    Journal journal;
    clip->SetListener(&journal);
    // The only key frame is applied within the call itself: its values, its script and the stop
    // are all there before any Update.
    ASSERT_TRUE(clip->GotoAndPlay("single", 0.0f));
    EXPECT_TRUE(clip->IsStopped());
    EXPECT_FALSE(a->visible);
    EXPECT_NEAR(a->alpha, 0.2f, 1e-5f);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"script hello", "key frame"}));

    // An unknown name returns false and leaves the current scene as it was.
    EXPECT_FALSE(clip->GotoAndPlay("nothing", 0.0f));
    EXPECT_EQ(clip->GetCurrentSceneName(), "Single");

    ASSERT_TRUE(clip->GotoAndPlay("combo", 0.0f));  // Run; the chain's own name is not queued
    EXPECT_EQ(clip->GetCurrentSceneName(), "Run");
    EXPECT_TRUE(clip->GetPlayQueue().empty());
    EXPECT_FALSE(clip->IsStopped());

    // A negative blend puts the clock at +0.5 instead of before the start. The update of length 0
    // then shows that point, x at 150, without advancing it.
    ASSERT_TRUE(clip->GotoAndPlay("Idle", -0.5f));  // starts half a second in
    clip->Update(0.0f);
    EXPECT_NEAR(a->x, 150.0f, 0.01f);
}

TEST(MovieClip1, AutoplayFalseWaitsForACaller)
{
    PrepareMovieTests();
    auto clip = ReadAs<MovieClip1>(
        "<MovieClip autoplay='false'><DisplayObject name='a'/><Scenes><Scene name='Idle'>"
        "<KeyFrame><Frame target='a' x='1'/></KeyFrame><KeyFrame time='1'><Frame target='a' x='2'/></KeyFrame>"
        "</Scene></Scenes></MovieClip>");
    ASSERT_TRUE(clip);
    DisplayObject* a = clip->FindChild("a");
    // The first key frame would set x to 1, so x staying at 0 shows that no scene was started or
    // applied.
    clip->Update(0.5f);
    EXPECT_TRUE(clip->IsStopped());
    EXPECT_FLOAT_EQ(a->x, 0.0f);
    ASSERT_TRUE(clip->GotoAndPlay("idle", 0.0f));
    // Half of the 1 s between the key frames gives x = 1 + (2 - 1) * 0.5 = 1.5.
    clip->Update(0.5f);
    EXPECT_FLOAT_EQ(a->x, 1.5f);

    clip->Restart();
    EXPECT_FALSE(clip->IsStopped());
    clip->Update(0.0f);
    EXPECT_FLOAT_EQ(a->x, 1.0f);  // "Idle" again from its start
}

TEST(MovieClip1, AClonePlaysOnWithoutTheListener)
{
    auto clip = LoadClip("playlist.xml");
    ASSERT_TRUE(clip);
    Journal journal;
    clip->SetListener(&journal);
    for (int i = 0; i < 6; ++i)
        clip->Update(kStep);
    auto copy = clip->Clone(true);
    auto* clone = dynamic_cast<MovieClip1*>(copy.get());
    ASSERT_NE(clone, nullptr);
    // The listener stays with the original, so a clone does not report to an object its owner
    // never set.
    EXPECT_EQ(clone->GetListener(), nullptr);
    EXPECT_EQ(clone->GetCurrentSceneName(), "Idle");
    // The original stood at x 125 after six steps. The copy goes on from there to 137.5, so the
    // scene and its time were copied with it.
    clone->Update(kStep);
    EXPECT_NEAR(clone->FindChild("a")->x, 137.5f, 0.01f);
}

TEST(MovieClip1, SourcesAreReadAndAFileNamingItselfIsRefused)
{
    PrepareMovieTests();
    TempFolder folder("movie");
    const std::string self = folder / "self.xml";
    std::ofstream(self) << "<MovieClip src='" << self << "'><Scenes><Scene name='S'><KeyFrame/></Scene></Scenes>"
                        << "</MovieClip>";
    const std::string outer = folder / "outer.xml";
    std::ofstream(outer) << "<Other/>";
    testsupport::LogCapture log;
    // While self.xml is being read, its own src asks for the same file again. That inner read is
    // refused with a log line, which ends the recursion, and the outer one still delivers its
    // single scene.
    auto clip = ReadAs<MovieClip1>("<MovieClip src='" + self + "'/>");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->GetSceneCount(), 1u);
    EXPECT_TRUE(log.contains("is already being read"));

    MovieClip1 other;
    // Neither a file with the wrong root nor a missing one is reported to the caller here; the log
    // is where the two failures can be told apart.
    other.OpenFile(outer, nullptr);
    other.OpenFile(folder / "missing.xml", nullptr);
    EXPECT_TRUE(log.contains("ERROR: MovieClip1::OpenFile: Did not find MovieClip Node in : " + outer));
    EXPECT_TRUE(log.contains("Could not Open: " + folder / "missing.xml"));
}

TEST(MovieClip1, WritesItsChildrenAndScenes)
{
    auto clip = LoadClip("pingpong.xml");
    ASSERT_TRUE(clip);
    const std::string xml = displayobject_test::WriteObject(*clip, Opal::DOMDOC_XML);
    EXPECT_NE(xml.find("<MovieClip name=\"bouncer\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Scene name=\"Bounce\""), std::string::npos) << xml;
    PrepareMovieTests();
    auto back = ReadAs<MovieClip1>(xml);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetSceneCount(), 1u);
    EXPECT_NE(back->FindChild("a"), nullptr);
}

TEST(MovieClip1, ATargetReplacedDuringATweenIsTheOneThatMoves)
{
    auto clip = LoadClip("pingpong.xml");
    ASSERT_TRUE(clip);
    DisplayObject* old = clip->FindChild("a");
    clip->Update(kStep);
    EXPECT_NEAR(old->x, 12.5f, 0.01f);
    // Taking the child out leaves its deletion to the caller. The tween has to find "a" by name
    // again after this, since a pointer kept from the previous update would refer to freed memory.
    clip->RemoveChild(old);
    delete old;
    auto* replacement = new DisplayObject;
    replacement->name = "a";
    clip->AddChild(replacement, true);
    clip->Update(kStep);
    // Two steps into the scene x is 25, wherever the new object stood before: the value comes from
    // the key frames and the scene's time.
    EXPECT_NEAR(replacement->x, 25.0f, 0.01f);
}

TEST(MovieClip1, AKeyFrameSoundOfTheClipsLibraryPlaysThroughTheApplicationsSoundManager)
{
    // Stands in for the sound manager and keeps the ids it is asked to play.
    struct Sounds : Opal::SoundManager_NoSound {
        void PlaySample(int id) override { played.push_back(id); }
        std::vector<int> played;
    } sounds;
    // The sound is defined only in the library the clip is read with (a
    // screen's own library), not in the application's.
    testsupport::TestSoundHost host;
    host.soundManager = &sounds;
    Opal::SetSoundHost(&host);
    PrepareMovieTests();
    testsupport::TestObjectLibrary library;
    library.samples["step"] = 4;
    auto object = ReadDisplayObjectFile(VELTRA_FIXTURES "/movie/playlist.xml", &library);
    auto* clip = dynamic_cast<MovieClip1*>(object.get());
    ASSERT_NE(clip, nullptr);
    ASSERT_TRUE(clip->GotoAndPlay("Run", 0.0f));
    // Run's first key frame carries the sound "step", so it plays during GotoAndPlay. The id 4 can
    // only come from the library, as the host was given no samples.
    EXPECT_EQ(sounds.played, std::vector<int>{4});
    // host and sounds are locals, so the global pointer is reset before they go.
    Opal::SetSoundHost(nullptr);
}
