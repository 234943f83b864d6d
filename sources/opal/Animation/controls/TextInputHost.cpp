/*
 * Routes key, clipboard and text-input requests to an installed host, or to a built-in one backed
 * by KSystem.
 */
#include "sources/opal/Animation/controls/TextInputHost.h"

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

// Borrowed: whoever installs a host keeps it alive until it is replaced or reset with null.
TextInputHost* g_host = nullptr;

}  // namespace

TextInputHost* GetTextInputHost()
{
    // Built on the first call and kept, so the fallback pointer stays valid between calls.
    static WindowTextInputHost windowHost;
    return g_host != nullptr ? g_host : &windowHost;
}

void SetTextInputHost(TextInputHost* host)
{
    g_host = host;
}

}  // namespace Opal
