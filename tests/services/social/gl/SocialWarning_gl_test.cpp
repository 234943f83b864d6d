// The social warning with the game's window open in full screen (run under
// xvfb-run). The warning is posted to the main-thread job queue, which the
// social helper's update pumps in the update pass: on the game thread, or on
// the window's thread while the shell holds boxes for the pass.

#include "services/social/SocialWarning.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/threads/TaskQueues.h"
#include "engine/window/KMessageBox.h"
#include "services/social/MainThreadJobQueue.h"
#include "tests/support/display/RecordedBoxes.h"
#include "tests/support/opal/TestGameWindow.h"

namespace {

using testsupport::RecordBox;
using testsupport::ShownBox;
using testsupport::ShownBoxes;

// Pumped in the update pass, the warning's system box waits: the queue's job
// asks for it, nothing is shown and the window stays in full screen. The
// shell then shows it between frames, on the window's thread, with the
// warning's title and text and out of full screen; the next pass's pump
// brings full screen back.
TEST(SocialWarningWindow, AWarningPumpedInTheUpdatePassWaitsAndIsShownBetweenFramesOutOfFullScreen)
{
    testsupport::TestGameWindow window;
    VELTRA_NEED_DISPLAY(window.started, KPlatform::lastError());
    ASSERT_TRUE(window.Open());
    ASSERT_TRUE(window.window->toggleFullscreen(true));
    MainThreadJobQueue::Clear();
    SetSocialWarningPresenter(nullptr);
    KSystem::setMessageBoxPresenter(&RecordBox);
    struct Restore {
        ~Restore()
        {
            KSystem::holdMessageBoxes(false);
            KSystem::setMessageBoxPresenter(nullptr);
        }
    } restore;
    const struct {
        const char* where;
        bool gameThread;
    } cases[] = {
        {"pumped on the game thread", true},
        {"pumped on the window's thread", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        ShownBoxes().clear();
        PostSocialWarning("Warning", "Please check your internet connection");
        KSystem::holdMessageBoxes(true);
        if (c.gameThread) {
            std::thread([] {
                KSystem::setMainThread();
                MainThreadJobQueue::Pump();
            }).join();
            KSystem::setMainThread();
        } else {
            MainThreadJobQueue::Pump();
        }
        EXPECT_EQ(MainThreadJobQueue::GetCount(), 0) << "the warning's job ran";
        EXPECT_TRUE(ShownBoxes().empty()) << "no box is shown in the update pass";
        EXPECT_EQ(KSystem::waitingMessageBoxes(), 1);
        EXPECT_TRUE(window.window->isFullscreen()) << "nothing touched the window";
        KSystem::holdMessageBoxes(false);

        EXPECT_EQ(KSystem::showWaitingMessageBoxes(), 1);
        ASSERT_EQ(ShownBoxes().size(), 1u);
        EXPECT_EQ(ShownBoxes()[0].title, "Warning");
        EXPECT_EQ(ShownBoxes()[0].text, "Please check your internet connection");
        EXPECT_FALSE(ShownBoxes()[0].fullscreen) << "the box is shown in a window";
        EXPECT_EQ(ShownBoxes()[0].thread, std::this_thread::get_id());
        EXPECT_EQ(KSystem::waitingMessageBoxes(), 0);
        window.window->processMessages();
        EXPECT_TRUE(window.window->isFullscreen()) << "full screen comes back at the next pump";
    }
}

}  // namespace
