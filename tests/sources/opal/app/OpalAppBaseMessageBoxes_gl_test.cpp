// Message boxes asked for while the main loop runs with its game thread: a
// box asked for in the update pass waits for the end of the pass and is
// shown on the window's thread with no update running; a box a worker asks
// for after the loop's last pass is shown at the loop's end, never lost.
// The application runs on the in-memory device in a real window.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "engine/render/gl/KRenderSystemGL.h"
#include "engine/threads/RunnableTask.h"
#include "engine/threads/TaskQueues.h"
#include "engine/window/KMessageBox.h"
#include "engine/window/KWindow.h"
#include "engine/window/KWindowServices.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/font/FontFiles.h"
#include "sources/opal/shell/EventListener.h"
#include "sources/opal/shell/UpdateFrameScope.h"
#include "tests/support/render/MockRenderSystem.h"
#include "tests/support/temp/TempFolder.h"
#include "tests/support/wait/StateWait.h"

namespace {

KRenderSystem* MakeMockDevice()
{
    return new mockrender::MockRenderSystem();
}

// What the stand-in for the system's box saw when it was shown.
struct Shown {
    std::atomic<int> count{0};
    std::atomic<bool> besideAnUpdate{false};
    std::atomic<bool> offTheWindowsThread{false};
    std::atomic<bool> whileTheFrameWaited{false};
};
Shown g_shown;
std::atomic<bool> g_frameWaits{false};

int RecordingPresenter(const char*, const char*, const char* const*, int)
{
    ++g_shown.count;
    if (!Opal::MayTouchTrees())
        g_shown.besideAnUpdate = true;
    KWindow* window = KSystem::getGameWindow();
    if (window == nullptr || !window->isWindowThread())
        g_shown.offTheWindowsThread = true;
    if (g_frameWaits.load())
        g_shown.whileTheFrameWaited = true;
    return 0;
}

class Heard : public KMessageBoxListener {
public:
    void onMessageBoxResult(int result) override
    {
        last = result;
        ++results;
    }
    std::atomic<int> results{0};
    std::atomic<int> last{-2};
};

class BoxApp : public Opal::OpalAppBase {
public:
    BoxApp()
    {
        m_company = "VeltraTest";
        m_title = "Boxes " + std::to_string(getpid());
        m_windowed = true;
        SetRenderPreference(1);
    }
    std::string LogText() const
    {
        std::ifstream in(GetLogPath().c_str());
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Holds the main thread's pass of the asking frame after its flip until
    // the box was asked for: a show placed anywhere in the pass finds it.
    void FrameDrawnHook() override
    {
        if (++passes == kAskingFrame)
            (void)testsupport::PollUntil([this] { return asked.load(); });
    }
    static constexpr int kAskingFrame = 3;
    int passes = 0;
    std::atomic<bool> asked{false};
};

// In the update pass of the asking frame, on the game thread, asks for a box
// and keeps the frame running a while: a box shown beside the pass would be
// shown meanwhile.
class AskingListener : public Opal::EventListener {
public:
    explicit AskingListener(BoxApp& app) : EventListener(kUpdateEvents), m_app(app) {}
    void UpdateF(float) override
    {
        if (++frames != BoxApp::kAskingFrame)
            return;
        g_frameWaits = true;
        answer = KSystem::showMessageBox(&heard, "Title", "Asked for in the update pass", "OK", nullptr, nullptr);
        m_app.asked = true;
        // Only to show that nothing is shown while this frame runs.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (g_shown.count.load() == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        g_frameWaits = false;
    }
    std::atomic<int> frames{0};
    std::atomic<int> answer{-2};
    Heard heard;

private:
    BoxApp& m_app;
};

class MessageBoxesInTheLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::make_unique<TempFolder>("appboxes");
        m_root = m_folder->path();
        setenv("XDG_DATA_HOME", m_root.c_str(), 1);
        KSystem::setRenderSystemFactory(K_RENDER_OPENGL, &MakeMockDevice);
        std::filesystem::create_directories(m_root + "/fonts/");
        Opal::SetSystemFontsFolderForTests((m_root + "/fonts/").c_str());
        g_shown.count = 0;
        g_shown.besideAnUpdate = false;
        g_shown.offTheWindowsThread = false;
        g_shown.whileTheFrameWaited = false;
        KSystem::setMessageBoxPresenter(&RecordingPresenter);
    }
    void TearDown() override
    {
        KSystem::setMessageBoxPresenter(nullptr);
        Opal::SetSystemFontsFolderForTests("");
        KRenderSystemGL::registerWithWindow();
        m_folder.reset();
    }
    std::unique_ptr<TempFolder> m_folder;
    std::string m_root;
};

TEST_F(MessageBoxesInTheLoop, ABoxFromTheUpdatePassIsShownAfterThePassOnTheWindowsThread)
{
    BoxApp app;
    ASSERT_TRUE(app.Init());
    ASSERT_TRUE(app.IsUsingGameThread());
    AskingListener listener(app);
    app.SetFrameLimit(BoxApp::kAskingFrame + 2);
    app.MainLoop();
    ASSERT_TRUE(app.asked) << "the asking frame never ran";
    EXPECT_EQ(listener.answer, -1) << "the update pass goes on at once";
    EXPECT_EQ(g_shown.count, 1);
    EXPECT_FALSE(g_shown.whileTheFrameWaited) << "the box was shown while the update pass ran";
    EXPECT_FALSE(g_shown.besideAnUpdate) << "the box was shown while the game thread ran an update";
    EXPECT_FALSE(g_shown.offTheWindowsThread);
    EXPECT_EQ(listener.heard.results, 1);
    EXPECT_EQ(listener.heard.last, 0);
    EXPECT_EQ(KSystem::waitingMessageBoxes(), 0);
}

// A worker's task, posted in the first frame, asks for a box once the loop
// has ended: after the last pass, while the end waits for the workers.
TEST_F(MessageBoxesInTheLoop, ABoxAWorkerAsksForAfterTheLastPassIsShownAtTheEnd)
{
    BoxApp app;
    ASSERT_TRUE(app.Init());
    Heard heard;
    std::atomic<bool> running{false};
    std::atomic<bool> askedAfterTheLoop{false};
    KSystem::postBackgroundTask(new Opal::RunnableTask<void>(
        [&] {
            running = true;
            (void)testsupport::PollUntil([&] { return app.IsShuttingDown(); });
            askedAfterTheLoop = app.IsShuttingDown();
            (void)KSystem::showMessageBox(&heard, "", "Asked for by a worker at the end", "OK", nullptr, nullptr);
        },
        Opal::RunnableTaskBase::kBackground));
    ASSERT_TRUE(testsupport::PollUntil([&] { return running.load(); })) << "the worker never took the task";
    app.SetFrameLimit(2);
    app.MainLoop();
    EXPECT_TRUE(askedAfterTheLoop);
    EXPECT_EQ(g_shown.count, 1) << "the box was lost";
    EXPECT_FALSE(g_shown.offTheWindowsThread);
    EXPECT_EQ(heard.results, 1);
    EXPECT_EQ(KSystem::waitingMessageBoxes(), 0);
    const std::string log = app.LogText();
    EXPECT_NE(log.find("OPAL: 1 message box(es) asked for after the last frame shown at the end"), std::string::npos)
        << log;
}

}  // namespace
