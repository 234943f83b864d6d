/*
 * Shows the inbox as a list of rows and carries out what a message offers when its row is
 * accepted. LoadDialog fills the list from the inbox, and the message id is written into the names
 * of the row and its buttons. A press comes back through OnDialogButton, which reads the id from
 * the button name, runs Accept, removes the message and then takes out the row. Message data is
 * not kept in the window; the inbox is asked again by id. The counter on the owner screen is
 * refreshed at opening and after a row is removed.
 */
#include "game/socialwindows/WindowNotifications.h"

#include <algorithm>

#include "game/effects/GfxLayer.h"
#include "game/effects/GfxUtility.h"
#include "game/panels/PanelCounts.h"
#include "game/profile/ProfileManager.h"
#include "game/socialwindows/SocialWindowParts.h"
#include "services/gamefront/GameAnalytics.h"
#include "services/inbox/Inbox.h"
#include "services/social/SocialSettings.h"
#include "services/socialhelper/SocialHelper.h"
#include "sources/opal/Animation/controls/ButtonWidget.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"
#include "sources/opal/Animation/controls/ScrollViewWidget.h"
#include "sources/opal/Animation/drawables/FlowPanel.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/Animation/drawables/Sprite.h"
#include "sources/opal/Animation/mutators/framework/MutatorMoveOffset.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/library/store/Library.h"

using SocialWindowParts::FindFirst;
using SocialWindowParts::SameName;

namespace {

// Does nothing for null or for an object that is not a label, so callers can pass the result of
// FindChild untested.
void SetText(OpalAnimation::DisplayObject* object, const KString& text)
{
    if (auto* label = dynamic_cast<OpalAnimation::Label*>(object))
        label->SetText(text);
}

// Looks at the list's immediate children only, because RemoveRow takes the row out of the list
// itself.
OpalAnimation::DisplayObject* DirectChild(OpalAnimation::DisplayObject* parent, const KString& name)
{
    for (const OpalAnimation::ChildEntry& entry : parent->GetChildren())
        if (entry.child != nullptr && entry.child->GetName() == name)
            return entry.child;
    return nullptr;
}

// The number a row name "message!<n>" carries, or false.
bool RowNumber(const KString& name, int& number)
{
    // "message!12" gives 12. "message" has one part, "button!12" has the wrong first part and
    // "message!x" has no number, so all three are refused.
    const std::vector<KString> parts = SocialWindowParts::Split(name, '!');
    return parts.size() == 2 && SameName(parts[0], "message") && parts[1].toInt(&number);
}

}  // namespace

WindowNotifications::WindowNotifications(Opal::ScreenWidget* owner, WindowControllerListener* listener)
    : WindowBase(owner, listener), m_library(owner != nullptr ? owner->GetScreenLibrary() : nullptr)
{
    AddTypeName("WindowNotifications");
    // Opening the window counts as reading the messages. The flag is cleared before UpdateCounter,
    // which starts the counter's animation only while something is unread.
    Inbox::SetUnread(false);
    UpdateCounter(owner);
}

WindowNotifications::~WindowNotifications()
{
    // The scroller holds on to the dialog and its list and must release them before the window is
    // gone.
    m_scroller.Detach();
}

const char* WindowNotifications::RowTemplate(int type)
{
    // A type without a template gives the empty string, never null. FillList tests the first
    // character and skips such a message.
    switch (type) {
    case kInboxLifeShare: return "WindowNotificationsRow_LifeGet";
    case kInboxLifeRequest: return "WindowNotificationsRow_LifeSend";
    case kInboxSale: return "WindowNotificationsRow_Sale";
    case kInboxVideo: return "WindowNotificationsRow_Video";
    case kInboxInvite: return "WindowNotificationsRow_Facebook";
    case kInboxCoins: return "WindowNotificationsRow_Coins";
    case kInboxStars: return "WindowNotificationsRow_Stars";
    default: return "";
    }
}

void WindowNotifications::OnUpdate(float seconds)
{
    WindowBase::OnUpdate(seconds);
    // Advances the scrolling; without it the attached list would not move by itself.
    m_scroller.Update(seconds);
}

