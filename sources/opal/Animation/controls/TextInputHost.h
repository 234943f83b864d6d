#pragma once

// What the edit box needs of the application and the window system: the
// held modifier keys, the clipboard as UTF-8 text, and the application's
// text-input flag (set while a box has the focus, so that a back or escape
// event only clears it). The application object (`Opal::OpalAppBase`)
// installs a host that sets its flag; without one the window system's key
// state and clipboard answer and the flag is not kept. Tests install
// tests/support/opal/TestTextInputHost.h. Update thread only.

#include "engine/system/KString.h"

namespace Opal {

class TextInputHost {
public:
    virtual ~TextInputHost() = default;
    // Whether the key of an engine key code (KKeyCodes.h) is held now.
    virtual bool IsKeyDown(int keyCode) = 0;
    // "" when the clipboard holds no text.
    virtual KString GetClipboardText() = 0;
    virtual bool SetClipboardText(const KString& text) = 0;
    virtual void SetTextInputActive(bool active) = 0;
};

// The installed host, else the window system's.
TextInputHost* GetTextInputHost();
// None restores the window system's.
void SetTextInputHost(TextInputHost* host);

}  // namespace Opal
