#pragma once

// The one way the game opens a dialog window on a screen. OpenWindow makes
// the window (MakeWindow's for the dialog, or one of the caller's own class),
// opens the dialog from the owner screen's library, lets the caller fill it,
// hands the window its callbacks and shows it.
//
// Ownership: the window belongs to itself from the call on, also one the
// caller made. It deletes itself at the end of the frame in which it has
// closed, or in which OpenWindow found nothing to show; each refusal logs a
// line naming the dialog (a missing or vetoed dialog a warning, a fill step
// that refused "has nothing to show"). The caller never deletes a window and
// uses its pointer only when OpenWindow answered it.
//
// Update thread only.

#include <functional>

#include "engine/system/KString.h"
#include "game/windows/WindowController.h"

namespace Opal {
class Dialog;
class ScreenWidget;
}  // namespace Opal

// What a caller adds to the opening; every member may stay empty.
struct WindowOpening {
    // A window of the caller's own class on the same owner, no dialog opened
    // yet; none: MakeWindow's for the dialog.
    WindowController* window = nullptr;
    // Fills the opened dialog before it shows; false refuses it (the window
    // goes and nothing shows).
    std::function<bool(Opal::Dialog& dialog)> fill = nullptr;
    // Called with the window's result when its close starts, and when it has
    // closed.
    WindowController::Callback onClose = nullptr;
    WindowController::Callback onClosed = nullptr;
    // Seconds the dialog stays transparent before its show lists play; it
    // then takes back the alpha it opened with.
    float showDelay = 0.0f;
};

// The shown window, or none (nothing stays up, nothing is called back); with
// neither an owner nor a window of the caller's nothing is made.
WindowController* OpenWindow(const KString& dialogName, Opal::ScreenWidget* owner, WindowOpening opening = {});
