/*
 * Drives a clip whose scenes and poses are run by controllers, in steps of 0.125 s, and checks
 * child positions against worked values. A request can switch scenes at once, wait, cross-fade
 * with the running scene, or lay a pose over it that later hands back. Directives in key frames
 * can also add, animate and remove objects in the tree. The tests watch the controllers as well as
 * the picture: which one is current, how many are pooled, and when none is left.
 */
#include "sources/opal/Animation/movie/MovieClip2.h"

#include <gtest/gtest.h>

#include "tests/sources/opal/Animation/movie/MovieTestSupport.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/opal/TestObjectLibrary.h"

using namespace OpalAnimation;
using namespace movie_test;

namespace {

constexpr float kStep = 0.125f;

// The type is tested while the unique_ptr still owns the object, so a root of another type is
// freed and null is returned. A library is needed when the clip's directives refer to library
// objects.
std::unique_ptr<MovieClip2> LoadClip(const char* fixture, Opal::ObjectLibrary* library = nullptr)
{
    PrepareMovieTests();
    auto object = ReadDisplayObjectFile(std::string(VELTRA_FIXTURES "/movie/") + fixture, library);
    if (!object || dynamic_cast<MovieClip2*>(object.get()) == nullptr)
        return nullptr;
    return std::unique_ptr<MovieClip2>(static_cast<MovieClip2*>(object.release()));
}

// Key frames are merely counted, so lines holds scripts alone and can be compared exactly, however
// many key frames go by.
class Journal : public MovieClipListener {
public:
    void OnScript(const KString& script, MovieClip*) override { lines.push_back("script " + script); }
    void OnKeyFrame(MovieClip*) override { ++keyFrames; }
    std::vector<std::string> lines;
    int keyFrames = 0;
};

void Steps(MovieClip2& clip, int count)
{
    for (int i = 0; i < count; ++i)
        clip.Update(kStep);
}

}  // namespace

TEST(MovieClip2, StartsIdleAndLoops)
{
    auto clip = LoadClip("poses.xml");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->GetTypeName(), "MovieClip2");
    EXPECT_TRUE(clip->IsA("MovieClipBase"));
    EXPECT_EQ(clip->GetSceneCount(), 4u);
    DisplayObject* a = clip->FindChild("a");
    struct Case {
        int steps;
        float x;
    };
    // The loop shows the last key frame, then starts over from the first.
    const Case cases[] = {{1, 12.5f}, {4, 50.0f}, {7, 87.5f}, {8, 100.0f}, {9, 12.5f}, {10, 25.0f}};
    int done = 0;
    for (const Case& c : cases) {
        // The step counts are totals, so only the difference is run: from the row for 4 to the row
        // for 7, three more updates.
        Steps(*clip, c.steps - done);
        done = c.steps;
        SCOPED_TRACE(c.steps);
        // Step 8 falls on the last key frame at 1 s and step 9 is already 0.125 s into the next
        // round, so starting over costs no time.
        EXPECT_NEAR(a->x, c.x, 0.01f);
    }
    EXPECT_EQ(clip->GetCurrentSceneName(), "Idle");
    EXPECT_FALSE(clip->GotoAndPlay("missing", 0.0f));
}

TEST(MovieClip2, ASwitchWaitsThenStartsWithoutABlend)
{
    auto clip = LoadClip("poses.xml");
    ASSERT_TRUE(clip);
    DisplayObject* a = clip->FindChild("a");
    clip->Update(0.0f);  // the first update starts "idle"
    ASSERT_TRUE(clip->GotoAndPlay("trigger", 0.0f));
    clip->Update(kStep);  // Trigger's first key frame asks for Run in 0.5 s
    EXPECT_NEAR(a->x, 12.5f, 0.01f);
    Steps(*clip, 3);
    EXPECT_NEAR(a->x, 50.0f, 0.01f);  // Trigger still runs
    // The wait of 0.5 s is four steps, used up by the updates above. The fifth starts Run and
    // moves it in the same update: its first position, 200, plus one step of 12.5.
    clip->Update(kStep);
    EXPECT_EQ(clip->GetCurrentSceneName(), "Run");
    EXPECT_NEAR(a->x, 212.5f, 0.01f);
}

