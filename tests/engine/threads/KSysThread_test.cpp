#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include "engine/threads/KSysEvent.h"
#include "engine/threads/KSysThread.h"
#include "engine/threads/KSysWorkerThread.h"
#include "tests/support/wait/StateWait.h"

namespace {

std::string currentThreadName()
{
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

struct EntryProbe {
    std::atomic<pid_t> tid{0};
    std::atomic<std::uint32_t> value{0};
    KSysEvent started;
    KSysEvent release;
};

void probeEntry(void* argument, std::uint32_t value)
{
    auto* probe = static_cast<EntryProbe*>(argument);
    probe->value = value;
    probe->tid = gettid();
    probe->started.set();
    probe->release.wait(-1);
}

TEST(KSysThread, RunsEntryWithItsArgumentsAndReportsTheEnd)
{
    EntryProbe probe;
    KSysThread thread;
    EXPECT_FALSE(thread.hasThread());
    thread.waitForEnd();  // no thread: nothing
    ASSERT_TRUE(thread.start(&probeEntry, &probe, 77));
    EXPECT_FALSE(thread.start(&probeEntry, &probe, 1));  // one thread per record
    ASSERT_TRUE(probe.started.wait(testsupport::kStateWaitMs));
    EXPECT_EQ(probe.value.load(), 77u);
    EXPECT_FALSE(thread.isFinished());
    probe.release.set();
    thread.waitForEnd();
    EXPECT_TRUE(thread.isFinished());
}

TEST(KSysThread, LowestPriorityIsNiceNineteen)
{
    // Requested before and after the thread has begun: both paths end at 19.
    for (bool beforeRunning : {true, false}) {
        EntryProbe probe;
        KSysThread thread;
        ASSERT_TRUE(thread.start(&probeEntry, &probe, 0));
        if (beforeRunning)
            thread.setPriority(-1);
        ASSERT_TRUE(probe.started.wait(testsupport::kStateWaitMs));
        thread.setPriority(7);  // out of range: ignored
        if (!beforeRunning)
            thread.setPriority(-1);
        EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(probe.tid.load())), 19)
            << "beforeRunning=" << beforeRunning;
        probe.release.set();
        thread.waitForEnd();
    }
}

// The entry records its class when started, then, once released, waits (at
// most 10 s) to be lifted out of the idle class and records the class it ends
// in.
struct ClassProbe {
    std::atomic<pid_t> tid{0};
    std::atomic<int> classAtEnd{-1};
    KSysEvent started;
    KSysEvent release;
};

