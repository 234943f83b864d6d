/*
 * Forwards an edit box's key, clipboard and text-input requests: key state and the text-input flag
 * go through the application object, while the clipboard goes straight to KSystem.
 */
#include "sources/opal/app/AppTextInputHost.h"

#include "engine/window/KKeyCodes.h"
#include "engine/window/KWindowServices.h"
#include "sources/opal/app/OpalAppBase.h"

namespace Opal {

bool AppTextInputHost::IsKeyDown(int keyCode)
{
    return m_app.IsKeyHeld(static_cast<KKeyCode>(keyCode));
}

KString AppTextInputHost::GetClipboardText()
{
    return KSystem::getClipboardText();
}

bool AppTextInputHost::SetClipboardText(const KString& text)
{
    return KSystem::setClipboardText(text.c_str());
}

void AppTextInputHost::SetTextInputActive(bool active)
{
    m_app.SetTextInputActive(active);
}

}  // namespace Opal
