#pragma once

// What the edit box needs of the application and the window system: the
// held modifier keys, the clipboard as UTF-8 text, and the application's
// text-input flag (set while a box has the focus, so that a back or escape
// event only clears it). The application object (`Opal::OpalAppBase`)
// installs its host for its lifetime; without one the edit box falls back on
// the window system's key state and clipboard and the flag is not kept
// (sources/opal/Animation/controls/EditTextInput.h). Tests install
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

// The installed host; none when nothing installed one.
TextInputHost* GetInstalledTextInputHost();
// None takes the installed host away.
void SetTextInputHost(TextInputHost* host);

}  // namespace Opal
