/*
 * Drives a Loader through background and blocking runs and checks callback order, error reports,
 * pacing and who deletes the items. A background run moves in steps: Process hands pending items
 * to worker threads, pumping the main-thread queue brings them back, and a later Process finishes
 * them within a finishing budget and, inside a frame, an upload allowance. Scripted items write to
 * a shared trace and counters while a recording listener keeps the run's own events, so tests can
 * compare whole sequences. Budget, upload frame, finish clock and shutdown flag outlive a loader,
 * so the fixture restores them around each test.
 */
#include "sources/opal/Threads/Loader.h"

#include <algorithm>
#include <iterator>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/threads/TaskQueues.h"
#include "sources/opal/Threads/LoaderGlobals.h"
#include "sources/opal/Threads/UploadPacing.h"
#include "sources/opal/shell/EventListenerManager.h"
#include "tests/support/wait/StateWait.h"

namespace {

using OpalThreads::IWorkItem;
using OpalThreads::Loader;

// Atomic because Execute counts on worker threads while the test thread reads. The counters must
// outlive the items, whose destructors still write here.
struct Counters {
    std::atomic<int> deleted{0};
    std::atomic<int> executed{0};
};

// A work item that succeeds, fails or cancels itself as told, can be held in
// Execute until released (or canceled), and records its callbacks.
class ScriptedItem : public IWorkItem, public OpalThreads::UploadingWorkItem {
public:
    enum Outcome { kSucceed, kFail, kCancelSelf };
    ScriptedItem(const std::string& name, Counters* counters, std::vector<std::string>* trace,
                 Outcome outcome = kSucceed)
        : m_name(name), m_counters(counters), m_trace(trace), m_outcome(outcome)
    {}
    ~ScriptedItem() override { ++m_counters->deleted; }
    bool Execute() override
    {
        // A held item also leaves this loop when it is canceled, which lets a loader being
        // destroyed wait for it without anybody clearing the flag. It still counts as executed
        // then.
        while (held.load() && !IsCanceled())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++m_counters->executed;
        if (m_outcome == kCancelSelf)
            Cancel();
        // A self-canceled item returns false just like a failed one; IsCanceled is what tells the
        // two apart.
        return m_outcome == kSucceed;
    }
    KString GetDescription() const override { return "failed " + m_name; }
    // The trace has no lock, so the callbacks have to arrive on the thread that reads it.
    void OnFinishedCallBack() override { m_trace->push_back("finished " + m_name); }
    void OnCanceledCallback() override { m_trace->push_back("canceled " + m_name); }
    bool OnPreDestroyCallback() override { return mayDelete; }
    int64_t GetUploadPixels() const override { return uploadPixels; }

