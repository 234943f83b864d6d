#pragma once

// The base of every game screen (logo, branding, video, loader, main menu,
// gameplay, town, editor, debug): a screen widget that always covers the
// whole current game area, lays itself out again when the window's display
// mode changes while it is entered, and chooses the transition between the
// three main screens ("Plant" between two different ones of "Gameplay",
// "MainMenu" and "Town"; "Fade" everywhere else).
//
// Subclasses add their OnInit / OnCleanup (entering and leaving) and the
// widget and listener operations they need. A screen that wants the
// application's focus events (the window gained or lost the focus, not the
// widget focus) asks for them with ListenForAppFocus and overrides
// OnAppGotFocus / OnAppLostFocus.
//
// Update thread only.

#include <cstdint>
#include <memory>

#include "engine/system/KString.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"

class ScreenWidgetStretch : public Opal::ScreenWidget {
public:
    ScreenWidgetStretch();
    ScreenWidgetStretch(const ScreenWidgetStretch&) = delete;
    ScreenWidgetStretch& operator=(const ScreenWidgetStretch&) = delete;
    ~ScreenWidgetStretch() override;

    // Fits to the game area, then the display object's InitAll.
    void InitAll() override;
    std::unique_ptr<Transitions::TransitionWidget> GetEnterTransition(const KString& previousScreen) override;
    std::unique_ptr<Transitions::TransitionWidget> GetExitTransition(const KString& nextScreen) override;

    // Width and height of the current game area (the scaled game size) on
    // the screen and on the application's root widget, then the screen's
    // own layout.
    void FitToGameArea();
    // Fit, then the layout of every descendant tagged "fullscreen", then
    // OnStretched. Reached only while the screen is entered.
    void DisplayModeChanged();
    // After a display-mode re-layout; empty.
    virtual void OnStretched() {}

protected:
    // Display-mode events on, fit, then the screen widget's entry (OnInit).
    void EnterScreen() override;
    // Display-mode events off, fit, then the screen widget's exit
    // (OnCleanup).
    void LeaveScreen() override;

    // The application's focus events, on or off.
    void ListenForAppFocus(bool listen);
    virtual void OnAppGotFocus() {}
    virtual void OnAppLostFocus() {}

private:
    class AppEvents;
    // Registered with an empty mask for the screen's whole life.
    std::unique_ptr<AppEvents> m_events;
};

// The layout step of a display-mode change below a root that has its new
// size and its own layout: every descendant tagged "fullscreen" is laid out
// again, non-recursively, parents before their children (open windows are
// such descendants and lay out their dialogs). Objects that read their
// parent's size or the screen's carry the tag.
void LayOutFullscreenTagged(OpalAnimation::DisplayObject& root);

// The transition between the current screen and another one: "Plant" when
// the two are different names among "Gameplay", "MainMenu" and "Town"
// (ASCII case ignored), else "Fade".
const char* ScreenTransitionName(const KString& current, const KString& other);
