#pragma once

// What a screen is to the screen manager (GameScreenManager.h). Screens are
// widget trees that inherit this interface beside their widget base; the
// manager finds the display object through GetScreenObject.
//
// Preparation: a screen may ask for time before a change to it completes (the
// gameplay and town screens load in the background). The state goes 0 idle ->
// 1 preparing -> 2 prepared once in the screen's life and is never reset.
// Screens that must load override PrepareToEnter, start their work and call
// NotifyPrepared when done; the default reports ready at once.
//
// Update thread only.

#include <memory>

#include "engine/system/KString.h"

namespace OpalAnimation {
class DisplayObject;
}

namespace Transitions {
class TransitionWidget;
}

namespace Opal {

class GameScreenManager;

enum ScreenPrepareState : int {
    kScreenIdle = 0,
    kScreenPreparing = 1,
    kScreenPrepared = 2,
};

class GameScreen {
public:
    GameScreen() = default;
    GameScreen(const GameScreen&) = delete;
    GameScreen& operator=(const GameScreen&) = delete;
    virtual ~GameScreen() = default;

    // The screen becomes current / stops being current; empty here.
    virtual void OnInit() {}
    virtual void OnCleanup() {}
    // With null, the own manager. In state 1: state 2 and OnScreenPrepared to
    // the manager; otherwise nothing.
    virtual void PrepareToEnter(GameScreenManager* manager);
    virtual void SetManager(GameScreenManager* value) { manager = value; }
    // The transitions that cover a change to / from this screen, or none
    // (the change is then immediate). Default: a new "Fade".
    virtual std::unique_ptr<Transitions::TransitionWidget> GetEnterTransition(const KString& previousScreen);
    virtual std::unique_ptr<Transitions::TransitionWidget> GetExitTransition(const KString& nextScreen);
    // OnInit / OnCleanup; screen widgets also attach themselves to the
    // manager's host widget / detach themselves from it.
    virtual void Init() { OnInit(); }
    virtual void Cleanup() { OnCleanup(); }
    // The screen as a display object (its widget), for detaching and the
    // deferred deletion; none for a screen that is no display object.
    virtual OpalAnimation::DisplayObject* GetScreenObject();

    // State 0 -> 1 then PrepareToEnter; in state 2 OnScreenPrepared at once;
    // in state 1 nothing.
    void BeginPrepare(GameScreenManager* manager);
    // Only in state 1: state 2 and OnScreenPrepared to the given manager.
    void NotifyPrepared(GameScreenManager* manager);
    // The manager's ReplaceScreen; false without a manager.
    bool ReplaceWith(const KString& name);
    // The manager's DeleteGameScreen(screen, true).
    void UnmanageScreen(GameScreen* screen);
    // Empty without a manager.
    KString GetCurrentScreenName() const;
    bool IsInTransition() const;

    GameScreenManager* GetManager() const { return manager; }
    int GetPrepareState() const { return prepareState; }

protected:
    GameScreenManager* manager = nullptr;  // not owned; null until managed
    int prepareState = kScreenIdle;
};

}  // namespace Opal