TEST(MovieClip2, WhileAnimatingCrossFadesAndKeepsThePoolBounded)
{
    auto clip = LoadClip("poses.xml");
    ASSERT_TRUE(clip);
    DisplayObject* a = clip->FindChild("a");
    Steps(*clip, 2);  // Idle at x 25
    // False here, because a scene is running and the two are to be mixed; the same call on a clip
    // with nothing running returns true further down.
    EXPECT_FALSE(clip->PlayScene("Run", 0.5f, MovieClip2::kBlendWhileAnimating));
    clip->Update(kStep);
    // Idle 37.5 and Run 212.5 mixed a quarter of the way.
    EXPECT_NEAR(a->x, 37.5f * 0.75f + 212.5f * 0.25f, 0.01f);
    // Five steps since the request, 0.625 s, exceed the fade of 0.5 s. Run has had its own clock
    // from the start of the fade: 200 + 0.625 * 100 = 262.5.
    Steps(*clip, 4);
    EXPECT_NEAR(a->x, 262.5f, 0.01f);  // only Run now
    EXPECT_EQ(clip->GetCurrentController()->GetTypeName(), "SceneController");

    // Cross-fades back and forth: every faded-out scene controller is reused.
    for (int i = 0; i < 10000; ++i) {
        (void)clip->PlayScene(i % 2 == 0 ? "Idle" : "Run", 0.25f, MovieClip2::kBlendWhileAnimating);
        // Three steps are 0.375 s, longer than the fade of 0.25 s, so each fade is over before the
        // next request and its controller can go back to the pool.
        Steps(*clip, 3);
    }
    EXPECT_LE(clip->GetControllerPoolSize(), 4u);

    // With nothing running the same request is a plain blend-in.
    clip->Stop();
    EXPECT_TRUE(clip->PlayScene("Run", 0.5f, MovieClip2::kBlendWhileAnimating));
    EXPECT_TRUE(clip->IsStopped());  // for ever after a Stop
}

TEST(MovieClip2, PosesFireTheirEventsOnceAtTheirTime)
{
    struct Case {
        const char* name;
        int type;
        int firesAt;  // the update whose step reaches the pose
    };
    // A pose that only goes out starts at full effect and fires on the first update. In and out
    // gets there at half time, update 4 or 0.5 s, and a pose that only comes in arrives last, at
    // update 9.
    const Case cases[] = {
        {"in", MovieClip2::kPoseIn, 9}, {"out", MovieClip2::kPoseOut, 1}, {"in and out", MovieClip2::kPoseInOut, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto clip = LoadClip("poses.xml");
        ASSERT_TRUE(clip);
        DisplayObject* a = clip->FindChild("a");
        Journal journal;
        clip->SetListener(&journal);
        clip->Update(0.0f);
        ASSERT_TRUE(clip->GotoAndPlay("Still", 0.0f));
        // Gets the scene running first, so that there is something beneath the pose for it to
        // return to.
        clip->Update(kStep);
        ASSERT_TRUE(clip->SetupPoseController("wave", -1.0f, c.type, 0, 0));
        int firedAt = 0;
        // Twelve updates go beyond the latest firing, at 9, which leaves room for a second event
        // to show up and for the pose to hand back.
        for (int u = 1; u <= 12; ++u) {
            clip->Update(kStep);
            if (!journal.lines.empty() && firedAt == 0)
                firedAt = u;
            if (c.type == MovieClip2::kPoseInOut && u == 4) {
                EXPECT_NEAR(a->alpha, 0.0f, 1e-5f);  // on the pose at half time
            }
        }
        EXPECT_EQ(firedAt, c.firesAt);
        // Exactly one line: the event must not fire again on the updates that follow.
        EXPECT_EQ(journal.lines, (std::vector<std::string>{"script waved"}));
        // The pose has handed back to the scene beneath it.
        EXPECT_EQ(clip->GetCurrentController()->GetTypeName(), "SceneController");
        EXPECT_NEAR(a->alpha, 1.0f, 1e-5f);
    }
}

TEST(MovieClip2, APoseWithoutTimeEndsAtOnce)
{
    auto clip = LoadClip("poses.xml");
    ASSERT_TRUE(clip);
    clip->Update(0.0f);
    ASSERT_TRUE(clip->GotoAndPlay("Still", 0.0f));
    clip->Update(kStep);
    // A pose without length is still accepted, while an unknown name is refused with false. The
    // two results differ although neither changes the picture.
    ASSERT_TRUE(clip->SetupPoseController("flash", -1.0f, MovieClip2::kPoseInOut, 0, 0));
    EXPECT_FALSE(clip->SetupPoseController("nothing", -1.0f, MovieClip2::kPoseInOut, 0, 0));
    clip->Update(kStep);
    EXPECT_NEAR(clip->FindChild("a")->alpha, 1.0f, 1e-5f);  // no change
    clip->Update(kStep);
    EXPECT_EQ(clip->GetCurrentController()->GetTypeName(), "SceneController");
}

TEST(MovieClip2, TreeCommandsAddAnimateAndRemoveLibraryObjects)
{
    PrepareMovieTests();
    // Declared before the clip and so destroyed after it; the clip is read with a pointer to this
    // library.
    testsupport::TestObjectLibrary library;
    library.prototypes["StarProto"] = ReadDisplayObjectFile(VELTRA_FIXTURES "/movie/library.xml", nullptr);
    ASSERT_TRUE(library.prototypes["StarProto"]);
    auto clip = LoadClip("tree.xml", &library);
    ASSERT_TRUE(clip);
    DisplayObject* holder = clip->FindChild("holder");
    // One update both creates the star under holder and moves it by the first step, so the new
    // object is animated without a delay.
    clip->Update(kStep);
    DisplayObject* star = clip->FindChild("holder/star");
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->z_order, 3);
    EXPECT_EQ(clip->GetNamedTarget("star"), star);
    EXPECT_NEAR(star->x, 12.5f, 0.01f);
    EXPECT_FLOAT_EQ(star->FindChild("spark")->alpha, 0.0f);
    Steps(*clip, 7);
    EXPECT_NEAR(star->x, 100.0f, 0.01f);
    // Twelve steps in all, by which time the removal has run.
    Steps(*clip, 4);
    EXPECT_EQ(clip->FindChild("star"), nullptr);  // removed and deleted (ASan checks)
    EXPECT_EQ(holder->GetChildCount(), 0u);
    // The name lookup has to forget the star together with the tree, or a later animation could
    // reach a deleted object.
    EXPECT_EQ(clip->GetNamedTarget("star"), nullptr);
    Steps(*clip, 2);
    EXPECT_EQ(clip->GetCurrentController(), nullptr);  // "stop" ended the chain
}

