/*
 * Measures rates, samples and section times against a clock that the tests set by hand, so the
 * expected figures are exact. FakeClockTest installs FakeClock for each test and removes it
 * afterwards; time then moves only when a test writes g_now, which counts milliseconds.
 */
#include "sources/opal/shell/PerfMonitor.h"

#include <gtest/gtest.h>

#include "sources/opal/shell/EventListenerManager.h"
#include "sources/opal/shell/ShellClock.h"

namespace {

uint32_t g_now = 0;
uint32_t FakeClock()
{
    return g_now;
}

class FakeClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_now = 0;
        Opal::SetShellClock(&FakeClock);
    }
    void TearDown() override { Opal::SetShellClock(nullptr); }
};

using RateCounterTest = FakeClockTest;

TEST_F(RateCounterTest, RateFromTicksAndNoDivisionByZero)
{
    Opal::RateCounter counter("fps");
    counter.Tick();  // starts at time 0
    // Sixty ticks over 1.5 s make 40 per second; with the tick at 1500 included, 61 / 1.5 = 40.67
    // still reads 40 as a whole number.
    for (int i = 0; i < 60; ++i) {
        g_now = 10 + i;
        counter.Tick();
    }
    g_now = 1500;
    counter.Tick();
    EXPECT_EQ(counter.GetRate(), 40);
    EXPECT_EQ(counter.ToString(), "fps:  40 Hz");

    Opal::RateCounter still("still");
    still.Tick();
    still.Tick();
    still.Recompute();  // no time has passed
    EXPECT_EQ(still.GetRate(), 0);
    EXPECT_EQ(still.ToString(), "still: -");
}

using PerfMonitorTest = FakeClockTest;

TEST_F(PerfMonitorTest, OneStartGivesOneSampleAndChangesCompareTheLastTwo)
{
    Opal::EventListenerManager manager;
    Opal::SetEventListenerRegistry(&manager);
    {
        Opal::PerfMonitor monitor;
        EXPECT_EQ(monitor.GetLastChange().drawDifference, 0);
        int calls = 0;
        auto run = [&](int draws) {
            monitor.Start(1.0f, [&](const Opal::PerfMonitorSample&) { ++calls; });
            // Takes 111 steps of 10 ms, or 1110 ms, which is enough to pass the one second asked
            // for. Draws happen in the first steps only: run(60) draws 60 times, run(45) 45 times.
            for (int ms = 0; ms <= 1100; ms += 10) {
                g_now += 10;
                manager.Update();
                if (ms < draws * 10)
                    manager.Draw(nullptr);
            }
        };
        run(60);
        ASSERT_EQ(monitor.GetHistory().size(), 1u);
        // A single sample has nothing to be compared with, so the change stays 0.
        EXPECT_EQ(monitor.GetLastChange().drawRatio, 0.0f);
        run(45);
        EXPECT_EQ(calls, 2);
        ASSERT_EQ(monitor.GetHistory().size(), 2u);
        const Opal::PerfMonitorChange change = monitor.GetLastChange();
        EXPECT_EQ(change.drawDifference, monitor.GetHistory()[1].drawRate - monitor.GetHistory()[0].drawRate);
        EXPECT_LT(change.drawRatio, 0.0f);
    }
    // The monitor is already destroyed here; the manager is unregistered before it goes out of
    // scope itself.
    manager.ApplyPending();
    Opal::SetEventListenerRegistry(nullptr);
}

using ProfilerTest = FakeClockTest;

TEST_F(ProfilerTest, ReportSortsSectionsByTotal)
{
    Opal::Profiler::Start();
    g_now = 100;
    Opal::Profiler::Stop();
    EXPECT_EQ(Opal::Profiler::Report(), "Total Time: 100 ms\n");

    g_now = 0;
    Opal::Profiler::Start();
    Opal::Profiler::Begin("small");
    g_now = 10;
    Opal::Profiler::End("small");
    Opal::Profiler::Begin("big");
    // The outer pair runs from 10 to 60, giving 50 ms once. Both calls count, so the average is 50
    // / 2 = 25 ms, and the share is 50 of 100 ms.
    Opal::Profiler::Begin("big");  // nested: counted once in time
    g_now = 60;
    Opal::Profiler::End("big");
    Opal::Profiler::End("big");
    // Ending a section that never began adds no line to the report.
    Opal::Profiler::End("unknown");
    g_now = 100;
    Opal::Profiler::Stop();
    EXPECT_EQ(Opal::Profiler::Report(),
              "Total Time: 100 ms\n"
              "big (2 calls, %50.00 time): 50ms (25.00ms avg, 50ms max)\n"
              "small (1 calls, %10.00 time): 10ms (10.00ms avg, 10ms max)\n");
}

TEST(TimeStat, MinMaxAverageText)
{
    Opal::TimeStat stat("Loop Time  ");
    stat.Add(2.0);
    stat.Add(4.0);
    EXPECT_EQ(stat.ToString(), "Loop Time   [Min:2.00 Max:4.00 Avg:3.00]");
}

}  // namespace
