#pragma once

// Keeps the screens by name (ASCII case ignored), a stack of screen names
// (the last is the top) and the current screen, and changes screens on
// request, covering a change with transitions when the screens give them:
// the current screen's exit transition runs first, the change happens when it
// completes (and the target screen has prepared), then the new screen's
// enter transition runs. Transition widgets are owned children of the host
// widget while they run.
//
// A request while a transition runs either matches it (same target and kind:
// ignored, true) or cuts it short: the running change completes at once and
// the new request proceeds without a transition. A screen without a
// transition, or a missing host, makes a change immediate.
//
// A screen takes input once its enter transition has ended, or at once when
// it comes without one; the log then says "Screen ready: NAME" (Init's
// "Screen enter: NAME" comes while the transition still covers it). A screen
// that is left before that is never ready. It stops taking input when its
// exit transition starts ("Screen leaving: NAME") or, without one, when the
// next screen enters.
//
// The manager owns the screens it manages; screens and transition widgets
// leave through the application's deferred deletion (they may still be in
// use during the frame); a screen that is no display object is deleted at
// once. Update thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "engine/system/KString.h"
#include "sources/opal/Animation/displayobject/DisplayObjectContainer.h"
#include "sources/opal/Animation/transitions/TransitionWidget.h"
#include "sources/opal/screens/GameScreen.h"

namespace Opal {

class Widget;

// The change a running transition performs when its out part completes.
enum ScreenTransitionKind : int16_t {
    kScreenChangeNone = 0,
    kScreenChangePop = 1,
    kScreenChangePopTo = 2,
    kScreenChangePush = 3,     // the current screen stays stacked
    kScreenChangeReplace = 4,  // the current screen is popped
};

class GameScreenManager : public Transitions::TransitionListener {
public:
    // The host is the parent of the entered screen and of the transition
    // widgets (not owned). Without one given, the application's root widget
    // (its widget manager) hosts them; with neither, no screen is shown and
    // no transition runs.
    explicit GameScreenManager(Widget* host);
    GameScreenManager(const GameScreenManager&) = delete;
    GameScreenManager& operator=(const GameScreenManager&) = delete;
    // Cleans up every stacked screen (OnCleanup, detached from the host) and
    // hands every screen and the transition widget to the deferred deletion.
    ~GameScreenManager() override;

    // Takes the screen under the name. Refused (false, the screen is
    // deleted) when the name is taken and `replace` is off; with `replace`
    // the old screen is deleted. A screen that is managed already is left
    // as it is (false).
    bool ManageGameScreen(const KString& name, std::unique_ptr<GameScreen> screen, bool replace);
    // Forgets the screen; deletes it when asked.
    void DeleteGameScreen(const KString& name, bool deleteScreen);
    // Deletes it when asked even when it is not managed.
    void DeleteGameScreen(GameScreen* screen, bool deleteScreen);
    GameScreen* FindScreen(const KString& name) const;

    // Init of the named screen; it becomes current (and the top when
    // `push`). False, with a log line, for an unmanaged name.
    bool Init(const KString& name, bool push);
    // Cleanup of the top screen (popped when `pop`); the current name is
    // cleared. False with an empty stack or an unmanaged top.
    bool Cleanup(bool pop);

    bool PushScreen(const KString& name);
    // False for an unmanaged name.
    bool ReplaceScreen(const KString& name);
    // Without `enter` only stacks the name; with it, pushes the screen
    // without cleaning up the current one (when no transition covers it).
    bool QueueScreen(const KString& name, bool enter);
    bool Pop();
    // Pops until the named screen (ASCII case ignored) is on top. A name
    // that is not stacked, or the screen already on top, changes nothing.
    bool PopTo(const KString& name);

    bool IsTransitionRunning() const { return transition != nullptr; }
    void OnTransitionComplete() override;
    bool IsReadyToFinish() override { return preparing == nullptr; }
    // A preparing screen is ready.
    void OnScreenPrepared(GameScreen* screen);

    Widget* GetHostWidget() const { return host; }
    const KString& GetCurrentScreenName() const { return currentName; }
    // Told the name of every screen Init enters, after the screen's own Init
    // (on the thread that runs it). Empty: nobody is told.
    void SetEnterObserver(std::function<void(const KString&)> observer) { enterObserver = std::move(observer); }
    const KString& GetPreviousScreenName() const { return previousName; }
    const std::deque<KString>& GetStack() const { return stack; }
    Transitions::TransitionWidget* GetTransitionWidget() const { return transition; }
    int GetPendingChange() const { return pendingKind; }

private:
    // Deletes a screen the way it must go: one that is a display object at
    // the end of the frame (it may be in the tree that is being walked),
    // another at once.
    struct ScreenDisposer {
        void operator()(GameScreen* screen) const;
    };
    struct Managed {
        KString name;
        std::unique_ptr<GameScreen, ScreenDisposer> screen;
    };
    using ScreenMap = std::map<KString, Managed, OpalAnimation::NoCaseAsciiLess>;

    bool StartExitTransition(const KString& from, const KString& to, int kind);
    bool BeginTransitionTo(const KString& name, int kind);
    bool FinishTransition();
    bool StartEnterTransition();
    // StartEnterTransition; without a transition the screen is ready at once.
    void EnterTransitionOrReady();
    // Logs that the current screen takes input; nothing while a change runs
    // (its Init asked for another screen) or without a current screen.
    void ReportReady();
    // Pops the top and enters the one below; false when none remains.
    bool PopDirect(bool enter);
    bool PopToDirect(const KString& name);
    // Puts a started transition on top of the host.
    void Show(std::unique_ptr<Transitions::TransitionWidget> widget);
    // Takes the transition widget off the host into the deferred deletion.
    void DropTransition();
    void Dispose(GameScreen* screen);
    KString TopName() const { return stack.empty() ? KString() : stack.back(); }

    ScreenMap screens;
    Widget* host;
    std::deque<KString> stack;
    int16_t pendingKind = kScreenChangeNone;
    KString previousName;
    KString currentName;
    std::function<void(const KString&)> enterObserver;
    KString pendingTarget;
    Transitions::TransitionWidget* transition = nullptr;  // owned by the host while shown
    GameScreen* preparing = nullptr;
    bool completionWaiting = false;
};

// Hands the object to the application's deferred deletion (it is deleted,
// after leaving its parent, at the end of the frame). Without an application
// (tools, tests) it leaves its parent and is deleted at once.
void DeleteLater(OpalAnimation::DisplayObject* object);

}  // namespace Opal