void WindowNotifications::RemovedFromManager(Opal::WidgetManager* manager)
{
    // Released ahead of the base class, as in the destructor, so that nothing is scrolled after
    // the removal.
    m_scroller.Detach();
    WindowController::RemovedFromManager(manager);
}

OpalAnimation::DisplayObject* WindowNotifications::LoadDialog(const KString& name)
{
    OpalAnimation::DisplayObject* dialog = WindowController::LoadDialog(name);
    // The rows are added here, before the loaded dialog is handed back to the caller.
    if (dialog != nullptr)
        FillList(dialog);
    return dialog;
}

OpalAnimation::DisplayObject* WindowNotifications::List() const
{
    // Null when there is no dialog or it has no list, and RemoveRow then stops.
    Opal::Dialog* dialog = GetDialog();
    return dialog != nullptr ? dialog->FindChild("NotificationList") : nullptr;
}

void WindowNotifications::FillList(OpalAnimation::DisplayObject* dialog)
{
    OpalAnimation::DisplayObject* list = dialog->FindChild("NotificationList");
    if (list == nullptr || m_library == nullptr)
        return;
    // Takes out rows that came with the layout, so only inbox messages are shown.
    list->RemoveAllChildren(true);
    // The dialog is the listener for the row buttons. If the loaded object is not a Dialog, the
    // rows still appear but their buttons stay unwired.
    auto* owner = dynamic_cast<Opal::Dialog*>(dialog);
    const int maxGift = SocialSettings::GetMaxGift();
    for (const InboxMessage& message : Inbox::GetAll()) {
        const char* templateName = RowTemplate(message.type);
        if (*templateName == '\0')
            continue;
        // A template missing from the library costs only that message its row.
        std::unique_ptr<OpalAnimation::DisplayObject> row = m_library->Clone(templateName);
        if (!row)
            continue;
        const KString id = KString::fromInt(message.id);
        if (message.type == kInboxLifeShare || message.type == kInboxLifeRequest)
            ShowSender(row.get(), message.sender, message.senderName);
        // Shows the amount that Accept will grant, because both use the same limits: with a
        // maximum gift of 20, a count of 50 shows 20 and a count of -3 shows 0.
        if (message.type == kInboxCoins || message.type == kInboxStars)
            SetText(row->FindChild("counter"), KString::fromInt(std::clamp(message.count, 0, maxGift)));
        // For message 12 the row becomes "message!12" and its buttons "button!12" and "ignore!12".
        // OnDialogButton and RemoveRow find their way back through these names.
        row->SetName("message!" + id);
        for (const char* part : {"button", "ignore"}) {
            OpalAnimation::DisplayObject* button = row->FindChild(part);
            if (button == nullptr)
                continue;
            // Renamed only after FindChild has found the button under its template name.
            button->SetName(KString(part) + "!" + id);
            // The dialog wired its buttons when it was made; the rows come later.
            if (auto* widget = dynamic_cast<Opal::ButtonWidget*>(button); widget != nullptr && owner != nullptr)
                widget->SetListener(owner);
        }
        list->AddChild(std::move(row));
    }
    // Initialises the finished rows before the scroller takes the list.
    list->InitAll();
    m_scroller.Attach(dialog, list);
}

void WindowNotifications::ShowSender(OpalAnimation::DisplayObject* row, const KString& sender,
                                     const KString& storedName)
{
    // The friend's current name goes first. The name stored with the message serves when the
    // sender is no friend or the profile has no name.
    FIRGameUserProfile* profile = SocialHelper::FindFriend(sender);
    KString name = profile != nullptr ? profile->GetName() : KString();
    if (name.empty())
        name = storedName;
    SetText(row->FindChild("user_name"), name);
    auto* picture = dynamic_cast<OpalAnimation::Sprite*>(row->FindChild("picture"));
    if (picture == nullptr)
        return;
    // Tries the friend's profile, then a picture loaded by the sender's id, then the placeholder.
    // If all three give nothing, the template's image stays.
    Opal::SharedItem<Opal::Image> image;
    if (profile != nullptr)
        image = profile->GetPicture();
    if (!image)
        image = FIRGameUserProfile::LoadPicture(sender);
    if (!image && m_library != nullptr)
        image = m_library->GetImage("UI_NOPROFILEIMAGE");
    if (image)
        picture->SetImage(image, false);
}

