#pragma once

// Small steps every store window takes on its dialog and owner screen.
// Parts that are missing (or of another type) are skipped without a
// message. The update thread only.

#include "engine/system/KString.h"

namespace Opal {
class ScreenWidget;
}

namespace OpalAnimation {
class DisplayObject;
class Label;
}  // namespace OpalAnimation

class WindowController;
class LabelBuy;

namespace StoreWindowParts {

// The dialog's Label at that path, or none.
OpalAnimation::Label* FindLabel(WindowController& window, const char* path);
// Sets the text of the dialog's Label at that path.
void SetLabel(WindowController& window, const char* path, const KString& text);
// The dialog's first LabelBuy, or none.
LabelBuy* FindBuyLabel(WindowController& window);
// Shows the coin price in the dialog's first LabelBuy; false without one.
bool ShowPrice(WindowController& window, int price);
// Clears the dialog's running mutators and plays the owner screen's list on it.
void PlayOnDialog(WindowController& window, const KString& listName);
// Initialises the owner screen's child at that path again (a panel then
// shows the new balance).
void RefreshOwnerChild(WindowController& window, const char* path);

}  // namespace StoreWindowParts
