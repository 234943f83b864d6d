#include <gtest/gtest.h>
#include <signal.h>

#include "engine/os/KStopSignals.h"

namespace {

// Each signal only notes the request: the process goes on, the first signal
// is the one reported, and more (a second Ctrl+C, a late SIGTERM during the
// clean-up) change nothing.
TEST(KStopSignals, ASignalIsNotedAndNeverEndsTheProcess)
{
    ASSERT_TRUE(KStopSignals::install());
    ASSERT_TRUE(KStopSignals::install());  // a second call changes nothing
    for (int first : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(first);
        KStopSignals::reset();
        EXPECT_FALSE(KStopSignals::requested());
        EXPECT_EQ(KStopSignals::signalNumber(), 0);
        ASSERT_EQ(raise(first), 0);
        EXPECT_TRUE(KStopSignals::requested());
        EXPECT_EQ(KStopSignals::signalNumber(), first);
        ASSERT_EQ(raise(SIGTERM), 0);
        ASSERT_EQ(raise(SIGINT), 0);
        EXPECT_EQ(KStopSignals::signalNumber(), first);
    }
    KStopSignals::reset();
}

}  // namespace
