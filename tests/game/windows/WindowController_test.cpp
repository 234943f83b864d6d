/*
 * Follows a window from opening to its own deletion: show, ready, click, hide, closed. The window,
 * its listener and its screen each write to a log, and the tests compare whole logs, so a missing,
 * doubled or misplaced call fails. Show and hide lists that only wait give both phases a known
 * length, and the tests act inside or after them by counting steps. Later tests cover the ways a
 * window can end early, who deletes the dialog, and the screen's blur that several windows share.
 */
#include "game/windows/WindowController.h"

#include <gtest/gtest.h>

#include "engine/files/KPathRules.h"
#include "game/windows/BlurVFX.h"
#include "tests/game/windows/WindowsTestSupport.h"
#include "tests/support/log/LogCapture.h"

using namespace windows_test;

namespace {

// Counts its hooks and records the callbacks in one log.
class CountingWindow : public WindowBase {
public:
    // The log is not owned and must outlive the window, which still writes to it while it closes.
    // The callbacks may capture this, since the window itself holds them.
    CountingWindow(Opal::ScreenWidget* owner, WindowControllerListener* listener, Log* log)
        : WindowBase(owner, listener), m_log(log)
    {
        // Notes whether the window was busy at that moment, which tells a close during the show
        // ("OnClose  busy") from one after it.
        SetOnClose([this](const KString& r) { m_log->push_back("OnClose " + std::string(r.c_str()) + Busy()); });
        SetOnClosed([this](const KString& r) { m_log->push_back("OnClosed " + std::string(r.c_str())); });
    }
    void OnShown() override { m_log->push_back("hook shown"); }
    void OnClosed() override
    {
        // Written before the base class runs, so anything the base adds comes later in the log.
        m_log->push_back("hook closed");
        WindowBase::OnClosed();
    }

private:
    std::string Busy() const { return IsBusy() ? " busy" : ""; }
    Log* m_log;
};

class WindowControllerTest : public WindowsTest {
protected:
    // At the default step of a hundredth of a second, a list of 0.3 seconds takes about 30 steps:
    // Steps(20) ends inside it, Steps(40) after it.
    WindowControllerTest()
    {
        dialog = AddDialog("WindowTest");
        AddWaitList("ShowList", 0.3f);
        AddWaitList("HideList", 0.3f);
    }
    // Returns with the show list still playing, so a caller that wants to click must step past it
    // first. It uses EXPECT because the ASSERT macros cannot stand in a function that returns a
    // value.
    CountingWindow* OpenShown(const char* name = "WindowTest")
    {
        auto* w = new CountingWindow(screen, &listener, &log);
        EXPECT_NE(w->Open(name), nullptr);
        EXPECT_TRUE(w->ShowWith("ShowList", "HideList"));
        return w;
    }

    DialogData* dialog = nullptr;
    LogListener listener;
    Log log;
};

}  // namespace

TEST_F(WindowControllerTest, ClicksWhileBusyAreIgnoredAndTheResultReachesBothCallbacksAroundTheHide)
{
    CountingWindow* w = OpenShown();
    // The only way to ask about the window later, as it deletes itself and leaves w dangling.
    std::weak_ptr<OpalAnimation::DisplayObject> alive = w->GetWeakRef();
    EXPECT_TRUE(w->IsBusy());
    EXPECT_TRUE(dialog->visible);
    dialog->OnButtonClickedByName("Ok");
    EXPECT_TRUE(screen->log.empty()) << "a click during the show reaches nobody";
    Steps(40);
    EXPECT_FALSE(w->IsBusy());
    EXPECT_EQ(listener.log, (Log{"show WindowTest", "shown WindowTest"}));

    // A press reaches the screen as an event and closes nothing; the click that follows reaches it
    // as a button and starts the close.
    dialog->OnButtonPressedByName("Ok");
    dialog->OnButtonClickedByName("Ok");
    EXPECT_EQ(screen->log, (Log{"event WindowTest Ok", "button WindowTest Ok"}));
    EXPECT_EQ(log, (Log{"hook shown", "OnClose Ok"})) << "OnClose runs before the hide list starts";
    EXPECT_TRUE(w->IsBusy());
    dialog->OnButtonClickedByName("Other");
    EXPECT_EQ(screen->log.size(), 2u) << "the hide animation ignores clicks too";
    Steps(40);
    EXPECT_EQ(log, (Log{"hook shown", "OnClose Ok", "hook closed", "OnClosed Ok"}));
    EXPECT_EQ(listener.log, (Log{"show WindowTest", "shown WindowTest", "hide WindowTest", "closed WindowTest"}));
    EXPECT_EQ(dialog->GetParent(), nullptr) << "the library's dialog left the manager";
    Frame();
    EXPECT_TRUE(alive.expired()) << "the window deleted itself at the end of the frame";
    EXPECT_NE(library()->GetDisplayObject("WindowTest"), nullptr);
}

