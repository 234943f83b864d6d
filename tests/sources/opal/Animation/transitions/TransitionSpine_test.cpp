// The skeletal transitions: "Plant" with the leaves of "Fadder1" (every sixth
// change "Fadder2") from the application's library, timed parts, the movie's
// scenes and scale, completion reported on every tick, and a whole screen
// change covered by "Plant" on both sides.

#include "sources/opal/Animation/transitions/TransitionSpine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/skeletal/SkelAnimationState.h"
#include "sources/opal/Animation/spine/SpineMovie.h"
#include "sources/opal/Animation/transitions/TransitionRegistry.h"
#include "sources/opal/Animation/widgets/Widget.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/app/ScreenScale.h"
#include "sources/opal/library/AppLibrary.h"
#include "sources/opal/screens/GameScreenManager.h"
#include "tests/sources/opal/Animation/spine/SpineTestWorld.h"

using namespace Transitions;

namespace {

// Counts reports, not finished parts: a transition that keeps reporting raises it again on each
// tick.
class CountingListener : public TransitionListener {
public:
    void OnTransitionComplete() override { ++completions; }
    bool IsReadyToFinish() override { return true; }
    int completions = 0;
};

class TransitionSpineTest : public spine_test::SpineWorld {
protected:
    void SetUp() override
    {
        // The base comes first, since it makes the temporary folder and the library that the rest
        // fills.
        SpineWorld::SetUp();
        // The count is static and outlives a test; without the reset, the movie chosen would
        // depend on which tests ran before.
        TransitionPlant::ResetChangeCount();
        savedScale = Opal::GetScreenScale();
        Opal::ScreenScale scale;
        scale.gameWidth = 1024.0f;
        scale.gameHeight = 768.0f;
        Opal::SetScreenScale(scale);
        // The "~/" paths lead to the folder of this file, where the base has copied the leaves.
        // "Flat" has no size and "NotAMovie" is a plain object, for the tests of scaling and of a
        // missing movie.
        Write("skeletal/movies.xml",
              "<Library><SpineMovie export='Fadder1' atlas='~/leaves.atlas' anim='~/fadder1' size='1024,768'/>"
              "<SpineMovie export='Fadder2' atlas='~/leaves.atlas' anim='~/fadder2' size='1024,768'/>"
              "<SpineMovie export='Flat' atlas='~/leaves.atlas' anim='~/fadder1'/>"
              "<DisplayObject export='NotAMovie'/></Library>");
        ASSERT_TRUE(library->OpenRepository("skeletal/movies.xml"));
        library->Load(true);
        Opal::SetAppObjectLibrary(library.get());
    }
    void TearDown() override
    {
        // The application's pointer is cleared before the base destroys the library, so it never
        // refers to a dead one.
        Opal::SetAppObjectLibrary(nullptr);
        Opal::SetScreenScale(savedScale);
        SpineWorld::TearDown();
    }
    // Returns the library's own object, or null if the name is unknown or is no movie. Comparing
    // it with GetMovie shows that a transition plays that very object and not a copy.
    OpalAnimation::SpineMovie* Movie(const char* name)
    {
        return dynamic_cast<OpalAnimation::SpineMovie*>(library->GetDisplayObject(name));
    }
    static std::string Scene(OpalAnimation::SpineMovie& movie)
    {
        SkelTrackEntry* entry = movie.GetAnimationState()->getCurrent(0);
        return entry != nullptr ? entry->animation->getName().c_str() : "";
    }