TEST(MovieClip2, RemoveDuringAWalkDefersTheDeletionAndNeverDeletesWhatItDoesNotOwn)
{
    PrepareMovieTests();
    testsupport::TestObjectLibrary library;
    auto clip = ReadAs<MovieClip2>("<MovieClip2 autoplay='false'/>", &library);
    ASSERT_TRUE(clip);
    auto* trigger = displayobject_test::MakeProbe("trigger");
    DisplayObject* victim = displayobject_test::MakeProbe("victim");
    // Lives on the stack and is destroyed before the clip, so it must be out of the clip's child
    // list by the end of the test.
    DisplayObject guest;
    guest.name = "guest";
    clip->AddChild(trigger, true);
    clip->AddChild(victim, true);
    clip->AddChild(&guest, false);
    KeyFrame removal;
    // The victim is named twice, and the second command has to cope with finding nothing. The
    // guest is removed with delete:true although the clip does not own it, having been added with
    // false; ownership overrides the request.
    removal.directive = "remove name:victim][remove name:victim][remove name:guest delete:true";
    // Runs the removal from inside a child's update, while the clip is still stepping through the
    // child list. Deleting the victim right there would pull an object out from under that walk.
    trigger->onUpdate = [&](displayobject_test::Probe*) { clip->OnKeyFrame(removal); };
    clip->Update(kStep);  // the directive runs while the clip walks its children
    EXPECT_EQ(clip->FindChild("victim"), nullptr);
    EXPECT_EQ(clip->FindChild("guest"), nullptr);
    EXPECT_EQ(guest.GetParent(), nullptr);  // taken out, still alive
    EXPECT_EQ(clip->GetChildCount(), 1u);
    // Switched off so that the last update does not run the directive again and simply walks the
    // one child that is left.
    trigger->onUpdate = nullptr;
    clip->Update(kStep);
}

TEST(MovieClip2, ReadsFilesAndRefusesOneNamingItself)
{
    PrepareMovieTests();
    testsupport::LogCapture log;
    // The file exists, but its root is a MovieClip and not a MovieClip2. The clip itself is still
    // created; the mismatch only goes to the log.
    auto clip = ReadAs<MovieClip2>("<MovieClip2 src='" VELTRA_FIXTURES "/movie/playlist.xml'/>");
    ASSERT_TRUE(clip);
    EXPECT_TRUE(log.contains("ERROR: Could not find MovieClip2 Node in "));
    clip->OpenFile(VELTRA_FIXTURES "/movie/missing.xml", nullptr);
    EXPECT_TRUE(log.contains("ERROR: MovieClip2::OpenFile: Could not Open: "));
    auto copy = LoadClip("poses.xml");
    ASSERT_TRUE(copy);
    auto cloned = copy->Clone(true);
    auto* clone = dynamic_cast<MovieClip2*>(cloned.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetSceneCount(), 4u);
    // The clone's lookup has to lead to its own child. Had the names been copied with their
    // pointers, the clone would animate the original's objects.
    EXPECT_EQ(clone->GetNamedTarget("a"), clone->FindChild("a"));
    clone->Update(kStep);
    EXPECT_NEAR(clone->FindChild("a")->x, 12.5f, 0.01f);
}
