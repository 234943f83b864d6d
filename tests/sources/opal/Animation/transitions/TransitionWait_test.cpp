/*
 * Drives a TransitionWait through its out part and its in part against a scripted object library
 * and a recording graphics device. SetUp registers a layout object and a factory for its
 * animation, and the transition takes both when it starts. The tests then step it by ticks, and
 * the listener's ready flag decides when the waiting phase may end. Counting ticks pins down the
 * length of each fade, and the layout's parent pointer shows when the transition holds the layout
 * and when it has let it go.
 */
#include "sources/opal/Animation/transitions/TransitionWait.h"

#include <gtest/gtest.h>

#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/Animation/mutators/framework/RegisterMutators.h"
#include "tests/support/opal/TestObjectLibrary.h"
#include "sources/opal/library/AppLibrary.h"
#include "tests/support/opal/RecordingGraphics.h"
#include "tests/support/opal/ScriptedMutator.h"
#include "tests/support/opal/TestObjectLibrary.h"

using namespace Transitions;

namespace {

// Completions are counted rather than flagged, so a second report would show up as 2.
class ReadyListener : public TransitionListener {
public:
    void OnTransitionComplete() override { ++completions; }
    bool IsReadyToFinish() override { return ready; }
    int completions = 0;
    bool ready = false;
};

class WaitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpalAnimation::RegisterAnimationMutators();
        library.prototypes.emplace("GameplayTransitionLayout", std::make_unique<OpalAnimation::DisplayObject>());
        // A plain pointer into the library's map. The library keeps ownership, so the pointer
        // lasts as long as the fixture's library member.
        layout = library.prototypes.begin()->second.get();
        // The factory makes a new list on each call, holding one mutator scripted to report that
        // it is running.
        library.objects.emplace("GameplayTransitionAnimation", [this] {
            auto list = std::make_unique<OpalAnimation::MutatorList>();
            list->AddMutator(std::make_unique<testsupport::ScriptedMutator>(
                "spin", &journal, std::vector<int>{OpalAnimation::kMutatorRunning}));
            return std::unique_ptr<Opal::LibraryObject>(std::move(list));
        });
        Opal::SetAppObjectLibrary(&library);
    }
    // The global library pointer must be cleared before the library member it points to is
    // destroyed.
    void TearDown() override { Opal::SetAppObjectLibrary(nullptr); }

    // One tick, then a frame.
    void Frame(TransitionWait& wait)
    {
        wait.Tick();
        wait.Render(graphics.get());
    }

    testsupport::ScriptedMutator::Journal journal;
    testsupport::RecordingGraphics graphics;
    testsupport::TestObjectLibrary library;
    OpalAnimation::DisplayObject* layout = nullptr;
};

}  // namespace

TEST_F(WaitTest, OutPartShowsTheLayoutWaitsForTheListenerThenFadesToBlack)
{
    TransitionWait wait;
    ReadyListener listener;
    wait.SetListener(&listener);
    ASSERT_TRUE(wait.TransitionOut());
    EXPECT_EQ(layout->GetParent(), &wait);
    EXPECT_EQ(wait.GetMutatorManager()->GetCount(), 1);
    EXPECT_EQ(wait.GetAlpha(), 0.0f);

    Frame(wait);
    EXPECT_EQ(wait.GetPhase(), TransitionWait::kPhaseLayoutIn);
    int ticks = 0;
    while (wait.GetPhase() == TransitionWait::kPhaseLayoutIn && ticks < 100) {
        Frame(wait);
        ++ticks;
    }
    // The frame before the loop only enters the phase, so these 26 are the ticks that raise alpha
    // from 0 to 1.
    EXPECT_EQ(ticks, 26);
    EXPECT_EQ(wait.GetAlpha(), 1.0f);
    // The listener still answers not ready, so 50 more frames must leave the phase and the black
    // cover as they are.
    for (int i = 0; i < 50; ++i)
        Frame(wait);
    EXPECT_EQ(wait.GetPhase(), TransitionWait::kPhaseWaiting);
    EXPECT_EQ(wait.GetCover(), 0.0f);  // the black fade always starts from 0

    listener.ready = true;
    ticks = 0;
    while (listener.completions == 0 && ticks < 100) {
        Frame(wait);
        ++ticks;
    }
    EXPECT_EQ(ticks, 28);  // phase 3 entered, 26 ticks of black, then the report
    EXPECT_EQ(listener.completions, 1);
    EXPECT_EQ(wait.GetState(), kTransitionIdle);
    EXPECT_EQ(layout->GetParent(), nullptr);  // back to the library untouched
}

TEST_F(WaitTest, InPartShowsNothingAndCompletesAfterAbout26Ticks)
{
    TransitionWait wait;
    ReadyListener listener;
    wait.SetListener(&listener);
    ASSERT_TRUE(wait.TransitionIn());
    EXPECT_EQ(wait.GetChildCount(), 0u);
    int ticks = 0;
    while (listener.completions == 0 && ticks < 100) {
        wait.Tick();
        // Passing null shows that the in part does not touch the graphics while it runs.
        wait.Draw(nullptr);
        ++ticks;
    }
    EXPECT_EQ(ticks, 26);
}

TEST_F(WaitTest, DeletedWhileShowingItHandsTheLayoutBack)
{
    {
        // The inner scope destroys the transition while the layout is still its child, and the
        // layout is inspected after that.
        TransitionWait wait;
        (void)wait.TransitionOut();
        EXPECT_EQ(layout->GetParent(), &wait);
    }
    EXPECT_EQ(layout->GetParent(), nullptr);
}

TEST_F(WaitTest, WithoutLibraryObjectsItStillRunsItsPhases)
{
    // Undoes the registration made in SetUp, so neither the layout nor its animation can be found.
    Opal::SetAppObjectLibrary(nullptr);
    TransitionWait wait;
    ReadyListener listener;
    listener.ready = true;
    wait.SetListener(&listener);
    (void)wait.TransitionOut();
    for (int i = 0; i < 100 && listener.completions == 0; ++i)
        Frame(wait);
    EXPECT_EQ(listener.completions, 1);
}