void WindowNotifications::OnShow()
{
    GameAnalytics::LogEvent("WindowNotifications_Open");
    // Done before the base class shows the window, so the note is right from the start.
    UpdateEmptyNote();
    WindowBase::OnShow();
}

void WindowNotifications::OnHide()
{
    GameAnalytics::LogEvent("WindowNotifications_Close");
    WindowBase::OnHide();
}

void WindowNotifications::UpdateEmptyNote()
{
    // Follows the number of messages in the inbox, not the rows. A message whose type has no
    // template still keeps the note hidden.
    if (Opal::Dialog* dialog = GetDialog())
        if (OpalAnimation::DisplayObject* note = dialog->FindChild("no_any_news"))
            note->SetVisible(Inbox::Count() == 0);
}

void WindowNotifications::UpdateCounter(Opal::ScreenWidget* screen)
{
    // The constructor and RemoveRow pass the owner on as it is, and it may be null.
    if (screen == nullptr)
        return;
    OpalAnimation::DisplayObject* counter = screen->FindChild("Notifications/NotificationCounter");
    if (counter == nullptr)
        return;
    const int count = Inbox::Count();
    counter->SetVisible(count != 0);
    // The label stops at 99, so 150 messages show "99"; visibility above uses the full count.
    SetText(counter->FindChild("Number"), KString::fromInt(std::min(count, 99)));
    // The loop may have been stopped in the middle of a pulse, so the scale is put back to 1
    // before it may start again.
    counter->ClearMutators(false);
    counter->SetScaleX(1.0f);
    counter->SetScaleY(1.0f);
    if (Inbox::HasUnread())
        (void)screen->PlayMutatorList(counter, "SignNote_Loop", false, false);
}

void WindowNotifications::OnDialogButton(const KString& dialogName, const KString& buttonName)
{
    // A press reported for a dialog of another name is not for this window.
    if (dialogName != GetName())
        return;
    const std::vector<KString> parts = SocialWindowParts::Split(buttonName, '!');
    // A row button splits into exactly two parts. Other names, such as a plain close button, are
    // the base class's business.
    if (parts.size() != 2) {
        WindowController::OnDialogButton(dialogName, buttonName);
        return;
    }
    const bool accept = SameName(parts[0], "button");
    // Names with two parts but another prefix are dropped and do not reach the base class.
    if (!accept && !SameName(parts[0], "ignore"))
        return;
    int id = 0;
    if (!parts[1].toInt(&id))
        return;
    // Ignoring needs no action and counts as handled. If Accept fails, the message stays in the
    // inbox with its row, so the player can try again later. The row goes only when the inbox
    // really removed the message.
    const bool handled = accept ? Accept(id) : true;
    if (handled && Inbox::Remove(id))
        RemoveRow(parts[1], id);
}

