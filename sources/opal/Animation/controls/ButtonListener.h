#pragma once

// What a push button tells the object that listens to it (ButtonWidget.h).
// Every operation is empty by default, so a listener overrides only what it
// cares about. Names are the button's display-object name.

#include "engine/system/KString.h"

namespace Opal {

class ButtonWidget;

class ButtonListener {
public:
    virtual ~ButtonListener() = default;
    // A single-click press, after the two name forms below.
    virtual void OnButtonPressed(ButtonWidget* button) { (void)button; }
    // Every press, with its click count (2 for a double click).
    virtual void OnButtonPressedClicks(const KString& name, int clicks) { (void)name, (void)clicks; }
    // A single-click press.
    virtual void OnButtonPressedByName(const KString& name) { (void)name; }
    // A click (release over the button), after the name form.
    virtual void OnButtonClicked(ButtonWidget* button) { (void)button; }
    virtual void OnButtonClickedByName(const KString& name) { (void)name; }
    // Every tick while pressed with the pointer over the button.
    virtual void OnButtonHeld(const KString& name) { (void)name; }
    // Every tick while the pointer is over the button.
    virtual void OnButtonHover(const KString& name) { (void)name; }
    virtual void OnButtonEnter(const KString& name) { (void)name; }
    virtual void OnButtonLeave(const KString& name) { (void)name; }
    // The pointer moved over the button (local coordinates).
    virtual void OnButtonMove(const KString& name, int x, int y) { (void)name, (void)x, (void)y; }
};

}  // namespace Opal