// The log says when the window takes input (its show lists have ended) and
// when its close has ended, each once.
TEST_F(WindowControllerTest, TheLogSaysReadyAfterTheShowAndClosedAfterTheHide)
{
    // Created before the window, so that no line of its life is missed.
    testsupport::LogCapture captured;
    CountingWindow* w = OpenShown();
    Steps(20);
    EXPECT_TRUE(w->IsBusy());
    EXPECT_FALSE(captured.contains("GAME: window ready: WindowTest")) << "the show list still plays";
    Steps(20);
    EXPECT_FALSE(w->IsBusy());
    EXPECT_EQ(captured.count("GAME: window ready: WindowTest"), 1);
    dialog->OnButtonClickedByName("Ok");
    EXPECT_EQ(screen->log, (Log{"button WindowTest Ok"})) << "ready: the click is taken";
    Steps(20);
    EXPECT_FALSE(captured.contains("GAME: window closed: WindowTest")) << "the hide list still plays";
    Steps(20);
    EXPECT_EQ(captured.count("GAME: window closed: WindowTest"), 1);
    EXPECT_EQ(captured.count("GAME: window ready: WindowTest"), 1);
}

TEST_F(WindowControllerTest, AnEmptyShowListCompletesAtOnceAndAMissingDialogDeletesTheWindowAtShow)
{
    auto* w = new CountingWindow(screen, &listener, &log);
    ASSERT_NE(w->Open("WindowTest"), nullptr);
    EXPECT_TRUE(w->ShowWith("", ""));
    // Even an empty list needs this one step before the window stops being busy.
    Step();
    EXPECT_FALSE(w->IsBusy()) << "done once the mutators before it have run";
    EXPECT_EQ(log, (Log{"hook shown"}));

    auto* missing = new CountingWindow(screen, nullptr, &log);
    std::weak_ptr<OpalAnimation::DisplayObject> alive = missing->GetWeakRef();
    // The failed Open leaves the window alive; it is the refused Show that lets it go, at the end
    // of the frame.
    EXPECT_EQ(missing->Open("NoSuchDialog"), nullptr);
    EXPECT_FALSE(missing->Show());
    Frame();
    EXPECT_TRUE(alive.expired());
    // The first window is still open and was not touched by the other's end. Closed without a
    // button, it reports an empty result.
    EXPECT_TRUE(w->Close());
    Step();
    EXPECT_EQ(log.back(), "OnClosed ");
}

TEST_F(WindowControllerTest, AnOpenBeforeTheWindowIsInTheTreeIsCarriedOutAtTheFirstTick)
{
    // This screen is not yet under the manager and has a library of its own, so the dialog and the
    // show list have to be put there too.
    auto* offstage = new LogScreen();
    dialog = AddDialog("WindowTest", std::make_unique<DialogData>(), offstage->GetScreenLibrary());
    offstage->GetScreenLibrary()->SetLibObject("ShowList", library()->GetMutatorList("ShowList"));
    auto* w = new CountingWindow(offstage, &listener, &log);
    ASSERT_NE(w->Open("WindowTest"), nullptr);
    EXPECT_TRUE(w->ShowWith("ShowList", "HideList"));
    // Open and Show have both answered with success, but so far they are only remembered: no
    // parent and no listener call.
    EXPECT_EQ(dialog->GetParent(), nullptr);
    EXPECT_TRUE(listener.log.empty());
    manager()->AddChild(offstage, true);
    Step();
    EXPECT_EQ(dialog->GetParent(), manager()) << "the dialog joins the manager at the first tick";
    EXPECT_TRUE(w->IsBusy()) << "and the Show is replayed with its lists";
    Steps(40);
    EXPECT_EQ(listener.log, (Log{"show WindowTest", "shown WindowTest"}));
    dialog->OnButtonClickedByName("Ok");
    Steps(40);
    EXPECT_EQ(offstage->log, (Log{"button WindowTest Ok"}));
    EXPECT_EQ(log.back(), "OnClosed Ok");
}

