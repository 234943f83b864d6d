/*
 * Shared helpers for the social windows: splitting button and row names, comparing names, and
 * opening a plain note window.
 */
#include "game/socialwindows/SocialWindowParts.h"

#include "game/windows/OpenWindow.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"

namespace SocialWindowParts {

std::vector<KString> Split(const KString& text, char separator)
{
    // Starting with one empty part means the result is never empty: "button!12" gives two parts,
    // "" gives one and "a!" gives "a" and "".
    std::vector<KString> parts(1);
    for (char c : static_cast<const std::string&>(text)) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back().push_back(c);
    }
    return parts;
}

bool SameName(const KString& a, const char* b)
{
    return KString::compareNoCaseAscii(a.c_str(), b) == 0;
}

void ShowNote(Opal::ScreenWidget* owner, const char* dialogName, bool modal)
{
    if (owner == nullptr)
        return;
    auto* note = new WindowBase(owner, nullptr);
    // Set before OpenWindow, which shows the note.
    if (modal)
        note->SetModal(true);
    OpenWindow(dialogName, owner, {.window = note});
}

}  // namespace SocialWindowParts