    // Atomic since the test clears it while a worker polls it. The two plain fields below have to
    // be set before the item is dispatched.
    std::atomic<bool> held{false};
    bool mayDelete = true;
    int64_t uploadPixels = 0;

private:
    std::string m_name;
    Counters* m_counters;
    std::vector<std::string>* m_trace;
    Outcome m_outcome;
};

class RecordingLoaderListener : public OpalThreads::LoaderListener {
public:
    void OnLoadStarted() override { trace.push_back("started"); }
    void OnLoadFinished() override
    {
        trace.push_back("finished");
        ++finished;
    }
    void OnLoadProgress(float fraction) override
    {
        // One decimal keeps the expected strings short and hides rounding: 1 of 5 items is
        // recorded as 0.2.
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", fraction);
        trace.push_back(text);
        EXPECT_GE(fraction, 0.0f);
        EXPECT_LE(fraction, 1.0f);
    }
    void OnLoadError(const KString& message) override { trace.push_back("error " + message); }
    std::string Joined() const
    {
        std::string all;
        for (const std::string& line : trace)
            all += (all.empty() ? "" : " ") + line;
        return all;
    }
    std::vector<std::string> trace;
    int finished = 0;
};

uint32_t g_fakeNow = 0;
uint32_t g_fakeStep = 0;
// Advances by the step before returning, so the time measured between two readings depends on how
// many readings were made, not on the machine's speed. With a step of 0 time stands still. The
// fixture does not reset the two globals, so a test that installs this clock sets the step itself.
uint32_t FakeClock()
{
    g_fakeNow += g_fakeStep;
    return g_fakeNow;
}

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An earlier test may have left the flag set, and with it set AddWorkItem refuses
        // everything.
        OpalThreads::SetAppShuttingDown(false);
        // The budget carries over from one loader to the next; tests that count finished items per
        // step need it at its starting value.
        OpalThreads::ResetFinishBudget();
        OpalThreads::EndUploadFrame();
        KSystem::resetMainThreadTaskPump();
        KSystem::startTaskQueues();
        KSystem::setMainThread();
    }
    void TearDown() override
    {
        KSystem::finishTaskQueues();
        KSystem::resetMainThreadTaskPump();
        // Removes FakeClock, which would otherwise go on timing the loaders of later tests.
        OpalThreads::SetFinishClock(nullptr);
        OpalThreads::SetAppShuttingDown(false);
        OpalThreads::EndUploadFrame();
    }
    // Pumps this thread's queue until every dispatched item is back.
    static bool AllBack(Loader& loader)
    {
        // Pumps without calling Process, so items come back but are not finished yet. The deadline
        // turns a lost item into a false result instead of a hang.
        const auto deadline = testsupport::StateDeadline();
        while (loader.GetInFlightCount() != 0 && std::chrono::steady_clock::now() < deadline)
            KSystem::pumpMainThreadTasks();
        return loader.GetInFlightCount() == 0;
    }
    ScriptedItem* Add(Loader& loader, const std::string& name, ScriptedItem::Outcome outcome = ScriptedItem::kSucceed)
    {
        // The loader takes the item over and may delete it once it is finished, so the returned
        // pointer is for setting it up before the dispatch or releasing it while held.
        auto* item = new ScriptedItem(name, &counters, &trace, outcome);
        EXPECT_TRUE(loader.AddWorkItem(item));
        return item;
    }
    // One logic step after another until `done` holds; false after a timeout.
    template <typename Done>
    bool Steps(Loader& loader, Done done)
    {
        const auto deadline = testsupport::StateDeadline();
        // The condition is tested before each step, so no further Process runs once it holds.
        // Tests that count deletions therefore make one more call themselves.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            KSystem::pumpMainThreadTasks();
            loader.Process();
            std::this_thread::yield();
        }
        return true;
    }

    // As members of the fixture these outlive the loader local to a test body, whose destructor
    // can still delete items that write to them.
    Counters counters;
    std::vector<std::string> trace;
    RecordingLoaderListener listener;
};

TEST_F(LoaderTest, ABackgroundRunReportsProgressPerFinishedItemThenFinishes)
{
    Loader loader;
    loader.SetListener(&listener);
    for (int i = 0; i < 5; ++i)
        Add(loader, "item" + std::to_string(i));
    loader.Run(false);
    ASSERT_TRUE(Steps(loader, [&] { return listener.finished == 1; }));
    // Five items give one report each, 1/5 to 5/5, and the end of the run adds its own 1.0 before
    // "finished"; hence 1.0 twice.
    EXPECT_EQ("started 0.2 0.4 0.6 0.8 1.0 1.0 finished", listener.Joined());
    EXPECT_EQ(5, counters.executed.load());
    loader.Process();
    EXPECT_EQ(5, counters.deleted.load());
    EXPECT_TRUE(loader.IsStopped());
}

TEST_F(LoaderTest, AnEmptyRunStillStartsProgressesAndFinishes)
{
    Loader loader;
    loader.SetListener(&listener);
    loader.Run(false);
    loader.Process();
    // With no items only the closing 1.0 is left, so a listener sees a full bar even for an empty
    // run.
    EXPECT_EQ("started 1.0 finished", listener.Joined());
}