TEST_F(WindowControllerTest, APressOutsideANonModalDialogClosesWithAnEmptyResult)
{
    dialog->SetModal(false);
    CountingWindow* w = OpenShown();
    Steps(40);
    // The point lies outside the dialog. No button is involved, so the result is empty and the
    // screen's log stays empty.
    Click(50, 50);
    EXPECT_TRUE(w->IsClosing());
    Steps(40);
    EXPECT_EQ(log, (Log{"hook shown", "OnClose ", "hook closed", "OnClosed "}));
    EXPECT_TRUE(screen->log.empty());
}

TEST_F(WindowControllerTest, ACloneIsShownAndDeletedAndTheLibraryObjectOpensAgain)
{
    // The attribute names are written in mixed case and one is unknown, yet the checks below find
    // the known ones read.
    DialogData* proto = AddDialogXml("Cloned",
                                     "<DialogData mutator_show='ShowList' MUTATOR_HIDE='HideList' clone='true' "
                                     "modal='false' other='x'/>");
    ASSERT_NE(proto, nullptr);
    EXPECT_EQ(proto->GetShowMutators(), KString("ShowList"));
    EXPECT_EQ(proto->GetHideMutators(), KString("HideList"));
    EXPECT_TRUE(proto->IsClone());
    EXPECT_FALSE(proto->IsModal());
    // The second round shows that the first left the library's object fit to be opened again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto* w = new CountingWindow(screen, nullptr, &log);
        EXPECT_EQ(w->Open("Cloned"), proto) << "Open answers the library's object";
        // With clone set, the dialog on the screen is a copy, so clicks and the check for deletion
        // go through GetDialog and not through what Open answered.
        std::weak_ptr<OpalAnimation::DisplayObject> shown = w->GetDialog()->GetWeakRef();
        EXPECT_NE(w->GetDialog(), proto);
        EXPECT_TRUE(w->Show());
        Steps(40);
        w->GetDialog()->OnButtonClickedByName("Ok");
        Steps(40);
        Frame();
        // The copy is expected gone only after this Draw. The screen is hidden meanwhile, and made
        // visible again for the next round.
        screen->SetVisible(false);
        manager()->Events().Draw(nullptr);
        screen->SetVisible(true);
        EXPECT_TRUE(shown.expired()) << "the copy is deleted";
        EXPECT_TRUE(proto->visible) << "the library's object was never shown or hidden";
        EXPECT_EQ(proto->GetParent(), nullptr);
    }
}

TEST_F(WindowControllerTest, ACloseDuringTheShowEndsOnceWithOneCallbackEach)
{
    CountingWindow* w = OpenShown();
    Step();
    // Accepted although the show list has just begun. The shown hook and the listener's "shown"
    // then never come, as the logs below confirm.
    EXPECT_TRUE(w->Close());
    EXPECT_FALSE(w->Close()) << "a second close is refused";
    dialog->OnButtonClickedByName("Ok");
    // Covers both lists one after the other, 0.6 seconds, with time to spare.
    Steps(80);
    EXPECT_EQ(log, (Log{"OnClose  busy", "hook closed", "OnClosed "}));
    EXPECT_EQ(listener.log, (Log{"show WindowTest", "hide WindowTest", "closed WindowTest"}));
}

TEST_F(WindowControllerTest, TearingTheScreenDownCallsOnClosedAndNoCallback)
{
    CountingWindow* w = OpenShown();
    std::weak_ptr<OpalAnimation::DisplayObject> alive = w->GetWeakRef();
    Steps(40);
    // Drops the entries of the show, so that only what the removal causes is compared.
    log.clear();
    manager()->RemoveChild(screen);
    EXPECT_EQ(log, (Log{"hook closed"}));
    EXPECT_EQ(listener.log, (Log{"show WindowTest", "shown WindowTest"}));
    // Checked before the screen is deleted, since the dialog goes with the screen's library.
    EXPECT_EQ(dialog->GetParent(), nullptr);
    delete screen;  // with its library and the dialog
    screen = nullptr;
    Steps(5);
    Frame();
    EXPECT_TRUE(alive.expired());
}