void classEntry(void* argument, std::uint32_t)
{
    auto* probe = static_cast<ClassProbe*>(argument);
    probe->tid = gettid();
    probe->started.set();
    probe->release.wait(-1);
    const auto deadline = testsupport::StateDeadline();
    while (sched_getscheduler(0) == SCHED_IDLE && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    probe->classAtEnd = sched_getscheduler(0);
}

// Leaving the idle class needs the privilege or a nice limit that allows the
// thread's nice value.
bool MayLeaveTheIdleClass()
{
    rlimit limit{};
    return geteuid() == 0 || (getrlimit(RLIMIT_NICE, &limit) == 0 && limit.rlim_cur >= 20);
}

TEST(KSysThread, AnIdleThreadIsLiftedToTheNormalClassBeforeItIsWaitedFor)
{
    if (!MayLeaveTheIdleClass())
        GTEST_SKIP() << "this user may not lift a thread out of the idle class";
    for (bool beforeRunning : {true, false}) {
        SCOPED_TRACE(beforeRunning ? "asked before the thread began" : "asked while it runs");
        ClassProbe probe;
        KSysThread thread;
        ASSERT_TRUE(thread.start(&classEntry, &probe, 0));
        if (beforeRunning)
            thread.setIdleClass();
        ASSERT_TRUE(probe.started.wait(testsupport::kStateWaitMs));
        if (!beforeRunning)
            thread.setIdleClass();
        EXPECT_EQ(sched_getscheduler(probe.tid.load()), SCHED_IDLE);
        probe.release.set();
        thread.waitForEnd();
        EXPECT_EQ(probe.classAtEnd.load(), SCHED_OTHER) << "the thread was waited for in the idle class";
    }
}

TEST(KSysThread, NamesAreCutToFifteenBytesOnCharacterBoundaries)
{
    const struct {
        const char* given;
        const char* expected;
    } cases[] = {
        {"Short", "Short"},
        {"BackgroundTaskWorkerThread", "BackgroundTaskW"},
        {"abcdefghijklmno", "abcdefghijklmno"},
        {"abcdefghijklmn\xE2\x82\xAC", "abcdefghijklmn"},  // a euro sign would be split
        {"abcdefghijkl\xE2\x82\xAC", "abcdefghijkl\xE2\x82\xAC"},
    };
    for (const auto& c : cases) {
        std::string seen;
        std::thread([&] {
            KSysThread::setCurrentName(c.given);
            seen = currentThreadName();
        }).join();
        EXPECT_EQ(seen, c.expected) << c.given;
    }
}

// A worker whose body counts its runs and can be held inside a run.
class ProbeWorker : public KSysWorkerThread {
public:
    ProbeWorker() : KSysWorkerThread("ProbeWorker") {}
    ~ProbeWorker() override { stopAndWaitForEnd(); }

    std::atomic<int> runs{0};
    std::atomic<bool> holdFirstRun{false};
    KSysEvent inFirstRun;
    KSysEvent releaseFirstRun;
    std::string threadName;

protected:
    void run() override
    {
        if (++runs == 1) {
            threadName = currentThreadName();
            if (holdFirstRun) {
                inFirstRun.set();
                releaseFirstRun.wait(-1);
            }
        }
    }
};

TEST(KSysWorkerThread, StartReturnsIdleAndOnlyOnce)
{
    ProbeWorker worker;
    EXPECT_FALSE(worker.isStarted());
    EXPECT_FALSE(worker.isIdle());
    worker.waitIdle();  // not started: returns at once
    ASSERT_TRUE(worker.start("unused"));
    EXPECT_TRUE(worker.isStarted());
    EXPECT_TRUE(worker.isIdle());
    EXPECT_FALSE(worker.start(nullptr));
    EXPECT_EQ(worker.runs.load(), 0);
}

TEST(KSysWorkerThread, WakeRunsTheBodyOnceOnItsNamedThread)
{
    ProbeWorker worker;
    ASSERT_TRUE(worker.start());
    worker.wake();
    worker.waitIdle();
    EXPECT_EQ(worker.runs.load(), 1);
    EXPECT_EQ(worker.threadName, "ProbeWorker");
    EXPECT_TRUE(worker.isIdle());
}

TEST(KSysWorkerThread, WakesDuringARunCoalesceIntoOneMoreRun)
{
    ProbeWorker worker;
    worker.holdFirstRun = true;
    ASSERT_TRUE(worker.start());
    worker.wake();
    ASSERT_TRUE(worker.inFirstRun.wait(testsupport::kStateWaitMs));
    for (int i = 0; i < 3; ++i)
        worker.wake();
    EXPECT_FALSE(worker.isIdle());
    worker.releaseFirstRun.set();
    worker.waitIdle();
    EXPECT_EQ(worker.runs.load(), 2);
}

TEST(KSysWorkerThread, StopOnAnIdleWorkerEndsItsThread)
{
    ProbeWorker worker;
    ASSERT_TRUE(worker.start());
    const auto before = std::chrono::steady_clock::now();
    worker.stop(true);
    // Far below the 10-second limit; the bound only catches a stop that
    // fell through to its timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_TRUE(worker.isStopRequested());
    worker.getThread()->waitForEnd();
    EXPECT_FALSE(worker.isStarted());
    EXPECT_TRUE(worker.isIdle());
    EXPECT_EQ(worker.runs.load(), 0);  // the stop wake-up does not run the body
    worker.wake();                     // after the end: no effect, no hang
    worker.stop(true);
    EXPECT_FALSE(worker.start());  // never restarted
}

TEST(KSysWorkerThread, DestroyingAStartedWorkerStopsAndJoinsIt)
{
    auto* worker = new ProbeWorker;
    ASSERT_TRUE(worker->start());
    worker->wake();
    delete worker;  // must neither hang nor leave the thread behind
}

class ThrowingWorker : public KSysWorkerThread {
public:
    ThrowingWorker() : KSysWorkerThread("ThrowingWorker") {}
    ~ThrowingWorker() override { stopAndWaitForEnd(); }

protected:
    void run() override { throw std::runtime_error("body failed"); }
};

// The exception reaches std::terminate, which names it and aborts: any other
// death (a crash, a sanitizer report) is a different fault.
TEST(KSysWorkerThreadDeathTest, AnExceptionFromTheBodyEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ThrowingWorker worker;
            worker.start();
            worker.wake();
            worker.waitIdle();
        },
        ::testing::KilledBySignal(SIGABRT),
        "terminate called after throwing an instance of 'std::runtime_error'.*body failed");
}

}  // namespace
