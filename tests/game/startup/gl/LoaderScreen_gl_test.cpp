// The loader's library error with the application's window open in full
// screen (run under xvfb-run). A blocking library load reports its error on
// the thread that loads: the game thread, or the window's thread while the
// shell holds boxes for the update pass.

#include "game/startup/LoaderScreen.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/gl/KRenderSystemGL.h"
#include "engine/threads/TaskQueues.h"
#include "engine/window/KMessageBox.h"
#include "engine/window/KWindow.h"
#include "game/startup/StartupFlow.h"
#include "sources/opal/app/OpalAppBase.h"
#include "tests/support/display/RecordedBoxes.h"
#include "tests/support/temp/TempFolder.h"

namespace {

using testsupport::RecordBox;
using testsupport::ShownBox;
using testsupport::ShownBoxes;

// The application with its window, starting in full screen; it counts the
// closed boxes of its ShowMessageBox.
class FullScreenApp : public Opal::OpalAppBase {
public:
    FullScreenApp()
    {
        m_company = "VeltraTest";
        m_title = "Loader " + std::to_string(getpid());
        m_windowed = false;
        SetRenderPreference(1);
    }
    void AfterMessageBoxHook() override
    {
        ++closedBoxes;
        closedOn = std::this_thread::get_id();
    }
    int closedBoxes = 0;
    std::thread::id closedOn;
};

class NoFlow : public StartupFlow {
    void RemoveLogoScreens() override {}
    void RegisterGameScreens() override {}
    void PrepareMainMenu() override {}
    void ShowMainMenu() override {}
    bool IsUnattendedRun() const override { return false; }
};

class LoaderWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        KRenderSystemGL::registerWithWindow();
    }
    void TearDown() override
    {
        KSystem::holdMessageBoxes(false);
        KSystem::setMessageBoxPresenter(nullptr);
        unsetenv("XDG_DATA_HOME");
    }

    TempFolder folder{"loadergl"};
};

// A library error reported in the update pass asks for the program's box,
// which waits: nothing is shown, the window stays in full screen and the
// load goes on. The shell then shows it between frames, on the window's
// thread, with the error as its text and out of full screen; the
// application hears it closed there, and the next pass's pump brings full
// screen back.
TEST_F(LoaderWindow, ALibraryErrorInTheUpdatePassWaitsAndIsShownBetweenFramesOutOfFullScreen)
{
    FullScreenApp app;
    ASSERT_TRUE(app.Init());
    KWindow* window = app.GetWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isFullscreen());
    KSystem::setMessageBoxPresenter(&RecordBox);
    NoFlow flow;
    auto loader = std::make_unique<LoaderScreen>(&flow, false);
    // As a font that does not load describes itself.
    const std::string error = "Failed to load font: fonts/main.fnt";
    const struct {
        const char* where;
        bool gameThread;
    } cases[] = {
        {"reported on the game thread", true},
        {"reported on the window's thread", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        ShownBoxes().clear();
        const int closedBefore = app.closedBoxes;
        KSystem::holdMessageBoxes(true);
        bool goesOn = false;
        if (c.gameThread) {
            std::thread([&] {
                KSystem::setMainThread();
                goesOn = loader->OnLibraryError(nullptr, error.c_str());
            }).join();
            KSystem::setMainThread();
        } else {
            goesOn = loader->OnLibraryError(nullptr, error.c_str());
        }
        EXPECT_TRUE(goesOn) << "the load goes on";
        EXPECT_TRUE(ShownBoxes().empty()) << "no box is shown in the update pass";
        EXPECT_EQ(KSystem::waitingMessageBoxes(), 1);
        EXPECT_EQ(app.closedBoxes, closedBefore);
        EXPECT_TRUE(window->isFullscreen()) << "nothing touched the window";
        KSystem::holdMessageBoxes(false);

        EXPECT_EQ(KSystem::showWaitingMessageBoxes(), 1);
        ASSERT_EQ(ShownBoxes().size(), 1u);
        EXPECT_EQ(ShownBoxes()[0].text, error);
        EXPECT_FALSE(ShownBoxes()[0].fullscreen) << "the box is shown in a window";
        EXPECT_EQ(ShownBoxes()[0].thread, std::this_thread::get_id());
        EXPECT_EQ(app.closedBoxes, closedBefore + 1);
        EXPECT_EQ(app.closedOn, std::this_thread::get_id());
        EXPECT_EQ(KSystem::waitingMessageBoxes(), 0);
        window->processMessages();
        EXPECT_TRUE(window->isFullscreen()) << "full screen comes back at the next pump";
    }
}

}  // namespace
