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

using namespace townscreen_test;

namespace {

// Notes on which thread the layout step ran, and can hold it back.
class WatchedTownScreen : public TestTownScreen {
public:
    ~WatchedTownScreen() override { StopLoading(); }
    int LoadLayout(int town) override
    {
        onMainThread = KSystem::isMainThread();
        while (hold.load())
            std::this_thread::yield();
        ++layoutSteps;
        return TownScreen::LoadLayout(town);
    }
    std::atomic<bool> onMainThread{true};
    std::atomic<bool> hold{false};
    std::atomic<int> layoutSteps{0};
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
    // false after ten seconds.
    static bool PumpUntil(const std::function<bool()>& done)
    {
        auto* listeners = static_cast<Opal::EventListenerManager*>(Opal::GetEventListenerRegistry());
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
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
    std::thread release([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        watched->hold = false;
    });
    static_cast<Opal::GameScreen*>(watched)->Init();
    release.join();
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
    auto doomed = std::make_unique<WatchedTownScreen>();
    doomed->hold = true;
    doomed->BeginPrepare(nullptr);
    WatchedTownScreen* raw = doomed.get();
    ASSERT_TRUE(PumpUntil([raw] { return !raw->onMainThread.load(); }));
    std::thread release([raw] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        raw->hold = false;
    });
    doomed.reset();  // waits for the running step
    release.join();
    for (int i = 0; i < 20; ++i)
        KSystem::pumpMainThreadTasks();
    SUCCEED() << "the follow-on met no screen";
}