TEST_F(LoaderTest, ItemsAddedDuringARunAreTakenByIt)
{
    Loader loader;
    loader.SetListener(&listener);
    ScriptedItem* first = Add(loader, "first");
    // Keeps the run open: with its one item held in a worker it cannot finish before the late
    // items are added.
    first->held = true;
    loader.Run(false);
    loader.Process();
    EXPECT_EQ(1, loader.GetInFlightCount());
    Add(loader, "late1");
    Add(loader, "late2");
    first->held = false;
    ASSERT_TRUE(Steps(loader, [&] { return listener.finished == 1; }));
    EXPECT_EQ(3, counters.executed.load());
    // Items come back in whatever order the workers complete them, so the trace is sorted before
    // comparing.
    std::sort(trace.begin(), trace.end());
    EXPECT_EQ((std::vector<std::string>{"finished first", "finished late1", "finished late2"}), trace);
}

TEST_F(LoaderTest, AFailureIsReportedWhileASelfCanceledItemIsOnlyCanceled)
{
    Loader loader;
    loader.SetListener(&listener);
    Add(loader, "sample", ScriptedItem::kFail);
    Add(loader, "image", ScriptedItem::kCancelSelf);
    loader.Run(false);
    ASSERT_TRUE(Steps(loader, [&] { return listener.finished == 1; }));
    EXPECT_NE(std::string::npos, listener.Joined().find("error failed sample"));
    EXPECT_EQ(std::string::npos, listener.Joined().find("error failed image"));
    // The failed item leaves no callback in the trace: in a background run a failure is reported
    // to the listener without OnFinishedCallBack, unlike in a blocking run.
    EXPECT_EQ((std::vector<std::string>{"canceled image"}), trace);
    EXPECT_EQ("failed sample", loader.GetLastError());
}

TEST_F(LoaderTest, CancelDropsPendingItemsWhileItemsInFlightFinish)
{
    Loader loader;
    loader.SetListener(&listener);
    ScriptedItem* running = Add(loader, "running");
    running->held = true;
    loader.Run(false);
    loader.Process();
    ASSERT_EQ(1, loader.GetInFlightCount());
    loader.Run(false);  // a second start while running changes nothing
    Add(loader, "pending1");
    Add(loader, "pending2");
    loader.Cancel();
    // Checked straight after Cancel, with no pump or step between: the callbacks of pending items
    // run inside the call, in queue order.
    EXPECT_EQ((std::vector<std::string>{"canceled pending1", "canceled pending2"}), trace);
    running->held = false;
    ASSERT_TRUE(Steps(loader, [&] { return listener.finished >= 1; }));
    // Cancel leaves the item already in a worker alone, so it ends with the finished callback and
    // not the canceled one.
    EXPECT_EQ("finished running", trace.back());
    EXPECT_EQ(1, counters.executed.load());
    loader.Process();
    EXPECT_EQ(3, counters.deleted.load());
}

TEST_F(LoaderTest, AnItemThatRefusesDeletionIsLetGo)
{
    // Declared outside the block so that the loader, destructor included, is gone before deletions
    // are counted. The refused item then belongs to the test, which deletes it.
    ScriptedItem* kept = nullptr;
    {
        Loader loader;
        kept = Add(loader, "kept");
        kept->mayDelete = false;
        loader.Run(true);
        EXPECT_EQ((std::vector<std::string>{"finished kept"}), trace);
    }
    EXPECT_EQ(0, counters.deleted.load());
    delete kept;
}

TEST_F(LoaderTest, NoWorkIsAcceptedWhileShuttingDown)
{
    Loader loader;
    OpalThreads::SetAppShuttingDown(true);
    // May live on the stack because a refused item stays with the caller; an accepted one would be
    // the loader's to delete.
    ScriptedItem item("refused", &counters, &trace);
    EXPECT_FALSE(loader.AddWorkItem(&item));
    EXPECT_FALSE(loader.AddWorkItem(nullptr));
}

