/*
 * Drives a GameScreenManager through pushes, pops, replacements and queued screens, and checks the
 * order of the calls its screens get. The screens write into one shared journal, which Take()
 * empties, so a check sees what happened since the last Take(). Time passes only through Frame(),
 * which ticks the running transition and then runs the deferred deletions. With fades, a push
 * first covers the old screen for 26 frames; then the old one is cleaned up, the new one is
 * initialised and its own fade of 26 frames begins.
 */
#include "sources/opal/screens/GameScreenManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sources/opal/Animation/transitions/TransitionFade.h"
#include "sources/opal/Animation/widgets/Widget.h"
#include "sources/opal/app/OpalAppBase.h"
#include "tests/support/log/LogCapture.h"

using namespace Opal;

namespace {

using Journal = std::vector<std::string>;

// A screen widget that journals its calls and attaches itself to the host
// while it is current. `slow` screens prepare until the test lets them.
class TestScreen : public Widget, public GameScreen {
public:
    // The journal is borrowed and must outlive the screen. Without transitions both getters below
    // return null, so a change can complete inside the call that asks for it.
    TestScreen(std::string screenName, Journal* j, bool slowPrepare = false, bool withTransitions = true)
        : label(std::move(screenName)), journal(j), slow(slowPrepare), transitions(withTransitions)
    {}
    void OnInit() override { journal->push_back("init " + label); }
    void OnCleanup() override { journal->push_back("cleanup " + label); }
    void Init() override
    {
        GameScreen::Init();
        // The parent check keeps a screen that is still attached from being added to the host
        // twice.
        if (manager != nullptr && manager->GetHostWidget() != nullptr && GetParent() == nullptr)
            manager->GetHostWidget()->AddChild(this, false);
    }
    void Cleanup() override
    {
        GameScreen::Cleanup();
        // A screen may be cleaned up more than once, as when the manager is deleted, so it may
        // have no parent here.
        if (GetParent() != nullptr)
            GetParent()->RemoveChild(this);
    }
    void PrepareToEnter(GameScreenManager* to) override
    {
        journal->push_back("prepare " + label);
        // The base call is what reports a screen as prepared. A slow screen skips it and stays
        // unprepared until the test calls NotifyPrepared().
        if (!slow)
            GameScreen::PrepareToEnter(to);
    }
    std::unique_ptr<Transitions::TransitionWidget> GetEnterTransition(const KString& previous) override
    {
        // Journalled even if no transition is returned. For the first screen previous is empty,
        // which gives "enter A from " with nothing after it. Exit requests are not journalled.
        journal->push_back("enter " + label + " from " + std::string(previous.c_str()));
        return transitions ? GameScreen::GetEnterTransition(previous) : nullptr;
    }
    std::unique_ptr<Transitions::TransitionWidget> GetExitTransition(const KString& next) override
    {
        return transitions ? GameScreen::GetExitTransition(next) : nullptr;
    }

