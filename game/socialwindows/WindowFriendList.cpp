/*
 * Shows the player's friends as selectable rows and sends a life, or a request for one, to those
 * selected. LoadDialog prepares the dialog tree, then OnDialogLoaded builds the rows and attaches
 * the scroller. The selection is kept nowhere but in the rows: the visibility of a row's "check"
 * child is the state, and its name is the user id. Row presses and the select-all checkbox both
 * change that visibility, and GetSelected reads it when a button sends.
 */
#include "game/socialwindows/WindowFriendList.h"

#include "game/socialwindows/SocialWindowParts.h"
#include "services/socialhelper/SocialHelper.h"
#include "sources/opal/Animation/controls/ButtonWidget.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"
#include "sources/opal/Animation/controls/ScrollViewWidget.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/Animation/drawables/Sprite.h"
#include "sources/opal/library/store/Library.h"

using SocialWindowParts::FindFirst;
using SocialWindowParts::SameName;

WindowFriendList::WindowFriendList(Opal::ScreenWidget* owner, WindowControllerListener* listener)
    : WindowBase(owner, listener)
{
    AddTypeName("WindowFriendList");
}

WindowFriendList::~WindowFriendList()
{
    // The scroller works on objects of the dialog, so it lets go of them before the window's
    // members and base are destroyed.
    m_scroller.Detach();
}

void WindowFriendList::OnUpdate(float seconds)
{
    WindowBase::OnUpdate(seconds);
    // The scroller has no clock of its own and moves only through this call.
    m_scroller.Update(seconds);
}

void WindowFriendList::RemovedFromManager(Opal::WidgetManager* manager)
{
    // Detached before the base class handles the removal, so the scroller no longer refers to the
    // dialog while that runs.
    m_scroller.Detach();
    WindowController::RemovedFromManager(manager);
}

OpalAnimation::DisplayObject* WindowFriendList::LoadDialog(const KString& name)
{
    // Cleared first, so a failed load cannot leave a pointer to a checkbox of an earlier dialog.
    m_selectAll = nullptr;
    OpalAnimation::DisplayObject* dialog = WindowController::LoadDialog(name);
    if (dialog == nullptr)
        return nullptr;
    // Drops the rows that the dialog's layout brings along; the real ones are added in
    // OnDialogLoaded.
    if (OpalAnimation::DisplayObject* buttons = dialog->FindChild("Buttons"))
        buttons->RemoveAllChildren(true);
    // Stays null when the child is missing or of another class, and the users of m_selectAll test
    // for that.
    m_selectAll = dynamic_cast<Opal::Checkbox*>(dialog->FindChild("SelectAllCheck"));
    if (m_selectAll != nullptr)
        m_selectAll->SetListener(this);
    return dialog;
}

bool WindowFriendList::OnDialogLoaded(Opal::Dialog* dialog)
{
    // Matches the rows below, which start out selected.
    if (m_selectAll != nullptr)
        m_selectAll->SetChecked(true, false);
    OpalAnimation::DisplayObject* buttons = dialog->FindChild("Buttons");
    if (buttons == nullptr)
        return true;
    buttons->RemoveAllChildren(true);
    Opal::ScreenWidget* owner = GetOwner();
    Opal::Library* library = owner != nullptr ? owner->GetScreenLibrary() : nullptr;
    // Without the row template the list stays empty, but the dialog still counts as loaded.
    if (library == nullptr || library->GetDisplayObject("ButtonSelectUser") == nullptr)
        return true;
    if (FIRGameUserFriends* friends = SocialHelper::GetFriends()) {
        for (const auto& profile : friends->GetProfiles()) {
            std::unique_ptr<OpalAnimation::DisplayObject> row = library->Clone("ButtonSelectUser");
            if (!row)
                continue;
            // GetSelected reads the name back as the user id, so it must not be decorated.
            row->SetName(profile->GetUid());
            if (OpalAnimation::DisplayObject* check = row->FindChild("check"))
                check->SetVisible(true);
            if (auto* name = dynamic_cast<OpalAnimation::Label*>(row->FindChild("name")))
                name->SetText(profile->GetName());
            if (auto* picture = dynamic_cast<OpalAnimation::Sprite*>(row->FindChild("picture"))) {
                // A friend without a picture gets the library's placeholder; if that is missing
                // too, the sprite keeps the image of the template.
                Opal::SharedItem<Opal::Image> image = profile->GetPicture();
                if (!image)
                    image = library->GetImage("UI_NOPROFILEIMAGE");
                if (image)
                    picture->SetImage(image, false);
            }
            // The button can be the row itself or lie deeper, and FindFirst covers both.
            if (auto* button = FindFirst<Opal::ButtonWidget>(row.get()))
                button->SetListener(this);
            buttons->AddChild(std::move(row));
        }
    }
    // The rows joined after the dialog was built, so they are initialised here and the scroll view
    // is then told that its content changed.
    buttons->InitAll();
    if (auto* view = FindFirst<Opal::ScrollViewWidget>(dialog))
        view->OnChildrenChanged();
    // Lets go of an earlier attachment before taking the new list.
    m_scroller.Detach();
    m_scroller.Attach(dialog, buttons);
    return true;
}

