// The town's content load with the task queues running: the layout step on
// a background worker, the library's load after it on this (the pumping)
// thread, and the screen entered before, during and after the load.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "engine/threads/TaskQueues.h"
#include "sources/opal/shell/EventListenerManager.h"
#include "tests/game/townscreen/TownScreenTestSupport.h"
#include "tests/support/wait/StateWait.h"

using namespace townscreen_test;

namespace {

// Notes on which thread the layout step ran, can hold it back until the
// screen is entered or deleted, and notes whether the step ended after that
// began (so the entry or the deletion had to wait for it).
class WatchedTownScreen : public TestTownScreen {
public:
    ~WatchedTownScreen() override
    {
        leaving = true;
        StopLoading();
    }
    void EnterScreen() override
    {
        entering = true;
        TestTownScreen::EnterScreen();
    }
    int LoadLayout(int town) override
    {
        onMainThread = KSystem::isMainThread();
        // Held until the main thread enters or deletes the screen (the
        // state wait at most).
        const auto until = testsupport::StateDeadline();
        while (hold.load() && !entering.load() && !leaving.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        const int shown = TownScreen::LoadLayout(town);
        endedWhileWaitedFor = entering.load() || leaving.load();
        ++layoutSteps;
        if (stepsEnded != nullptr)
            ++*stepsEnded;
        return shown;
    }
    std::atomic<bool> onMainThread{true};
    std::atomic<bool> hold{false};
    std::atomic<bool> entering{false};
    std::atomic<bool> leaving{false};
    std::atomic<bool> endedWhileWaitedFor{false};
    std::atomic<int> layoutSteps{0};
    // Counts the steps that ended, also after the screen is gone.
    std::atomic<int>* stepsEnded = nullptr;
};

class TownLoadTest : public TownScreenTest {
protected:
    void SetUp() override
    {
        TownScreenTest::SetUp();
        KSystem::resetMainThreadTaskPump();
        KSystem::startTaskQueues();
        KSystem::setMainThread();
        auto town = std::make_unique<WatchedTownScreen>();
        watched = town.get();
        screens->ManageGameScreen("Town2", std::move(town), false);
    }
    void TearDown() override
    {
        KSystem::finishTaskQueues();
        KSystem::resetMainThreadTaskPump();
        TownScreenTest::TearDown();
    }
    // Runs logic steps (this thread's task queue, then the application's
    // listeners, the libraries' loaders among them) until `done` holds;
    // false once the state wait runs out.
    static bool PumpUntil(const std::function<bool()>& done)
    {
        auto* listeners = static_cast<Opal::EventListenerManager*>(Opal::GetEventListenerRegistry());
        const auto until = testsupport::StateDeadline();
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            KSystem::pumpMainThreadTasks();
            listeners->Update();
            std::this_thread::yield();
        }
        return true;
    }

    WatchedTownScreen* watched = nullptr;
};

}  // namespace

TEST_F(TownLoadTest, TheLayoutLoadsOnAWorkerAndTheLibraryCompletesThePreparation)
{
    watched->BeginPrepare(screens.get());
    EXPECT_EQ(watched->GetPrepareState(), Opal::kScreenPreparing);
    ASSERT_TRUE(PumpUntil([this] { return watched->IsContentLoaded(); }));
    ASSERT_TRUE(PumpUntil([this] { return watched->GetPrepareState() == Opal::kScreenPrepared; }));
    EXPECT_FALSE(watched->onMainThread.load());
    EXPECT_EQ(watched->layoutSteps.load(), 1);
    ASSERT_TRUE(screens->ReplaceScreen("Town2"));
    EXPECT_EQ(watched->layoutSteps.load(), 1) << "entering reads nothing again";
    EXPECT_EQ(watched->GetBuildings().size(), 3u);
    ASSERT_NE(watched->GetDock(), nullptr);
}

TEST_F(TownLoadTest, EnteringWhileTheLayoutStepRunsWaitsForItAndLoadsOnce)
{
    watched->hold = true;
    watched->BeginPrepare(screens.get());
    ASSERT_TRUE(PumpUntil([this] { return !watched->onMainThread.load(); })) << "the step started on a worker";
    static_cast<Opal::GameScreen*>(watched)->Init();
    EXPECT_TRUE(watched->endedWhileWaitedFor.load()) << "the entry began while the step ran";
    EXPECT_EQ(watched->layoutSteps.load(), 1);
    EXPECT_EQ(watched->GetBuildings().size(), 3u);
    // The step's follow-on finds the content loaded and does nothing.
    for (int i = 0; i < 20; ++i)
        KSystem::pumpMainThreadTasks();
    EXPECT_EQ(watched->layoutSteps.load(), 1);
    static_cast<Opal::GameScreen*>(watched)->Cleanup();
}

TEST_F(TownLoadTest, AScreenDeletedDuringItsLoadIsNeverTouchedAgain)
{
    std::atomic<int> stepsEnded{0};
    auto doomed = std::make_unique<WatchedTownScreen>();
    doomed->stepsEnded = &stepsEnded;
    doomed->hold = true;
    doomed->BeginPrepare(nullptr);
    WatchedTownScreen* raw = doomed.get();
    ASSERT_TRUE(PumpUntil([raw] { return !raw->onMainThread.load(); }));
    doomed.reset();  // waits for the running step
    EXPECT_EQ(stepsEnded.load(), 1) << "the running step ended before the screen went";
    // The follow-on finds no screen (under the address sanitizer a touch of
    // the deleted one would stop the test) and starts no step.
    for (int i = 0; i < 20; ++i)
        KSystem::pumpMainThreadTasks();
    EXPECT_EQ(stepsEnded.load(), 1);
}
