#pragma once

// The friend list ("WindowSendLife", "WindowAskLife"): one row per friend,
// cloned from the owner screen library's "ButtonSelectUser", named by the
// friend's user id and tagged "select", with "check" (selected = visible),
// "name" and "picture", in the dialog's "Buttons" under a spring scroller.
// Every friend starts selected; "SelectAllCheck" selects or clears all and
// follows the rows. "Send" sends a life to the selected friends, "Ask" asks
// them for one ("Connection_Error" opens when that fails); every button
// then closes the window with its name.

#include <vector>

#include "game/windows/WindowController.h"
#include "sources/opal/Animation/controls/ButtonListener.h"
#include "sources/opal/Animation/controls/Checkbox.h"
#include "sources/opal/Animation/controls/SpringScrollerController.h"

class WindowFriendList : public WindowBase, public Opal::ButtonListener, public Opal::CheckboxListener {
public:
    WindowFriendList(Opal::ScreenWidget* owner, WindowControllerListener* listener);
    ~WindowFriendList() override;

    void OnUpdate(float seconds) override;
    void RemovedFromManager(Opal::WidgetManager* manager) override;
    bool OnDialogLoaded(Opal::Dialog* dialog) override;
    OpalAnimation::DisplayObject* LoadDialog(const KString& name) override;
    void OnDialogButton(const KString& dialogName, const KString& buttonName) override;
    void OnButtonPressed(Opal::ButtonWidget* button) override;
    void OnCheckboxChangedByName(const KString& name, bool state) override;

    // The user ids of the selected rows, in tree order.
    std::vector<KString> GetSelected() const;

private:
    std::vector<OpalAnimation::DisplayObject*> Rows() const;
    void SyncSelectAll();

    Opal::SpringScrollerController m_scroller;
    Opal::Checkbox* m_selectAll = nullptr;
};