namespace {

// A dialog that counts its deletions.
class CountedDialog : public DialogData {
public:
    // The counter belongs to the test and must outlive the dialog, whose destructor writes to it.
    explicit CountedDialog(int* deletions) : m_deletions(deletions) {}
    ~CountedDialog() override { ++*m_deletions; }

private:
    int* m_deletions;
};

}  // namespace

TEST_F(WindowControllerTest, DestroyingTheManagerWithALibraryDialogOpenDeletesItOnce)
{
    int deletions = 0;
    AddDialog("WindowCounted", std::make_unique<CountedDialog>(&deletions));
    CountingWindow* w = OpenShown("WindowCounted");
    std::weak_ptr<OpalAnimation::DisplayObject> window = w->GetWeakRef();
    // The open dialog now hangs in the manager while the library still holds it, so two sides
    // could delete it.
    Steps(40);
    ASSERT_FALSE(w->IsBusy());
    // The library (the screen's) and the manager both go; under the address
    // sanitizer a second deletion of the dialog would also stop the test.
    app.reset();
    EXPECT_EQ(deletions, 1);
    EXPECT_TRUE(window.expired()) << "the window went with the manager";
}

namespace {

// The screen's "BlurShader" (of no size: it never sets up, so it needs no
// shaders; its switch is what the windows turn) with the shipped blur lists.
class WindowBlurTest : public WindowControllerTest {
protected:
    WindowBlurTest()
    {
        // The folder is changed only for this one read and then reset, so other tests do not see
        // it.
        KPathRules::setGameFolder(VELTRA_SOURCE_DIR "/content");
        EXPECT_TRUE(library()->OpenRepository(VELTRA_SOURCE_DIR "/content/screens/windows/blur.xml"));
        KPathRules::setGameFolder("");
        AddDialog("WindowTop");
        blur = new BlurVFX();
        blur->SetName("BlurShader");
        // Starts switched off, the state the blur must return to when the last window closes.
        blur->SetDisabled(true);
        screen->AddChild(blur, true);
    }
    // Steps through half a second (longer than every list): whether the
    // blur was switched off at any step, and whether any list still ran on
    // it after the first step.
    struct Watched {
        bool everOff = false;
        bool played = false;
    };
    Watched Watch()
    {
        Watched seen;
        for (int i = 0; i < 50; ++i) {
            // Looks after every step and not just at the end, so a blur that goes off and comes
            // back between two windows is still noticed.
            Step();
            seen.everOff = seen.everOff || blur->IsDisabled();
            seen.played = seen.played || blur->HasMutators();
        }
        // Deletes the windows that closed meanwhile, so a pointer to a closed window must not be
        // used after Watch.
        Frame();
        return seen;
    }

    BlurVFX* blur = nullptr;
};

}  // namespace

TEST_F(WindowBlurTest, TheBlurStaysOnWhileAnyWindowOfTheScreenIsOpenAndGoesWithTheLast)
{
    // Either window may close first; the blur goes only with the second.
    for (const bool topFirst : {true, false}) {
        SCOPED_TRACE(topFirst ? "the top window closes first" : "the window underneath closes first");
        CountingWindow* under = OpenShown();
        // Plays the blur's fade-in to its end, so any list seen after the second window opens was
        // started by that window.
        Watch();
        ASSERT_FALSE(blur->IsDisabled()) << "a window shows: the screen behind it is blurred";
        ASSERT_FALSE(blur->HasMutators());

        CountingWindow* top = OpenShown("WindowTop");
        Watched seen = Watch();
        EXPECT_FALSE(seen.everOff);
        EXPECT_FALSE(seen.played) << "the blur already on is not faded in again";

        EXPECT_TRUE((topFirst ? top : under)->Close());
        seen = Watch();
        EXPECT_FALSE(seen.everOff) << "a window is still open";
        EXPECT_FALSE(seen.played);

        EXPECT_TRUE((topFirst ? under : top)->Close());
        seen = Watch();
        EXPECT_TRUE(blur->IsDisabled()) << "the last window closed";
        // The last close must fade the blur out through its list and not just switch it off.
        EXPECT_TRUE(seen.played);
    }
}
