#pragma once

// The player's message inbox (dialog "WindowNotifications"): one row per
// message, newest first, cloned from the owner screen library's row
// templates ("WindowNotificationsRow_LifeGet", "_LifeSend", "_Sale",
// "_Video", "_Facebook", "_Coins", "_Stars"), in the dialog's
// "NotificationList" (a FlowPanel) under a spring scroller. A row is named
// "message!<id>", its buttons "button!<id>" (accept) and "ignore!<id>"
// (dismiss); inside it "picture", "user_name" and "counter" show the sender
// and the count. An accepted or dismissed message leaves the inbox, its row
// leaves with "WindowNotifications_ItemUsed" on the dialog's "GfxLayer" and
// the rows below close the gap. "no_any_news" shows while the box is empty.
//
// Accepting: a life received adds a heart (when hearts are full the message
// stays and "WindowHeartsInfo" opens), a life asked for is sent back
// ("Connection_Error" when that fails), coins and stars are added (at most
// the largest gift each), an invitation opens the share page, sale and
// video notes only go.
//
// UpdateCounter keeps a screen's badge "Notifications/NotificationCounter"
// (its "Number" shows at most 99) in step with the inbox.

#include "game/windows/WindowController.h"
#include "sources/opal/Animation/controls/SpringScrollerController.h"

namespace Opal {
class Library;
}

class WindowNotifications : public WindowBase {
public:
    static constexpr const char* kDialogName = "WindowNotifications";

    WindowNotifications(Opal::ScreenWidget* owner, WindowControllerListener* listener);
    ~WindowNotifications() override;

    void OnUpdate(float seconds) override;
    void RemovedFromManager(Opal::WidgetManager* manager) override;
    OpalAnimation::DisplayObject* LoadDialog(const KString& name) override;
    void OnShow() override;
    void OnHide() override;
    void OnDialogButton(const KString& dialogName, const KString& buttonName) override;

    static void UpdateCounter(Opal::ScreenWidget* screen);
    // The row template of a message type, or "" for a type without a row.
    static const char* RowTemplate(int type);

private:
    void FillList(OpalAnimation::DisplayObject* dialog);
    void ShowSender(OpalAnimation::DisplayObject* row, const KString& sender, const KString& storedName);
    bool Accept(int id);
    void RemoveRow(const KString& idText, int id);
    void UpdateEmptyNote();
    OpalAnimation::DisplayObject* List() const;

    Opal::Library* m_library = nullptr;
    Opal::SpringScrollerController m_scroller;
};