bool WindowNotifications::Accept(int id)
{
    // A local copy, so the steps below do not lean on the inbox's storage.
    const InboxMessage message = Inbox::GetMessage(id);
    // Limits the gift to between 0 and the configured maximum, so a negative count cannot take
    // coins or stars away.
    const int count = std::clamp(message.count, 0, SocialSettings::GetMaxGift());
    switch (message.type) {
    case kInboxLifeShare:
        // When no heart can be added, the player gets an explanation and the message is kept.
        if (ProfileManager::AddHeart())
            return true;
        SocialWindowParts::ShowNote(GetOwner(), "WindowHeartsInfo", true);
        return false;
    case kInboxLifeRequest:
        // Answers the request by sending a life to its sender. On failure the request stays for
        // another try.
        if (SocialHelper::SendLifeShare({message.sender}))
            return true;
        SocialWindowParts::ShowNote(GetOwner(), "Connection_Error", true);
        return false;
    case kInboxSale:
    // Nothing is granted for these two; accepting just clears the message.
    case kInboxVideo: return true;
    case kInboxInvite: SocialHelper::ShareLink(); return true;
    case kInboxCoins:
        ProfileManager::AddCoins(count);
        // The coins are already booked; this only refreshes the panel on the screen. Its parent is
        // laid out again because a longer number can change the panel's size.
        if (auto* panel = FindFirst<PanelCoins>(GetOwner())) {
            panel->InitAll();
            if (OpalAnimation::DisplayObject* parent = panel->GetParent())
                parent->EvaluateLayout(true);
        }
        return true;
    case kInboxStars:
        ProfileManager::AddStars(count);
        // The stars panel is refreshed after the booking as well, if the screen has one.
        if (auto* panel = FindFirst<PanelStars>(GetOwner()))
            panel->Init();
        return true;
    // A message of an unknown type is not handled, so it is not removed.
    default: return false;
    }
}

void WindowNotifications::RemoveRow(const KString& idText, int id)
{
    OpalAnimation::DisplayObject* list = List();
    Opal::Dialog* dialog = GetDialog();
    if (list == nullptr || dialog == nullptr)
        return;
    OpalAnimation::DisplayObject* row = DirectChild(list, "message!" + idText);
    if (row != nullptr) {
        const auto* flow = dynamic_cast<OpalAnimation::FlowPanel*>(list);
        // The room the row took: with a padding of 10 and a height of 80 the step is 90. A list
        // that is no FlowPanel counts as having no padding.
        const float step = (flow != nullptr ? flow->GetPadding() : 0.0f) + row->GetHeight();
        auto* layer = dynamic_cast<GfxLayer*>(dialog->FindChild("GfxLayer"));
        // Taken while the row is still in the list, because its x and y are relative to the list.
        const Opal::PointF global = list->LocalToGlobal(Opal::PointF{row->x, row->y});
        (void)list->RemoveChild(row);
        // The row left the tree without being deleted, so from here this pointer owns it.
        std::unique_ptr<OpalAnimation::DisplayObject> owned(row);
        if (layer != nullptr) {
            // Converts the saved position for the new parent, so the row plays its effect at the
            // place where it stood.
            const Opal::PointF local = layer->GlobalToLocal(global);
            owned->x = local.x;
            owned->y = local.y;
            layer->AddGfx(std::make_unique<GfxObject>(m_library, std::move(owned), "WindowNotifications_ItemUsed"));
        } else if (Opal::OpalAppBase* app = Opal::GetApp()) {
            // The press that led here may come from the row's own button, so the row is not
            // deleted on the spot but handed to the application for later.
            app->DeferredDelete(owned.release());
        }
        // Closes the gap by sliding up the rows with a smaller id, which takes higher ids to stand
        // above lower ones. With rows 9, 7 and 4, removing 7 moves 4 up by one step and leaves 9
        // alone.
        for (const OpalAnimation::ChildEntry& entry : list->GetChildren()) {
            int number = 0;
            if (entry.child != nullptr && RowNumber(entry.child->GetName(), number) && number < id)
                entry.child->AddMutator(
                    std::make_unique<OpalAnimation::MutatorMoveOffset>(Opal::PointF{0.0f, -step}, 0.25f, 1, 3), false);
        }
        // The list gets shorter by the same step that the rows move.
        list->SetHeight(list->GetHeight() - step);
        if (auto* view = FindFirst<Opal::ScrollViewWidget>(dialog)) {
            // A press and release at one point, with no drag between them, puts the scroller
            // through its release handling now that the list is shorter.
            m_scroller.OnViewPressed(view, 0, 0);
            m_scroller.OnViewReleased(view, 0, 0);
        }
    }
    // The inbox has already dropped the message, so both displays read the new count. This also
    // runs when no row was found.
    UpdateCounter(GetOwner());
    UpdateEmptyNote();
}
