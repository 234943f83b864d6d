/*
 * Opens a dialog on a screen in a fixed order: make or take the window, open its dialog, fill it,
 * hold it back if asked, attach the callbacks, show it. Filling comes before anything is visible
 * and the callbacks come after filling, so a refused opening calls nobody back. After a null
 * answer the window has arranged its own deletion or was never made.
 */
#include "game/windows/OpenWindow.h"

#include <memory>

#include "engine/system/VeltraAssert.h"
#include "game/screens/MutatorLambda.h"
#include "game/windows/WindowMakers.h"
#include "sources/opal/Animation/controls/Dialog.h"
#include "sources/opal/Animation/mutators/framework/MutatorWait.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace {

// Hidden until the delay has run; the show lists queue behind the wait.
void HoldBack(Opal::Dialog* dialog, float seconds)
{
    // Read before it is zeroed, so a dialog opened at 0.9 returns to 0.9 and not to full opacity.
    const float alpha = dialog->GetAlpha();
    dialog->SetAlpha(0.0f);
    dialog->AddMutator(std::make_unique<OpalAnimation::MutatorWait>(seconds, true), false);
    dialog->AddMutator(std::make_unique<MutatorLambda>([dialog, alpha] { dialog->SetAlpha(alpha); }), false);
}

}  // namespace

WindowController* OpenWindow(const KString& dialogName, Opal::ScreenWidget* owner, WindowOpening opening)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "windows open on the update thread only");
    WindowController* window = opening.window;
    if (window == nullptr) {
        // Nothing to open on (a panel outside a screen): no window is made.
        if (owner == nullptr)
            return nullptr;
        window = MakeWindow(dialogName, owner);
    }
    VELTRA_ASSERT(window->GetOwner() == owner, "a window opens on the screen it was made for");
    if (window->Open(dialogName) == nullptr || window->GetDialog() == nullptr) {
        Opal::LogPrintf("WARNING: GAME: no dialog \"%s\" to show", dialogName.c_str());
        (void)window->Show();  // without a dialog the window deletes itself
        return nullptr;
    }
    if (opening.fill && !opening.fill(*window->GetDialog())) {
        Opal::LogPrintf("GAME: the window \"%s\" has nothing to show", dialogName.c_str());
        // Detach, not Close: no hide lists play for a dialog that was never seen.
        window->Detach();
        return nullptr;
    }
    // Has to precede Show, whose lists would otherwise start ahead of the wait.
    if (Opal::Dialog* dialog = window->GetDialog(); dialog != nullptr && opening.showDelay > 0.0f)
        HoldBack(dialog, opening.showDelay);
    window->SetOnClose(std::move(opening.onClose));
    window->SetOnClosed(std::move(opening.onClosed));
    if (!window->Show()) {
        Opal::LogPrintf("WARNING: GAME: the window \"%s\" cannot open", dialogName.c_str());
        return nullptr;
    }
    return window;
}
