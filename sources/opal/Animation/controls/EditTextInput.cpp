/*
 * Picks the text-input host anew on each call, so a host installed or removed later takes effect
 * at the next call and callers should not keep the pointer.
 */
#include "sources/opal/Animation/controls/EditTextInput.h"

#include "engine/window/KKeyCodes.h"
#include "engine/window/KWindowServices.h"

namespace Opal {

namespace {

// The window system's key state and clipboard; no text-input flag.
class WindowTextInputHost : public TextInputHost {
public:
    bool IsKeyDown(int keyCode) override { return KSystem::isKeyDown(static_cast<KKeyCode>(keyCode)); }
    KString GetClipboardText() override { return KSystem::getClipboardText(); }
    bool SetClipboardText(const KString& text) override { return KSystem::setClipboardText(text.c_str()); }
    void SetTextInputActive(bool) override {}
};

}  // namespace

TextInputHost* GetTextInputHost()
{
    // Built on first use and kept until the program ends, so the result is never null.
    static WindowTextInputHost windowHost;
    TextInputHost* installed = GetInstalledTextInputHost();
    return installed != nullptr ? installed : &windowHost;
}

}  // namespace Opal
