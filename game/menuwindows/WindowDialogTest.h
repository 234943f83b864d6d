#pragma once

// A developer's window that lists every dialog the owner screen's libraries
// know and opens any of them on request (dialog "WindowDialogTest" from its
// own library "screens/dialog_test", whose parent is the owner screen's).
// Each dialog of the parent chain, screen library first, gets a copy of the
// library object "WindowRow" in "DialogsList": its Label "Name" shows the
// dialog's name and its button reports "show!<name>"; a row once used shows
// its child "Marker"; a "HintData" dialog opens as a hint. The list scrolls
// by drag ("ScrollView", "Scrollbar").

#include <memory>

#include "game/windows/WindowController.h"
#include "sources/opal/Animation/controls/SpringScrollerController.h"

namespace Opal {
class Library;
}

class WindowDialogTest : public WindowBase {
public:
    static constexpr const char* kRepository = "screens/dialog_test";

    WindowDialogTest(Opal::ScreenWidget* owner, WindowControllerListener* listener);
    ~WindowDialogTest() override;

    void OnUpdate(float dt) override;
    void RemovedFromManager(Opal::WidgetManager* manager) override;
    // The dialog, then its rows.
    OpalAnimation::DisplayObject* LoadDialog(const KString& name) override;
    void OnDialogButton(const KString& dialogName, const KString& buttonName) override;

    Opal::Library* GetLibrary() const { return library.get(); }

private:
    void AddRows(OpalAnimation::DisplayObject* dialog);
    void OpenTested(const KString& name);

    std::unique_ptr<Opal::Library> library;
    Opal::SpringScrollerController scroller;
};