    Opal::ScreenScale savedScale;
};

TEST_F(TransitionSpineTest, PlantPlaysFadder2OnEverySixthChangeBothHalves)
{
    ASSERT_NE(nullptr, Movie("Fadder1"));
    ASSERT_NE(nullptr, Movie("Fadder2"));
    std::vector<int> alternate;
    // One change is an exit and an enter, but only TransitionOut raises the count, so both halves
    // choose the same movie and 14 rounds end at 14.
    for (int change = 1; change <= 14; ++change) {
        TransitionPlant exit;
        (void)exit.TransitionOut();
        TransitionPlant enter;
        (void)enter.TransitionIn();
        EXPECT_EQ(exit.GetMovie(), enter.GetMovie()) << change;
        if (exit.GetMovie() == Movie("Fadder2"))
            alternate.push_back(change);
    }
    // "Fadder2" comes after six and after twelve earlier changes, hence at 7 and 13 and not at 6
    // and 12.
    EXPECT_EQ((std::vector<int>{7, 13}), alternate);
    EXPECT_EQ(14, TransitionPlant::GetChangeCount());
}

TEST_F(TransitionSpineTest, APartLastsItsDurationWhileTheMoviePlaysItsScene)
{
    TransitionPlant plant;
    CountingListener listener;
    plant.SetListener(&listener);
    ASSERT_EQ(Movie("Fadder1"), plant.GetMovie());
    ASSERT_TRUE(plant.TransitionOut());
    EXPECT_EQ("TransitionOut", Scene(*plant.GetMovie()));
    EXPECT_EQ(kTransitionCovering, plant.GetState());
    // Half of the default half second, so the cover stands at 0.25 / 0.5 = 0.5. OnUpdate moves the
    // time while Tick only reports, so the tick that follows must stay silent.
    plant.OnUpdate(0.25f);
    EXPECT_NEAR(0.5f, plant.GetCover(), 1e-5f);
    plant.Tick();
    EXPECT_EQ(0, listener.completions);
    plant.OnUpdate(0.25f);
    EXPECT_EQ(kTransitionIdle, plant.GetState());
    EXPECT_FLOAT_EQ(1.0f, plant.GetCover());
    // Reported on every tick until the listener lets the widget go.
    plant.Tick();
    plant.Tick();
    EXPECT_EQ(2, listener.completions);

    TransitionPlant enter;
    ASSERT_TRUE(enter.TransitionIn());
    EXPECT_EQ("TransitionIn", Scene(*enter.GetMovie()));
    EXPECT_FLOAT_EQ(1.0f, enter.GetCover());
    // Runs past the end of the half second on purpose: the cover has to stop at 0 and not go on to
    // -0.2.
    enter.OnUpdate(0.6f);
    EXPECT_FLOAT_EQ(0.0f, enter.GetCover());
    EXPECT_EQ(kTransitionIdle, enter.GetState());
}

TEST_F(TransitionSpineTest, WithoutAMovieTheTransitionOnlyFadesAndCompletes)
{
    // Two ways to end up without a movie: a name the library does not know, and one whose object
    // is not a SpineMovie.
    for (const char* name : {"Missing", "NotAMovie"}) {
        SCOPED_TRACE(name);
        TransitionSpine spine(name, 0.2f, Opal::Color(0.0f, 0.0f, 0.0f, 1.0f));
        CountingListener listener;
        spine.SetListener(&listener);
        EXPECT_EQ(nullptr, spine.GetMovie());
        ASSERT_TRUE(spine.TransitionOut());
        spine.OnUpdate(0.1f);
        // Drawn halfway through, at 0.1 of 0.2 seconds, to show that drawing copes with a null
        // movie while the cover is partly closed.
        spine.Draw(graphics.get());
        spine.OnUpdate(0.1f);
        spine.Tick();
        EXPECT_EQ(1, listener.completions);
    }
}

TEST_F(TransitionSpineTest, TheMovieIsScaledToCoverTheGameAreaAndAMovieWithoutSizeIsNotScaled)
{
    EXPECT_FLOAT_EQ(1.0f, TransitionSpine("Fadder1", 0.5f, Opal::Color()).GetMovieScale());
    Opal::ScreenScale wide;
    wide.gameWidth = 2048.0f;
    wide.gameHeight = 768.0f;
    Opal::SetScreenScale(wide);
    // The width needs 2048 / 1024 = 2 and the height 768 / 768 = 1. The larger one is taken, so
    // the movie fills the area and runs over its height instead of leaving gaps at the sides.
    EXPECT_FLOAT_EQ(2.0f, TransitionSpine("Fadder1", 0.5f, Opal::Color()).GetMovieScale());
    TransitionSpine flat("Flat", 0.5f, Opal::Color());
    ASSERT_NE(nullptr, flat.GetMovie());
    // A width of 0 cannot be divided into the game area, so the scale stays at 1.
    EXPECT_FLOAT_EQ(0.0f, flat.GetMovie()->GetWidth());
    EXPECT_FLOAT_EQ(1.0f, flat.GetMovieScale());
    // Drawn: the cover, then the leaves.
    ASSERT_TRUE(flat.TransitionOut());
    // At 0.3 of 0.5 seconds the part is still running, so both the cover and the leaves have
    // something to show.
    flat.OnUpdate(0.3f);
    device.draws.clear();
    flat.Draw(graphics.get());
    // Only a lower limit, since the leaves may take more than one draw.
    EXPECT_GE(device.draws.size(), 2u);
}

TEST_F(TransitionSpineTest, TheRegistryMakesPlant)
{
    std::unique_ptr<TransitionWidget> made = CreateTransition("Plant");
    ASSERT_TRUE(made);
    EXPECT_NE(nullptr, dynamic_cast<TransitionPlant*>(made.get()));
    EXPECT_EQ(nullptr, CreateTransition("plant"));
}

// A screen that attaches itself to the host while it is current and covers
// every change with "Plant".
class PlantScreen : public Opal::Widget, public Opal::GameScreen {
public:
    void Init() override
    {
        GameScreen::Init();
        // The parent is checked so that a second Init does not attach the screen twice. It is
        // added with false because the manager, which received it as a unique_ptr, owns it.
        if (manager != nullptr && manager->GetHostWidget() != nullptr && GetParent() == nullptr)
            manager->GetHostWidget()->AddChild(this, false);
    }
    void Cleanup() override
    {
        GameScreen::Cleanup();
        // Detached while the screen still exists, so the host does not keep a child that the
        // manager may delete.
        if (GetParent() != nullptr)
            GetParent()->RemoveChild(this);
    }
    // A new widget is made on each call and handed over to the caller, so the exit and the enter
    // half are separate objects that agree on the movie only through the shared change count.
    std::unique_ptr<TransitionWidget> GetEnterTransition(const KString&) override { return CreateTransition("Plant"); }
    std::unique_ptr<TransitionWidget> GetExitTransition(const KString&) override { return CreateTransition("Plant"); }
};

TEST_F(TransitionSpineTest, APlantChangeBetweenTwoScreensRunsToItsEnd)
{
    // Declared before the host and the manager so that it outlives both and can still carry out
    // their deferred deletions.
    Opal::OpalAppBase app;
    Opal::Widget host;
    auto manager = std::make_unique<Opal::GameScreenManager>(&host);
    ASSERT_TRUE(manager->ManageGameScreen("A", std::make_unique<PlantScreen>(), false));
    ASSERT_TRUE(manager->ManageGameScreen("B", std::make_unique<PlantScreen>(), false));
    // One frame: the logic step, the update and the drawing of the running
    // transition, then the frame's deferred deletions.
    std::vector<std::string> scenes;
    // Returns the number of frames run. The limit keeps a transition that never ends from hanging
    // the test; a result equal to the limit means it was cut off.
    auto frames = [&](int limit) {
        int n = 0;
        while (manager->IsTransitionRunning() && n < limit) {
            TransitionWidget* t = manager->GetTransitionWidget();
            t->Tick();
            // Asked for again because the tick may have ended the part, and the manager may then
            // have moved on to another widget or to none. The pointer taken before the tick is not
            // used any more.
            if (TransitionWidget* running = manager->GetTransitionWidget()) {
                running->Update(1.0f / 60.0f);
                if (auto* plant = dynamic_cast<TransitionPlant*>(running)) {
                    // A scene is noted only when it differs from the last one, so the many frames
                    // of one part leave a single entry.
                    if (plant->GetMovie() != nullptr && (scenes.empty() || scenes.back() != Scene(*plant->GetMovie())))
                        scenes.push_back(Scene(*plant->GetMovie()));
                    running->Draw(graphics.get());
                }
            }
            // Done last in the frame, when none of the widget pointers above is used any longer.
            app.ProcessDeferredDeletes();
            ++n;
        }
        return n;
    };
    ASSERT_TRUE(manager->PushScreen("A"));
    EXPECT_LT(frames(200), 200);
    // The first push has already played an enter part, so its scene is dropped and only the change
    // from A to B is recorded.
    scenes.clear();
    ASSERT_TRUE(manager->PushScreen("B"));
    const int frameCount = frames(200);
    EXPECT_LT(frameCount, 200);
    EXPECT_GE(frameCount, 60);  // two parts of half a second at 60 frames a second
    EXPECT_FALSE(manager->IsTransitionRunning());
    EXPECT_EQ(KString("B"), manager->GetCurrentScreenName());
    EXPECT_EQ((std::vector<std::string>{"TransitionOut", "TransitionIn"}), scenes);
    EXPECT_EQ(1, TransitionPlant::GetChangeCount());  // the first screen came without an exit
    // The manager goes first, so that whatever it defers on its way out is still deleted by the
    // last pass, while the host and the application are alive.
    manager.reset();
    app.ProcessDeferredDeletes();
}

}  // namespace