TEST_F(LoaderTest, BlockingRunsReportEachFailureAndOnlyTheirOwn)
{
    Loader loader;
    loader.SetListener(&listener);
    Add(loader, "one", ScriptedItem::kFail);
    Add(loader, "two", ScriptedItem::kFail);
    Add(loader, "three", ScriptedItem::kCancelSelf);
    loader.Run(true);
    // A blocking run sends the listener errors but no start, progress or finish. Here the
    // self-canceled item is reported as an error too, which a background run does not do.
    EXPECT_EQ("error failed one error failed two error failed three", listener.Joined());
    EXPECT_EQ("failed three", loader.GetLastError());
    EXPECT_EQ(3, counters.deleted.load());
    // An empty second run clears the last error, so the text does not linger from the run before.
    loader.Run(true);
    EXPECT_EQ("", loader.GetLastError());
}

// The items of a blocking run execute side by side (the caller and the
// workers), and are finished on the caller in queue order, failures
// reported in that order too.
TEST_F(LoaderTest, ABlockingRunExecutesItsItemsTogetherAndFinishesThemInOrder)
{
    Loader loader;
    loader.SetListener(&listener);
    std::atomic<int> executing{0};
    std::atomic<int> mostAtOnce{0};
    class MeetingItem : public ScriptedItem {
    public:
        MeetingItem(const std::string& name, Counters* counters, std::vector<std::string>* trace, Outcome outcome,
                    std::atomic<int>& executing, std::atomic<int>& mostAtOnce)
            : ScriptedItem(name, counters, trace, outcome), m_executing(executing), m_most(mostAtOnce)
        {}
        bool Execute() override
        {
            const int now = ++m_executing;
            int most = m_most.load();
            // Raises the shared maximum without a lock. A failed exchange reloads the current
            // value into most, so the loop ends once this count is stored or another thread has
            // stored one at least as high.
            while (now > most && !m_most.compare_exchange_weak(most, now)) {}
            // Waits (within a limit) for a second item to execute beside it.
            const auto deadline = testsupport::StateDeadline();
            // The first item waits with a count of 1 until a second one raises the maximum to 2.
            // The maximum does not fall again, so later items pass straight through. If items ran
            // one by one, the deadline would end the wait and the check after the run would fail.
            while (m_most.load() < 2 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const bool ok = ScriptedItem::Execute();
            --m_executing;
            return ok;
        }

    private:
        std::atomic<int>& m_executing;
        std::atomic<int>& m_most;
    };
    const char* names[] = {"a", "b", "c", "d"};
    for (const char* name : names) {
        auto* item =
            new MeetingItem(name, &counters, &trace, name[0] == 'c' ? ScriptedItem::kFail : ScriptedItem::kSucceed,
                            executing, mostAtOnce);
        ASSERT_TRUE(loader.AddWorkItem(item));
    }
    loader.Run(true);
    EXPECT_GE(mostAtOnce.load(), 2);
    // As before, a blocking run finishes a failed item too, after its error.
    EXPECT_EQ((std::vector<std::string>{"finished a", "finished b", "finished c", "finished d"}), trace);
    EXPECT_EQ("error failed c", listener.Joined());
    EXPECT_EQ(4, counters.executed.load());
    EXPECT_EQ(4, counters.deleted.load());
    EXPECT_EQ(0, loader.GetPendingCount());
}

TEST_F(LoaderTest, TheFinishingBudgetGrowsWhileFastAndDropsWhenSlow)
{
    OpalThreads::SetFinishClock(FakeClock);
    Loader loader;
    // Enough items that every pass below has some left: the three fast passes finish 14, and the
    // slow one at most 16 of the other 26.
    for (int i = 0; i < 40; ++i)
        Add(loader, "i" + std::to_string(i));
    loader.Run(false);
    loader.Process();  // dispatches everything, finishes nothing yet
    ASSERT_EQ(OpalThreads::kFinishBudgetStart, OpalThreads::GetFinishBudget());
    // Only the main-thread queue runs until every item is back.
    const auto deadline = testsupport::StateDeadline();
    while (loader.GetInFlightCount() != 0 && std::chrono::steady_clock::now() < deadline)
        KSystem::pumpMainThreadTasks();
    ASSERT_EQ(0, loader.GetInFlightCount());
    // Every item is back now; each pass finishes as many as the budget allows.
    g_fakeStep = 1;  // 1 ms per reading: fast
    std::vector<int> budgets;
    std::vector<std::size_t> finished;
    for (int pass = 0; pass < 3; ++pass) {
        loader.Process();
        budgets.push_back(OpalThreads::GetFinishBudget());
        finished.push_back(trace.size());
    }
    // A fast pass uses its whole budget and then doubles it. The passes finish 2, 4 and 8 items,
    // giving totals of 2, 6 and 14, and leave budgets of 4, 8 and 16.
    EXPECT_EQ((std::vector<int>{4, 8, 16}), budgets);
    EXPECT_EQ((std::vector<std::size_t>{2, 6, 14}), finished);
    g_fakeStep = 5;  // slow
    loader.Process();
    // A slow pass drops the budget from 16 straight to 1 instead of halving it; the next fast pass
    // doubles it to 2 again.
    EXPECT_EQ(1, OpalThreads::GetFinishBudget());
    g_fakeStep = 1;
    loader.Process();
    EXPECT_EQ(2, OpalThreads::GetFinishBudget());
}

// Finished pictures are uploaded with the next frame: each frame takes
// items while their upload weight fits in its allowance (the first picture
// of a frame goes whatever it weighs; items that upload nothing always go),
// however many logic steps the frame runs.
TEST_F(LoaderTest, PictureUploadsAreSpreadOverFramesByTheirWeight)
{
    using OpalThreads::kUploadWeightPerFrame;
    using OpalThreads::kUploadWeightPerPicture;
    OpalThreads::SetFinishClock(FakeClock);
    g_fakeStep = 0;  // finishing is fast: only the uploads hold items back
    // Pixels that, with the fixed weight per picture added, make exactly a quarter of a frame's
    // allowance, so four such pictures fill a frame and a fifth has to wait.
    const int64_t quarter = kUploadWeightPerFrame / 4 - kUploadWeightPerPicture;
    const struct {
        const char* name;
        int64_t pixels;
    } items[] = {
        {"big", 2 * kUploadWeightPerFrame},
        {"q1", quarter},
        {"q2", quarter},
        {"q3", quarter},
        {"q4", quarter},
        {"plain", 0},
        {"q5", quarter},
    };
    Loader loader;
    loader.SetListener(&listener);
    loader.Run(false);
    // The items come back in the table's order (one at a time) into a frame
    // whose allowance is used up, so they wait in that order.
    OpalThreads::BeginUploadFrame();
    // Using up the allowance by hand also takes the place of the frame's first picture, so even
    // "big" gets no exception and has to wait.
    ASSERT_TRUE(OpalThreads::TakeUploadAllowance(kUploadWeightPerFrame));
    for (const auto& item : items) {
        // Set after the run has started but still in time, as the item is not dispatched before
        // the Process that follows.
        Add(loader, item.name)->uploadPixels = item.pixels;
        loader.Process();  // dispatches it
        ASSERT_TRUE(AllBack(loader));
        loader.Process();  // takes it back; the first waits, and all behind it
    }
    ASSERT_EQ(static_cast<int>(std::size(items)), loader.GetCompletedCount());
    trace.clear();
    std::vector<std::string> frames;
    for (int frame = 0; frame < 4; ++frame) {
        OpalThreads::BeginUploadFrame();
        // Ten steps in one frame show that the allowance is renewed by the frame and not by the
        // step.
        for (int step = 0; step < 10; ++step)
            loader.Process();
        // Collects the names from the "finished " lines; that prefix is 9 characters long, so
        // "finished q1" gives "q1".
        std::string finished;
        for (const std::string& line : trace)
            if (line.rfind("finished ", 0) == 0)
                finished += (finished.empty() ? "" : " ") + line.substr(9);
        frames.push_back(finished);
        trace.clear();
    }
    // "big" weighs over two allowances and goes alone as the first picture of its frame. The four
    // quarters fill the second frame, "plain" passes because it uploads nothing, and q5 moves to
    // the third.
    EXPECT_EQ((std::vector<std::string>{"big", "q1 q2 q3 q4 plain", "q5", ""}), frames);
    EXPECT_EQ(1, listener.finished);
    EXPECT_TRUE(loader.IsStopped());
}

// Outside a frame's update (tools, loaders stepped by hand) uploads are not
// paced: one step finishes as many pictures as the budget allows.
TEST_F(LoaderTest, OutsideAFrameUploadsAreNotPaced)
{
    OpalThreads::SetFinishClock(FakeClock);
    g_fakeStep = 0;
    Loader loader;
    // Two items, as many as the starting budget lets one step finish, each too heavy to share a
    // paced frame with the other.
    for (int i = 0; i < 2; ++i)
        Add(loader, "p" + std::to_string(i))->uploadPixels = 2 * OpalThreads::kUploadWeightPerFrame;
    loader.Run(false);
    loader.Process();
    ASSERT_TRUE(AllBack(loader));
    {
        // A frame that has ended paces nothing afterwards.
        const OpalThreads::UploadFrameScope frame;
    }
    loader.Process();
    std::sort(trace.begin(), trace.end());  // the workers' order
    EXPECT_EQ((std::vector<std::string>{"finished p0", "finished p1"}), trace);
}

TEST_F(LoaderTest, DestroyingALoaderWithItemsInFlightCancelsAndWaitsForThem)
{
    {
        Loader loader;
        loader.SetListener(&listener);
        for (int i = 0; i < 3; ++i)
            Add(loader, "held" + std::to_string(i))->held = true;
        Add(loader, "quick");
        loader.Run(false);
        loader.Process();
        // Nothing has pumped the main-thread queue since the dispatch, so "quick" still counts as
        // in flight even if its worker is already done.
        ASSERT_EQ(4, loader.GetInFlightCount());
        // Let "quick" come back through its worker so that its finishing
        // half waits in the main-thread queue when the loader goes.
        const auto deadline = testsupport::StateDeadline();
        // Only "quick" can raise this count here, since the other three stay in Execute until the
        // loader is destroyed.
        while (counters.executed.load() < 1 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    }
    EXPECT_EQ(4, counters.deleted.load());
    // The finishing halves still queued find the loader gone.
    for (int i = 0; i < 20; ++i)
        KSystem::pumpMainThreadTasks();
    EXPECT_EQ(4, counters.deleted.load());
    // Destruction deletes the items without calling their finished or canceled callbacks, unlike
    // Cancel, which does notify pending items.
    EXPECT_TRUE(trace.empty());
}

}  // namespace

namespace {

TEST_F(LoaderTest, TheApplicationsLogicStepsDriveARunAndItsShutdownCancels)
{
    Opal::EventListenerManager events;
    // Set before the loader is created so that the loader can join this manager; from then on
    // events.Update takes the place of direct Process calls.
    Opal::SetEventListenerRegistry(&events);
    {
        Loader loader;
        loader.SetListener(&listener);
        Add(loader, "one");
        loader.Run(false);
        const auto deadline = testsupport::StateDeadline();
        while (listener.finished == 0 && std::chrono::steady_clock::now() < deadline) {
            KSystem::pumpMainThreadTasks();
            events.Update();
            std::this_thread::yield();
        }
        EXPECT_EQ("started 1.0 1.0 finished", listener.Joined());
        Add(loader, "pending");
        // The run is already over, so this shows that shutdown also cancels an item waiting with
        // no run in progress.
        events.Shutdown();
        EXPECT_EQ("canceled pending", trace.back());
    }
    // Comes after the inner block has destroyed the loader and before events goes out of scope, so
    // the registry is not left pointing at a dead object.
    Opal::SetEventListenerRegistry(nullptr);
}

}  // namespace
