/*
 * Drives the state machine through callbacks that leave a trace and through its own history text.
 * The tests cover the order of nested transitions, starting without a name, and how events behave
 * before, during and after a run.
 */
#include "sources/opal/shell/OpalFSM.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Opal::OpalFSM;

TEST(OpalFSM, GotoRequestedDuringAChangeIsQueuedAndRunAfterIt)
{
    OpalFSM fsm("m");
    std::vector<std::string> trace;
    fsm.AddState("A", [&] { trace.push_back("enter A"); });
    fsm.AddState("B", [&] { trace.push_back("enter B"); });
    fsm.AddState("C", [&] { trace.push_back("enter C"); });
    // Leaving A for C asks for B in the middle of that change. The request waits until C has been
    // entered, so the machine passes through C and ends in B.
    fsm.GetState("A").onExit = [&] {
        trace.push_back("exit A");
        fsm.GotoState("B");
    };
    fsm.Start("A");
    fsm.GotoState("C");
    EXPECT_EQ(trace, (std::vector<std::string>{"enter A", "exit A", "enter C", "enter B"}));
    EXPECT_EQ(fsm.GetCurrentStateName(), "B");
}

TEST(OpalFSM, StartWithEmptyNameUsesPrestartOrNotes)
{
    OpalFSM without("m");
    without.SetLogging(true, false);
    without.Start("");
    ASSERT_FALSE(without.GetHistory().empty());
    EXPECT_EQ(without.GetHistory().back(), "m.[INVALID!]: Could Not Start State: PRESTART");
    // A failed start still counts as running, though the history shows no valid current state.
    EXPECT_TRUE(without.IsRunning());

    OpalFSM with("m");
    bool entered = false;
    with.AddState("PRESTART", [&] { entered = true; });
    with.Start("");
    EXPECT_TRUE(entered);
    EXPECT_EQ(with.GetCurrentStateName(), "PRESTART");
}

TEST(OpalFSM, EventsHistoryCaseAndStop)
{
    OpalFSM fsm("m");
    fsm.SetLogging(true, false);
    int handled = 0, entered = 0, stopped = 0;
    fsm.SetStopCallback([&] { ++stopped; });
    fsm.AddState("Idle", [&] { ++entered; }).GetEventHandler("Ping") = [&] { ++handled; };
    // With no state entered yet, the event is written to the history but reaches no handler.
    fsm.SendEvent("ping");
    EXPECT_EQ(fsm.GetHistory(), (std::vector<KString>{"m.[INVALID!] + {ping}"}));
    EXPECT_EQ(handled, 0);

    fsm.Start("Idle");
    fsm.SendEvent("PING");
    EXPECT_EQ(handled, 1);
    fsm.GotoState("idle");  // same state in other letter case: nothing
    EXPECT_EQ(entered, 1);
    // An unknown name leaves Idle as the current state, and the refusal goes to the history.
    fsm.GotoState("Nowhere");
    EXPECT_EQ(fsm.GetHistory().back(), "m.[Idle]: Could Not Goto State: Nowhere");

    fsm.Stop();
    EXPECT_FALSE(fsm.IsRunning());
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(fsm.GetCurrentStateName(), "POSTEXIT");
    fsm.SendEvent("PING");
    EXPECT_EQ(handled, 1);
}

}  // namespace