    std::string label;
    Journal* journal;
    bool slow;
    bool transitions;
};

class ScreenManagerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The manager goes while host, journal and app still exist. Its screens are deleted later,
        // so the deferred deletions have to run here too, before the journal they point to is
        // destroyed.
        manager.reset();
        app.ProcessDeferredDeletes();
    }

    TestScreen* Manage(const std::string& name, bool slow = false, bool transitions = true)
    {
        // The manager takes ownership; the raw pointer serves the test while the screen lives. The
        // final false means an already managed name would be refused.
        auto screen = std::make_unique<TestScreen>(name, &journal, slow, transitions);
        TestScreen* raw = screen.get();
        EXPECT_TRUE(manager->ManageGameScreen(name.c_str(), std::move(screen), false));
        return raw;
    }
    // One logic step and one frame for the running transition; the
    // deferred deletions of the frame run at its end.
    void Frame()
    {
        if (Transitions::TransitionWidget* t = manager->GetTransitionWidget()) {
            t->Tick();
            // Fetched again because the tick may have ended t and started the next fade: on the
            // last tick of an exit fade, this draws the enter fade of the new screen.
            if (auto* fade = dynamic_cast<Transitions::TransitionFade*>(manager->GetTransitionWidget()))
                fade->Draw(nullptr);
        }
        app.ProcessDeferredDeletes();
    }
    // Frames until no transition runs; the number of frames.
    int RunTransitions(int limit = 200)
    {
        int frames = 0;
        // The limit keeps a transition that waits for an unprepared screen from looping forever.
        // An exit and an enter fade together take 52 frames, well under 200.
        while (manager->IsTransitionRunning() && frames < limit) {
            Frame();
            ++frames;
        }
        return frames;
    }
    Journal Take() { return std::exchange(journal, {}); }
    std::vector<std::string> Stack() const
    {
        std::vector<std::string> out;
        // The order is bottom first, so the screen on top is the last entry.
        for (const KString& n : manager->GetStack())
            out.emplace_back(n.c_str());
        return out;
    }

    // Members are destroyed in reverse order, so the manager goes before the host it points to,
    // and app goes last.
    OpalAppBase app;
    Journal journal;
    Widget host;
    std::unique_ptr<GameScreenManager> manager = std::make_unique<GameScreenManager>(&host);
};

}  // namespace

