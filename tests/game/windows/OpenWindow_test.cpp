/*
 * Checks the one call that opens a dialog in a window, fills it and shows it, answering the window
 * or null. The options passed to it carry the callbacks, the fill step, a ready-made window and a
 * delay before the show. The tests look at both ends of a window's life: what is on the screen and
 * in the manager while it is open, and that nothing is left of it after a close or a refusal.
 */
#include "game/windows/OpenWindow.h"

#include <gtest/gtest.h>

#include "tests/game/windows/WindowsTestSupport.h"
#include "tests/support/log/LogCapture.h"

using namespace windows_test;

namespace {

class OpenWindowTest : public WindowsTest {
protected:
    OpenWindowTest() { dialog = AddDialog("WindowTest"); }

    // The windows on the screen, closing ones included.
    int Windows()
    {
        int windows = 0;
        for (const OpalAnimation::ChildEntry& entry : screen->GetChildren())
            if (dynamic_cast<WindowController*>(entry.child) != nullptr)
                ++windows;
        return windows;
    }

    // The library's own object, not a copy. Its parent is null while no window shows it, which is
    // how the tests tell whether it is in the manager.
    DialogData* dialog = nullptr;
};

}  // namespace

TEST_F(OpenWindowTest, TheShownWindowIsAnsweredAndItsResultReachesBothCallbacks)
{
    Log log;
    WindowController* window =
        OpenWindow("WindowTest", screen,
                   {.onClose = [&log](const KString& r) { log.push_back("close " + std::string(r.c_str())); },
                    .onClosed = [&log](const KString& r) { log.push_back("closed " + std::string(r.c_str())); }});
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetDialog(), dialog);
    EXPECT_NE(dialog->GetParent(), nullptr) << "the dialog is in the manager";
    EXPECT_TRUE(dialog->visible);
    EXPECT_EQ(Windows(), 1);

    // The first steps make the window ready for the click, the second ones let the close end; the
    // dialog has no lists to wait for.
    Steps(2);
    dialog->OnButtonClickedByName("Ok");
    Steps(2);
    EXPECT_EQ(log, (Log{"close Ok", "closed Ok"}));
    Frame();
    EXPECT_EQ(Windows(), 0) << "the window deleted itself once closed";
}

TEST_F(OpenWindowTest, NothingToShowAnswersNoneAndLeavesNothingBehind)
{
    // The flag fillAnswer also tells the two cases apart: it is true only for the missing dialog,
    // whose fill step must never run.
    struct Case {
        const char* what;
        const char* dialog;
        bool fillAnswer;
        const char* line;
    };
    const Case cases[] = {
        {"a missing dialog", "NoSuchDialog", true, "WARNING: GAME: no dialog \"NoSuchDialog\" to show"},
        {"a fill step that refuses", "WindowTest", false, "GAME: the window \"WindowTest\" has nothing to show"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::LogCapture capture;
        auto* window = new WindowBase(screen, nullptr);
        // Taken before the call, because the window is handed over and deletes itself even when
        // nothing is shown. The plain pointer is of no use after the Frame below.
        const std::weak_ptr<OpalAnimation::DisplayObject> alive = window->GetWeakRef();
        int fills = 0;
        int callbacks = 0;
        const auto called = [&callbacks](const KString&) { ++callbacks; };
        EXPECT_EQ(OpenWindow(c.dialog, screen,
                             {.window = window,
                              .fill =
                                  [&fills, &c](Opal::Dialog&) {
                                      ++fills;
                                      return c.fillAnswer;
                                  },
                              .onClose = called,
                              .onClosed = called}),
                  nullptr);
        EXPECT_EQ(fills, c.fillAnswer ? 0 : 1) << "a missing dialog is never filled";
        Steps(2);
        Frame();
        EXPECT_TRUE(alive.expired()) << "the window deleted itself";
        EXPECT_EQ(Windows(), 0);
        EXPECT_EQ(dialog->GetParent(), nullptr) << "no dialog stays in the manager";
        EXPECT_EQ(callbacks, 0);
        EXPECT_TRUE(capture.contains(c.line)) << capture.text();
    }
}

TEST_F(OpenWindowTest, AShowDelayHoldsTheDialogTransparentThenGivesBackTheAlphaItOpenedWith)
{
    // The alpha comes back, not 1: a dialog that opens transparent and fades
    // in through its show list keeps its fade.
    ASSERT_NE(OpenWindow("WindowTest", screen,
                         {.fill =
                              [](Opal::Dialog& d) {
                                  // The fill step runs before the dialog is held back, so this is
                                  // the alpha that must return after the delay.
                                  d.SetAlpha(0.25f);
                                  return true;
                              },
                          .showDelay = 0.5f}),
              nullptr);
    EXPECT_EQ(dialog->GetAlpha(), 0.0f);
    // Ten steps of 0.02 make 0.2 seconds, within the delay of 0.5; the next thirty bring it to
    // 0.8, past its end.
    Steps(10, 0.02f);
    EXPECT_EQ(dialog->GetAlpha(), 0.0f) << "still held back";
    Steps(30, 0.02f);
    EXPECT_FLOAT_EQ(dialog->GetAlpha(), 0.25f);
}
