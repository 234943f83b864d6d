// The copy of the process that shows a message box, made here by a plain
// fork() between begin and end, as the window system's library makes it. The
// test process holds a handler of SIGTERM that only notes it, as the program
// does: a copy that kept it would never end.

#include "platform/window/KMessageBoxCopy.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "tests/support/process/ChildExit.h"
#include "tests/support/wait/StateWait.h"

namespace {

std::atomic<int> g_noted{0};

extern "C" void NoteSignal(int number)
{
    g_noted.store(number);
}

// The program's handler of SIGTERM in place for the test's life.
class MessageBoxCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        struct sigaction noting;
        std::memset(&noting, 0, sizeof noting);
        noting.sa_handler = NoteSignal;
        sigemptyset(&noting.sa_mask);
        ASSERT_EQ(sigaction(SIGTERM, &noting, &m_before), 0);
        KPlatform::allowMessageBoxes();
    }
    void TearDown() override
    {
        KPlatform::endShowingMessageBox();
        KPlatform::allowMessageBoxes();
        sigaction(SIGTERM, &m_before, nullptr);
    }

    // A copy that says when it runs, then waits for signals for good.
    static pid_t StartCopy()
    {
        int ready[2];
        if (pipe(ready) != 0)
            return -1;
        const pid_t child = fork();
        if (child == 0) {
            testsupport::EndOnSanitizerReport();
            close(ready[0]);
            const char one = 1;
            (void)!write(ready[1], &one, 1);
            for (;;)
                pause();
        }
        close(ready[1]);
        char one = 0;
        const bool started = child > 0 && read(ready[0], &one, 1) == 1;
        close(ready[0]);
        return started ? child : -1;
    }

    // The copy's wait status once it ended; false (and the copy killed)
    // when it still ran at the state deadline.
    static bool Ended(pid_t child, int& status)
    {
        if (testsupport::PollUntil([&] { return waitpid(child, &status, WNOHANG) == child; }))
            return true;
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return false;
    }

    struct sigaction m_before;
};

// The program's stop, or a signal to the copy itself, ends a box's copy.
TEST_F(MessageBoxCopy, AStopSignalEndsTheCopyThatShowsTheBox)
{
    const struct {
        const char* what;
        bool byTheProgram;
    } cases[] = {{"the program's stop", true}, {"SIGTERM to the copy", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KPlatform::allowMessageBoxes();
        ASSERT_TRUE(KPlatform::beginShowingMessageBox());
        const pid_t copy = StartCopy();
        ASSERT_GT(copy, 0);
        if (c.byTheProgram)
            KPlatform::stopMessageBoxes();
        else
            kill(copy, SIGTERM);
        int status = 0;
        ASSERT_TRUE(Ended(copy, status)) << "the box's copy still runs";
        EXPECT_TRUE(testsupport::KilledBy(status, SIGTERM));
        KPlatform::endShowingMessageBox();
        EXPECT_EQ(KPlatform::messageBoxesStopped(), c.byTheProgram);
        EXPECT_EQ(KPlatform::beginShowingMessageBox(), !c.byTheProgram) << "later boxes are refused after a stop";
        KPlatform::endShowingMessageBox();
    }
    EXPECT_EQ(g_noted.load(), 0) << "the test process itself got no signal";
}

// A stop that comes after the box began and before its copy runs ends the
// copy as it starts.
TEST_F(MessageBoxCopy, AStopBeforeTheCopyRunsEndsItAtOnce)
{
    ASSERT_TRUE(KPlatform::beginShowingMessageBox());
    KPlatform::stopMessageBoxes();
    const pid_t copy = fork();
    if (copy == 0) {
        testsupport::EndOnSanitizerReport();
        for (;;)
            pause();
    }
    ASSERT_GT(copy, 0);
    int status = 0;
    ASSERT_TRUE(Ended(copy, status)) << "the box's copy still runs";
    EXPECT_TRUE(testsupport::ExitedWith(status, 1));
}

}  // namespace