TEST_F(ScreenManagerTest, PushCoversTheChangeWithAnExitAndAnEnterFade)
{
    TestScreen* a = Manage("A");
    TestScreen* b = Manage("B");
    ASSERT_TRUE(manager->PushScreen("A"));  // the first screen: no exit transition
    // With nothing to cover, the screen is initialised within the call and is not asked to
    // prepare.
    EXPECT_EQ(Take(), (Journal{"init A", "enter A from "}));
    EXPECT_EQ(RunTransitions(), 26);
    // The one child left is screen A itself.
    EXPECT_EQ(host.GetChildCount(), 1u);  // the enter fade is gone

    ASSERT_TRUE(manager->PushScreen("B"));
    EXPECT_EQ(Take(), (Journal{"prepare B"}));
    EXPECT_EQ(manager->GetPendingChange(), kScreenChangePush);
    // The fade has to be the last child to lie over the screens.
    EXPECT_EQ(host.GetChildAt(host.GetChildCount() - 1), manager->GetTransitionWidget());
    for (int i = 0; i < 25; ++i)
        Frame();
    EXPECT_EQ(manager->GetCurrentScreenName(), KString("A"));
    Frame();  // the 26th tick completes the exit fade
    // The whole switch happens in this one frame, and the old screen is cleaned up before the new
    // one is initialised.
    EXPECT_EQ(Take(), (Journal{"cleanup A", "init B", "enter B from A"}));
    EXPECT_EQ(manager->GetPendingChange(), kScreenChangeNone);
    EXPECT_EQ(RunTransitions(), 26);
    EXPECT_EQ(Stack(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(b->GetParent(), &host);
    EXPECT_EQ(b->GetPrepareState(), kScreenPrepared);
}

// "Screen ready" says when a screen takes input: after its enter fade, not
// at its Init while the fade still covers it; "Screen leaving" when it
// stops, as its exit fade starts.
TEST_F(ScreenManagerTest, AScreenIsReadyWhenItsEnterFadeHasEndedNotAtItsInit)
{
    Manage("A");
    Manage("B");
    testsupport::LogCapture log;
    const std::string readyA = "Opal::GameScreenManager: Screen ready: A";
    const std::string readyB = "Opal::GameScreenManager: Screen ready: B";
    ASSERT_TRUE(manager->PushScreen("A"));
    EXPECT_TRUE(log.contains("Screen enter: A"));
    // One frame short of the 26 that the fade takes, so a message logged too early would show
    // here.
    for (int i = 0; i < 25; ++i)
        Frame();
    EXPECT_FALSE(log.contains(readyA)) << "the enter fade still runs";
    Frame();
    EXPECT_FALSE(manager->IsTransitionRunning());
    EXPECT_EQ(log.count(readyA), 1);

    EXPECT_FALSE(log.contains("Screen leaving:"));
    ASSERT_TRUE(manager->PushScreen("B"));
    // Logged by the push itself, before any frame has run.
    EXPECT_EQ(log.count("Opal::GameScreenManager: Screen leaving: A"), 1);
    EXPECT_FALSE(log.contains("Screen enter: B")) << "the exit fade runs";
    for (int i = 0; i < 26; ++i)
        Frame();
    EXPECT_TRUE(log.contains("Screen enter: B")) << "the exit fade has ended";
    EXPECT_FALSE(log.contains(readyB)) << "B's enter fade has begun";
    EXPECT_EQ(RunTransitions(), 26);
    EXPECT_EQ(log.count(readyB), 1);
    EXPECT_GT(log.find(readyB), log.find("Screen enter: B"));
    EXPECT_EQ(log.count(readyA), 1);
    EXPECT_EQ(log.count("Screen leaving:"), 1);
}

// Without a fade a screen is ready at once; one left while a change is cut
// short never is, and PopTo's screen is ready as it comes back.
TEST_F(ScreenManagerTest, AScreenWithoutAFadeIsReadyAtOnceAndOneCutShortNever)
{
    Manage("A", false, false);
    Manage("B");
    Manage("C");
    testsupport::LogCapture log;
    ASSERT_TRUE(manager->PushScreen("A"));
    EXPECT_EQ(log.count("Screen ready: A"), 1);

    ASSERT_TRUE(manager->PushScreen("B"));
    // A has no exit fade, so B came in at once and this is the first of its 26 frames. B is still
    // fading in when C is pushed.
    Frame();
    ASSERT_TRUE(manager->PushScreen("C"));  // cuts B's enter fade short
    EXPECT_FALSE(log.contains("Screen ready: C")) << "C's enter fade runs";
    RunTransitions();
    EXPECT_EQ(log.count("Screen ready: C"), 1);
    EXPECT_FALSE(log.contains("Screen ready: B"));

    ASSERT_TRUE(manager->PopTo("A"));
    // Once for the first push and once for the return, with no frame in between.
    EXPECT_EQ(log.count("Screen ready: A"), 2);
    ASSERT_TRUE(manager->PopTo("A"));  // on top already: nothing changes
    EXPECT_EQ(log.count("Screen ready: A"), 2);
}

TEST_F(ScreenManagerTest, APreparingTargetKeepsTheExitCoverUntilItIsReady)
{
    Manage("A");
    TestScreen* b = Manage("B", true);
    ASSERT_TRUE(manager->PushScreen("A"));
    RunTransitions();
    Take();
    ASSERT_TRUE(manager->PushScreen("B"));
    EXPECT_FALSE(manager->IsReadyToFinish());
    // Far more than the 26 frames of the fade, so what holds the change back is the unprepared B.
    for (int i = 0; i < 100; ++i)
        Frame();
    EXPECT_TRUE(manager->IsTransitionRunning());
    EXPECT_EQ(manager->GetCurrentScreenName(), KString("A"));
    EXPECT_EQ(Take(), (Journal{"prepare B"}));

    b->NotifyPrepared(manager.get());
    // The fade had already run its time, so the notification completes the change itself, without
    // another frame.
    EXPECT_EQ(Take(), (Journal{"cleanup A", "init B", "enter B from A"}));
    EXPECT_EQ(RunTransitions(), 26);
    b->NotifyPrepared(manager.get());  // once in a life
    EXPECT_EQ(Take(), Journal{});
}

TEST_F(ScreenManagerTest, ReplacePopsTheCurrentScreenAndPopReturnsBelow)
{
    Manage("A");
    Manage("B");
    Manage("C");
    ASSERT_TRUE(manager->PushScreen("A"));
    ASSERT_TRUE(manager->PushScreen("B"));  // cuts A's enter fade short
    RunTransitions();
    ASSERT_TRUE(manager->ReplaceScreen("C"));
    RunTransitions();
    EXPECT_EQ(Stack(), (std::vector<std::string>{"A", "C"}));
    Take();
    // Changes nothing: the journal read after the Pop() below starts with the prepare of A.
    EXPECT_FALSE(manager->ReplaceScreen("nobody"));

    ASSERT_TRUE(manager->Pop());
    EXPECT_EQ(manager->GetPendingChange(), kScreenChangePop);
    RunTransitions();
    EXPECT_EQ(Take(), (Journal{"prepare A", "cleanup C", "init A", "enter A from C"}));
    EXPECT_EQ(Stack(), (std::vector<std::string>{"A"}));

    testsupport::LogCapture log;
    // False does not mean that nothing happened: the last screen is still cleaned up and taken off
    // the stack.
    EXPECT_FALSE(manager->Pop());
    EXPECT_TRUE(log.contains("ERROR: Opal::GameScreenManager::Pop() stack is empty."));
    EXPECT_EQ(Take(), (Journal{"cleanup A"}));
    EXPECT_TRUE(Stack().empty());
}

TEST_F(ScreenManagerTest, ARequestWhileAChangeRunsIsIgnoredWhenTheSameElseCutsItShort)
{
    Manage("A");
    Manage("B");
    Manage("C");
    ASSERT_TRUE(manager->PushScreen("A"));
    RunTransitions();
    ASSERT_TRUE(manager->PushScreen("B"));
    Frame();
    Transitions::TransitionWidget* running = manager->GetTransitionWidget();
    Take();
    EXPECT_TRUE(manager->PushScreen("B"));
    // The same pointer shows that the repeated request neither restarted nor replaced the exit
    // fade.
    EXPECT_EQ(manager->GetTransitionWidget(), running);
    EXPECT_EQ(Take(), Journal{});

    EXPECT_TRUE(manager->PushScreen("C"));  // B completes at once, C comes without an exit cover
    // B is initialised and cleaned up again in one call and is never asked for an enter
    // transition. C is not asked to prepare, as no cover runs for it to wait behind.
    EXPECT_EQ(Take(), (Journal{"cleanup A", "init B", "cleanup B", "init C", "enter C from B"}));
    EXPECT_EQ(Stack(), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(ScreenManagerTest, QueueStacksOrEntersWithoutCleaningUpWhenNoCoverRuns)
{
    Manage("A", false, false);
    Manage("B", false, false);
    Manage("C", false, false);
    ASSERT_TRUE(manager->PushScreen("A"));
    EXPECT_TRUE(manager->QueueScreen("B", false));
    EXPECT_EQ(Stack(), (std::vector<std::string>{"A", "B"}));
    Take();
    EXPECT_TRUE(manager->QueueScreen("C", true));
    // Neither A nor B is cleaned up, and C gets an empty previous name.
    EXPECT_EQ(Take(), (Journal{"prepare C", "init C", "enter C from "}));
    EXPECT_FALSE(manager->IsTransitionRunning());
    EXPECT_EQ(manager->GetCurrentScreenName(), KString("C"));
}

TEST_F(ScreenManagerTest, QueueWithEnterUsesTheExitCoverLikeAPush)
{
    Manage("A");
    Manage("B");
    ASSERT_TRUE(manager->PushScreen("A"));
    RunTransitions();
    Take();
    EXPECT_TRUE(manager->QueueScreen("B", true));
    EXPECT_EQ(manager->GetPendingChange(), kScreenChangePush);
    RunTransitions();
    EXPECT_EQ(Take(), (Journal{"prepare B", "cleanup A", "init B", "enter B from A"}));
}

TEST_F(ScreenManagerTest, PopToAnUnknownNameOrTheTopChangesNothing)
{
    // X is unknown and gives false. c finds C, which is already on top, and gives true although
    // nothing moves.
    for (const char* name : {"X", "c"}) {
        SCOPED_TRACE(name);
        Manage("A", false, false);
        Manage("B", false, false);
        Manage("C", false, false);
        ASSERT_TRUE(manager->PushScreen("A"));
        ASSERT_TRUE(manager->PushScreen("B"));
        ASSERT_TRUE(manager->PushScreen("C"));
        Take();
        testsupport::LogCapture log;
        const bool known = std::string(name) == "c";
        EXPECT_EQ(manager->PopTo(name), known);
        EXPECT_EQ(Take(), Journal{});
        EXPECT_EQ(Stack(), (std::vector<std::string>{"A", "B", "C"}));
        EXPECT_EQ(manager->GetCurrentScreenName(), KString("C"));
        EXPECT_EQ(log.contains("PopTo() could not find X in managed screens."), !known);
        // The next round manages the same names again and needs a fresh manager. Cleanups
        // journalled by the old one are dropped by the Take() of that round.
        manager = std::make_unique<GameScreenManager>(&host);
        app.ProcessDeferredDeletes();
    }
}

TEST_F(ScreenManagerTest, PopToPopsDownToTheNamedScreen)
{
    Manage("A", false, false);
    Manage("B", false, false);
    Manage("C", false, false);
    ASSERT_TRUE(manager->PushScreen("A"));
    ASSERT_TRUE(manager->PushScreen("B"));
    ASSERT_TRUE(manager->PushScreen("C"));
    Take();
    EXPECT_TRUE(manager->PopTo("a"));
    EXPECT_EQ(Stack(), (std::vector<std::string>{"A"}));
    EXPECT_EQ(manager->GetCurrentScreenName(), KString("A"));
    // The previous screen is the one that was left, not B, which lay between.
    EXPECT_EQ(manager->GetPreviousScreenName(), KString("C"));
    const Journal j = Take();
    ASSERT_FALSE(j.empty());
    EXPECT_EQ(j.front(), "cleanup C");
    // No enter entry follows, so PopTo() asks the returning screen for no enter transition.
    EXPECT_EQ(j.back(), "init A");
}

TEST_F(ScreenManagerTest, ManagingKeepsTheFirstScreenUnlessReplacing)
{
    TestScreen* first = Manage("A");
    // The name a matches the managed A, so the new screen is refused and the first one stays.
    EXPECT_FALSE(manager->ManageGameScreen("a", std::make_unique<TestScreen>("A2", &journal), false));
    EXPECT_EQ(manager->FindScreen("A"), first);
    auto second = std::make_unique<TestScreen>("A3", &journal);
    // Taken before the move, which leaves second empty.
    TestScreen* raw = second.get();
    EXPECT_TRUE(manager->ManageGameScreen("A", std::move(second), true));
    EXPECT_EQ(manager->FindScreen("a"), raw);
    EXPECT_EQ(raw->GetManager(), manager.get());
    testsupport::LogCapture log;
    manager->DeleteGameScreen("A", true);
    EXPECT_EQ(manager->FindScreen("A"), nullptr);
    EXPECT_TRUE(log.contains("Opal::GameScreenManager::DeleteGameScreen() A removed from managed screens."));
}

TEST_F(ScreenManagerTest, UnknownScreensAreLoggedAndLeaveNoCurrentScreen)
{
    Manage("A", false, false);
    ASSERT_TRUE(manager->PushScreen("A"));
    testsupport::LogCapture log;
    EXPECT_FALSE(manager->PushScreen("Missing"));
    EXPECT_TRUE(log.contains("ERROR: Opal::GameScreenManager::Init() could not find Missing in managed screens."));
    // A failed push does not bring A back, so a caller that gets false must choose a screen
    // itself.
    EXPECT_TRUE(manager->GetCurrentScreenName().empty());
}

TEST_F(ScreenManagerTest, DeletingTheManagerCleansUpAndDeletesItsScreensLater)
{
    TestScreen* a = Manage("A");
    Manage("B");
    ASSERT_TRUE(manager->PushScreen("A"));
    ASSERT_TRUE(manager->PushScreen("B"));
    Take();
    manager.reset();
    // A was already cleaned up when B came in and is cleaned up again here, so Cleanup() has to
    // bear a second call.
    EXPECT_EQ(Take(), (Journal{"cleanup B", "cleanup A"}));
    // The enter fade of B was still running, and it has left the host as well.
    EXPECT_EQ(host.GetChildCount(), 0u);
    (void)a;  // deleted at the end of the frame
    app.ProcessDeferredDeletes();
}