std::vector<OpalAnimation::DisplayObject*> WindowFriendList::Rows() const
{
    OpalAnimation::DisplayObjectContainer::ObjectList rows;
    // Rows are found by tag, not by position, so other objects in the dialog do not count. Without
    // a dialog the result is empty.
    if (Opal::Dialog* dialog = GetDialog())
        dialog->CollectChildrenByTag("select", rows, true);
    return std::vector<OpalAnimation::DisplayObject*>(rows.begin(), rows.end());
}

void WindowFriendList::SyncSelectAll()
{
    if (m_selectAll == nullptr)
        return;
    // Starts true, so a list without rows shows the box as checked. With three rows of which one
    // is cleared, the box is cleared too. A row without a "check" child has no say.
    bool all = true;
    for (OpalAnimation::DisplayObject* row : Rows())
        if (OpalAnimation::DisplayObject* check = row->FindChild("check"))
            all = all && check->visible;
    m_selectAll->SetChecked(all, false);
}

void WindowFriendList::OnButtonPressed(Opal::ButtonWidget* button)
{
    // The row is the button or holds it.
    OpalAnimation::DisplayObject* row = button;
    while (row != nullptr && !row->HasTag("select"))
        row = row->GetParent();
    // A button outside the rows, with no "select" tag above it, changes nothing.
    if (row == nullptr)
        return;
    if (OpalAnimation::DisplayObject* check = row->FindChild("check"))
        check->SetVisible(!check->visible);
    // Clearing one row must also clear the select-all box, and selecting the last cleared one must
    // check it again.
    SyncSelectAll();
}

void WindowFriendList::OnCheckboxChangedByName(const KString& name, bool state)
{
    if (!SameName(name, "SelectAllCheck"))
        return;
    // Sets the rows directly and does not go through OnButtonPressed, so SyncSelectAll is not run
    // for each row.
    for (OpalAnimation::DisplayObject* row : Rows())
        if (OpalAnimation::DisplayObject* check = row->FindChild("check"))
            check->SetVisible(state);
}

std::vector<KString> WindowFriendList::GetSelected() const
{
    std::vector<KString> ids;
    // A row without a "check" child can never count as selected.
    for (OpalAnimation::DisplayObject* row : Rows())
        if (OpalAnimation::DisplayObject* check = row->FindChild("check"); check != nullptr && check->visible)
            ids.push_back(row->GetName());
    return ids;
}

void WindowFriendList::OnDialogButton(const KString& dialogName, const KString& buttonName)
{
    const bool send = SameName(buttonName, "Send");
    if (send || SameName(buttonName, "Ask")) {
        const std::vector<KString> ids = GetSelected();
        // Reads the selection before the base class handles the button, while the dialog's rows
        // are still there. An empty selection is passed on as an empty list.
        const bool sent = send ? SocialHelper::SendLifeShare(ids) : SocialHelper::SendLifeRequest(ids);
        if (!sent)
            SocialWindowParts::ShowNote(GetOwner(), "Connection_Error", false);
    }
    WindowController::OnDialogButton(dialogName, buttonName);
}
