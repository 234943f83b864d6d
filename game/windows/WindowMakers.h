#pragma once

// Which window class a dialog gets. OpenWindow (game/windows/OpenWindow.h)
// asks MakeWindow for the window of a dialog it opens by name, unless the
// caller brings its own; a dialog whose window does more than close with
// the pressed button (the coin store, the hearts and island offers, ...) has
// a maker registered at start-up, every other one gets a plain WindowBase.
// Dialog names compare without regard to ASCII case.
//
// Registration happens once at start-up, before any screen opens a window;
// both operations belong to the update thread.

#include <functional>

#include "engine/system/KString.h"

namespace Opal {
class ScreenWidget;
}

class WindowBase;

// Makes a window on the owner screen, with no dialog opened yet.
using WindowMaker = std::function<WindowBase*(Opal::ScreenWidget* owner)>;

// Replaces any maker registered for that dialog before.
void RegisterWindowMaker(const KString& dialogName, WindowMaker maker);
// A new window for the dialog, no dialog opened yet (OpenWindow opens and
// shows it; the window owns itself as every window does).
WindowBase* MakeWindow(const KString& dialogName, Opal::ScreenWidget* owner);
