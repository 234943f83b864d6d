/*
 * Runs a dialog's life on a screen: Open loads and registers it, Show and Close play its mutator
 * lists, and Detach takes it down and queues the window's own deletion. EndOfShow and EndOfClose
 * are steps queued behind the dialog's mutators, so they follow the animations. m_busy blocks
 * input meanwhile, m_closing lets a close start once, and m_deferred postpones registering and
 * showing until Tick finds a widget manager. WindowBase adds a character and a blur that the
 * windows of one screen share.
 */
#include "game/windows/WindowController.h"

#include <vector>

#include "engine/system/StringUtils.h"
#include "engine/system/VeltraAssert.h"
#include "game/controls/AttributeNames.h"
#include "game/controls/DialogCharacter.h"
#include "game/screens/AppSwitches.h"
#include "game/screens/MutatorLambda.h"
#include "game/screens/ScreenWidgetStretch.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"
#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/Animation/mutators/framework/MutatorWait.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/shell/LayoutServices.h"
#include "sources/opal/shell/UpdateFrameScope.h"

// ---- DialogData

DialogData::DialogData() : Opal::Dialog("", nullptr, true)
{
    AddTypeName("DialogData");
}

// The lists are kept as plain names here; they are looked up only when the window plays them,
// through the screen that owns it.
void DialogData::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    Opal::Dialog::ParseDOM(node, library);
    ForEachAttribute(node, [&](const KString& attributeName, const Opal::DOMAttributeIterator& a) {
        if (NameIs(attributeName, "mutator_show"))
            m_showMutators = a.GetValue();
        else if (NameIs(attributeName, "mutator_hide"))
            m_hideMutators = a.GetValue();
        else if (NameIs(attributeName, "clone"))
            m_clone = a.AsBool(false);
    });
}

// ---- WindowController

WindowController::WindowController(Opal::ScreenWidget* owner, WindowControllerListener* listener)
    : m_owner(owner), m_listener(listener)
{
    AddTypeName("WindowController");
    AddTag("fullscreen");
    SetLayout("");
    // Without an owner the window joins no tree, and Open will refuse to load a dialog.
    if (m_owner != nullptr) {
        SetWidth(m_owner->GetWidth());
        SetHeight(m_owner->GetHeight());
        m_owner->AddChild(this, false);
    }
}

WindowController::~WindowController() = default;

Opal::Dialog* WindowController::GetDialog() const
{
    // The dialog can be deleted by others while the window lives, so the raw pointer counts only
    // as long as the weak reference does. Code that has run a callback should ask again instead of
    // keeping an older answer.
    return m_dialogAlive.expired() ? nullptr : m_dialog;
}

// Answering false vetoes the dialog: Open then returns null before the window has stored any
// pointer to it.
bool WindowController::OnDialogLoaded(Opal::Dialog*)
{
    return true;
}

// By default every button closes the window.
bool WindowController::IsCloseButton(const KString&)
{
    return true;
}

OpalAnimation::DisplayObject* WindowController::LoadDialog(const KString& name)
{
    if (m_owner == nullptr || m_owner->GetScreenLibrary() == nullptr)
        return nullptr;
    return m_owner->GetScreenLibrary()->GetDisplayObject(name);
}

std::unique_ptr<OpalAnimation::MutatorList> WindowController::FindMutator(const KString& name)
{
    return m_owner != nullptr ? m_owner->GetMutatorList(name) : nullptr;
}

Opal::Dialog* WindowController::Open(const KString& dialogName)
{
    // One dialog at a time: while the first is alive a second Open is refused and changes nothing.
    if (m_owner == nullptr || GetDialog() != nullptr)
        return nullptr;
    OpalAnimation::DisplayObject* found = LoadDialog(dialogName);
    auto* foundDialog = found != nullptr && found->IsA("Dialog") ? dynamic_cast<Opal::Dialog*>(found) : nullptr;
    if (foundDialog == nullptr)
        return nullptr;
    m_clone = false;
    // Only a DialogData brings its own lists and clone flag. A plain Dialog is used uncloned and
    // leaves the window's lists as they were.
    if (auto* data = dynamic_cast<DialogData*>(foundDialog)) {
        m_showMutators = data->GetShowMutators();
        m_hideMutators = data->GetHideMutators();
        m_clone = data->IsClone();
    }
    Opal::Dialog* dialog = foundDialog;
    std::unique_ptr<OpalAnimation::DisplayObject> copy;
    // A clone leaves the library's dialog untouched by what the window does to it. Until the end
    // of this method the local pointer owns the copy, so each early return deletes it.
    if (m_clone) {
        copy = foundDialog->Clone(true);
        dialog = dynamic_cast<Opal::Dialog*>(copy.get());
        if (dialog == nullptr)
            return nullptr;
    }
    dialog->InitAll();
    SetName(dialogName);
    dialog->SetName(dialogName);
    dialog->SetListener(this);
    dialog->SetVisible(false);
    if (!OnDialogLoaded(dialog))
        return nullptr;  // a copy is deleted on the way out
    // kKeepModal leaves the setting the dialog was loaded with; the other modes overwrite it.
    if (m_modalMode != kKeepModal)
        dialog->SetModal(m_modalMode == kForceModal);
    m_dialog = dialog;
    m_dialogAlive = dialog->GetWeakRef();
    // From here the manager holds the copy (RemoveDialog deletes it).
    (void)copy.release();
    // No manager yet means the window is not in a running tree: the registration is noted and Tick
    // makes up for it.
    if (GetWidgetManager() != nullptr)
        RegisterDialog();
    else
        m_deferred |= kDeferredAdd;
    // This is the library's dialog, even when the window works on a copy. Use the result as a yes
    // or no, and GetDialog for the dialog that is shown.
    return foundDialog;
}

void WindowController::RegisterDialog()
{
    Opal::Dialog* dialog = GetDialog();
    Opal::WidgetManager* manager = GetWidgetManager();
    if (dialog == nullptr || manager == nullptr)
        return;
    // Passing m_clone tells the manager whether it holds a copy; DetachFrom passes the same flag
    // on removal, so it must not change in between.
    manager->AddDialog(dialog, m_clone);
    dialog->InitAll();
    Init();
}

bool WindowController::Show()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "windows run on the update thread only");
    return ShowWith(m_showMutators, m_hideMutators);
}

bool WindowController::ShowWith(const KString& showMutators, const KString& hideMutators)
{
    // Stored rather than just played, so a show that has to be deferred runs later from Tick with
    // the same lists.
    m_showMutators = showMutators;
    m_hideMutators = hideMutators;
    Opal::Dialog* dialog = GetDialog();
    // A window without a dialog has no close to wait for, so it queues its own deletion here.
    // OpenWindow relies on this after a failed Open.
    if (dialog == nullptr) {
        DeleteLater();
        return false;
    }
    // Answers true although nothing is visible yet: the show is accepted and Tick carries it out.
    if (m_deferred != 0) {
        m_deferred |= kDeferredShow;
        return true;
    }
    // Set before any callback runs, so buttons and presses are ignored until EndOfShow.
    m_busy = true;
    dialog->SetVisible(true);
    dialog->SetAllowMouse(false);
    if (Opal::WidgetManager* manager = GetWidgetManager())
        manager->SetFocus(this);
    // Copied before OnShow, which may do anything to the dialog; the listener still gets the name.
    const KString name = dialog->GetName();
    OnShow();
    if (m_listener != nullptr)
        m_listener->OnWindowShow(name);
    PlayMutators(m_showMutators);
    QueueAfterDialogMutators([this] { EndOfShow(); });
    return true;
}

void WindowController::EndOfShow()
{
    // A close asked for during the show owns the window from then on.
    if (m_closing)
        return;
    m_busy = false;
    Opal::Dialog* dialog = GetDialog();
    if (dialog == nullptr)
        return;
    dialog->SetAllowMouse(true);
    // Taken before OnShown for the same reason as in ShowWith: the hook may already close the
    // window.
    const KString name = dialog->GetName();
    OnShown();
    if (m_listener != nullptr)
        m_listener->OnWindowShown(name);
    Opal::LogPrintf("GAME: window ready: %s", name.c_str());
}

bool WindowController::Close(const KString& hideOverride)
{
    Opal::Dialog* dialog = GetDialog();
    if (dialog == nullptr || m_closing)
        return false;
    // Raised before the hook and the callbacks, so a Close called from inside them returns false
    // instead of starting a second one.
    m_closing = true;
    OnHide();
    if (m_onClose)
        m_onClose(m_result);
    if (m_listener != nullptr)
        m_listener->OnWindowHide(dialog->GetName());
    if (m_deferred & kDeferredAdd) {
        // Never shown: nothing to animate, and the dialog's mutators would
        // not run outside the tree.
        EndOfClose();
        return true;
    }
    // A given override replaces the window's own hide lists; it does not add to them.
    PlayMutators(hideOverride.empty() ? m_hideMutators : hideOverride);
    m_busy = true;
    QueueAfterDialogMutators([this] { EndOfClose(); });
    // Both are asked again instead of using the local pointer: had the queued step already run,
    // Detach would have cleared the flag and the dialog.
    if (m_busy && GetDialog() != nullptr)
        GetDialog()->SetAllowMouse(false);
    return true;
}

// The name is copied and the closing callbacks run while the dialog is still attached; the
// listener hears of it only after Detach. The window can still be used then because its deletion
// is merely queued.
void WindowController::EndOfClose()
{
    Opal::Dialog* dialog = GetDialog();
    const KString name = dialog != nullptr ? dialog->GetName() : GetName();
    OnClosed();
    if (m_onClosed)
        m_onClosed(m_result);
    Detach();
    if (m_listener != nullptr)
        m_listener->OnWindowClosed(name);
    Opal::LogPrintf("GAME: window closed: %s", name.c_str());
}

void WindowController::PlayMutators(const KString& names)
{
    Opal::Dialog* dialog = GetDialog();
    if (dialog == nullptr)
        return;
    std::vector<std::string> pieces;
    // "FadeIn; Zoom" names two lists, both added in that order. A name that the screen does not
    // know is skipped, so the remaining ones still play.
    Opal::SplitString(names.c_str(), pieces, ",; ");
    for (const std::string& piece : pieces)
        if (std::unique_ptr<OpalAnimation::MutatorList> list = FindMutator(piece.c_str()))
            (void)dialog->AddMutatorList(std::move(list), false);
}

void WindowController::QueueAfterDialogMutators(std::function<void()> step)
{
    Opal::Dialog* dialog = GetDialog();
    if (dialog == nullptr)
        return;
    // The wait of zero seconds adds no delay of its own; it keeps the step behind the mutators the
    // dialog already has.
    dialog->AddMutator(std::make_unique<OpalAnimation::MutatorWait>(0.0f, true), false);
    dialog->AddMutator(std::make_unique<MutatorLambda>(std::move(step)), false);
}

void WindowController::Detach()
{
    DetachFrom(GetWidgetManager(), true);
}

// Undoes what Open and RegisterDialog set up, from whatever stage they reached. The manager is a
// parameter because RemovedFromManager is told which one it is leaving, and that path does not
// hand the focus back.
void WindowController::DetachFrom(Opal::WidgetManager* manager, bool giveFocusBack)
{
    if (manager != nullptr) {
        manager->DisableWidget(this);
        if (giveFocusBack && m_owner != nullptr)
            manager->SetFocus(m_owner);
    }
    if (Opal::Dialog* dialog = GetDialog()) {
        // Cleared first, so the dialog cannot report to this window while it is being removed.
        dialog->SetListener(nullptr);
        if (manager == nullptr || !manager->RemoveDialog(dialog, true, m_clone)) {
            // Never registered: the copy goes now. A parent that owns it
            // hands it back (or deletes it once a walk of its children
            // ends); one that only borrowed it lets it go, and the window
            // deletes its own copy.
            if (m_clone) {
                OpalAnimation::DisplayObject* parent = dialog->GetParent();
                const std::unique_ptr<OpalAnimation::DisplayObject> taken =
                    parent != nullptr ? parent->TakeChild(dialog) : nullptr;
                // If the parent handed the dialog back, taken deletes it at the end of this block.
                // The explicit delete is for a dialog that nobody holds, including one that had no
                // parent to begin with.
                if (taken == nullptr && dialog->GetParent() == nullptr)
                    delete dialog;
            }
        }
    }
    m_dialog = nullptr;
    m_dialogAlive.reset();
    // Forgets a show that is still pending; otherwise Tick could act on a window that has been
    // taken down.
    m_deferred = 0;
    DeleteLater();
    m_busy = false;
}

void WindowController::DeleteLater()
{
    // A failed Show and a Detach both lead here, and the flag keeps the window from being queued
    // twice. Deletion is deferred because callers such as EndOfClose still use the window
    // afterwards.
    if (m_deleteQueued)
        return;
    m_deleteQueued = true;
    if (Opal::OpalAppBase* app = Opal::GetApp()) {
        app->DeferredDelete(this);
        return;
    }
    Opal::LogPrintf("WARNING: WindowController '%s' has no application to delete it", GetName().c_str());
}

void WindowController::Tick()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "windows run on the update thread only");
    if (m_deferred == 0 || GetWidgetManager() == nullptr)
        return;
    const int bits = m_deferred;
    // Cleared before the work, since ShowWith treats any remaining bit as a reason to defer once
    // more. The bits are served in order: the dialog has to be registered before it is shown.
    m_deferred = 0;
    if (bits & kDeferredAdd)
        RegisterDialog();
    if (bits & kDeferredShow)
        (void)ShowWith(m_showMutators, m_hideMutators);
}

void WindowController::RemovedFromManager(Opal::WidgetManager* manager)
{
    Opal::Widget::RemovedFromManager(manager);
    Opal::Dialog* dialog = GetDialog();
    // After an ordinary Detach the dialog is already gone and there is nothing left to do.
    if (dialog == nullptr)
        return;
    // Drops the queued steps, which capture this window and would otherwise still run EndOfShow or
    // EndOfClose.
    dialog->ClearMutators(false);
    // The owner is leaving (perhaps being destroyed): nothing may reach it,
    // and no callback runs on this path.
    m_owner = nullptr;
    m_onClose = nullptr;
    m_onClosed = nullptr;
    m_listener = nullptr;
    OnClosed();
    DetachFrom(manager, false);
}

void WindowController::OnDialogEvent(const KString& dialogName, const KString& buttonName)
{
    if (m_busy || m_owner == nullptr)
        return;
    static_cast<Opal::DialogListener*>(m_owner)->OnDialogEvent(dialogName, buttonName);
}

// The owner hears of the button first and may close the window itself; the Close below then just
// returns false. The result is stored before that call because Close hands it to the callback
// straight away.
void WindowController::OnDialogButton(const KString& dialogName, const KString& buttonName)
{
    if (m_busy || m_closing || m_owner == nullptr)
        return;
    static_cast<Opal::DialogListener*>(m_owner)->OnDialogButton(dialogName, buttonName);
    if (IsCloseButton(buttonName)) {
        m_result = buttonName;
        (void)Close();
    }
}

void WindowController::Draw(Opal::Graphics* graphics)
{
    Opal::Dialog* dialog = GetDialog();
    // A window waiting for its manager does not darken the screen ahead of its dialog.
    if (dialog == nullptr || m_deferred != 0 || m_dimFactor <= 0.0f)
        return;
    // The dim follows the dialog's own colour and fades with it: a dim alpha of 0.6, a factor of
    // 0.5 and a world alpha of 0.5 give 0.15. A dialog held back at alpha 0 therefore dims
    // nothing.
    const Opal::Color world = dialog->GetWorldColor();
    const Opal::Color dim(m_dimColor.r * world.r, m_dimColor.g * world.g, m_dimColor.b * world.b,
                          m_dimColor.a * m_dimFactor * world.a);
    // Kept and put back after the fill, so that whatever is drawn next does not inherit the dim
    // colour.
    const Opal::Color previous = graphics->color;
    graphics->SetColor(dim);
    graphics->FillRect(0.0f, 0.0f, Opal::GetCoveredWidth(), Opal::GetCoveredHeight());
    graphics->SetColor(previous);
}

void WindowController::EvaluateLayout(bool recursive)
{
    // The window covers its screen, whose size follows the display mode.
    if (m_owner != nullptr) {
        SetWidth(m_owner->GetWidth());
        SetHeight(m_owner->GetHeight());
    }
    Opal::Widget::EvaluateLayout(recursive);
    if (recursive)
        return;
    Opal::Dialog* dialog = GetDialog();
    if (dialog == nullptr)
        return;
    dialog->EvaluateLayout(false);
    // What in the dialog follows the game's width is tagged as on a screen.
    LayOutFullscreenTagged(*dialog);
}

// ---- WindowBase

WindowBase::WindowBase(Opal::ScreenWidget* owner, WindowControllerListener* listener)
    : WindowController(owner, listener)
{
    AddTypeName("WindowBase");
}

// A press that reaches the window closes it without a button, so m_result is not set here. During
// the show the press is ignored.
void WindowBase::MouseDown(int, int)
{
    if (!IsBusy())
        (void)Close();
}

void WindowBase::OnShow()
{
    Opal::Dialog* dialog = GetDialog();
    if (dialog == nullptr)
        return;
    // The callers often fade the dialog in after a wait: the character and
    // the blur start when it first shows.
    dialog->AddMutator(std::make_unique<MutatorUpdateLambda>([this] {
                           Opal::Dialog* d = GetDialog();
                           if (d == nullptr)
                               return false;
                           // True means try again on the next update, so a dialog held back by a
                           // delay starts neither character nor blur while it is still
                           // transparent.
                           if (d->GetAlpha() <= 0.0f)
                               return true;
                           StartCharacter(true);
                           PlayBlur(true);
                           return false;
                       }),
                       false);
}

void WindowBase::OnHide()
{
    StartCharacter(false);
    PlayBlur(false);
}

// A window that has lost its dialog but still awaits deletion does not count, or it would keep the
// blur on with nothing showing. The caller passes itself as the exception to learn about the
// others.
bool WindowBase::BlurHeldOn(Opal::ScreenWidget* owner, const WindowBase* except)
{
    if (owner == nullptr)
        return false;
    for (const OpalAnimation::ChildEntry& entry : owner->GetChildren()) {
        const auto* window = dynamic_cast<const WindowBase*>(entry.child);
        if (window != nullptr && window != except && window->HoldsBlur() && window->GetDialog() != nullptr)
            return true;
    }
    return false;
}

// Only the first window to show and the last to go touch the shader. A shows: on. B shows: A holds
// it, no change. A hides: B holds it, still no change. B hides: off. Repeating a call has no
// effect, nor has hiding a window that never started its blur.
void WindowBase::PlayBlur(bool enable)
{
    if (GetOwner() == nullptr || enable == m_holdsBlur)
        return;
    // Recorded even when the blur is switched off in the settings or left to another window, so
    // each later call still finds the right state.
    m_holdsBlur = enable;
    const bool blur = IsBlurEnabled();
    if (enable)
        Opal::LogPrintf("GAME: a window shows, the blur behind it %s", blur ? "on" : "off");
    // Another window of the screen keeps the blur as it is: on.
    if (!blur || BlurHeldOn(GetOwner(), this))
        return;
    (void)GetOwner()->PlayMutatorListOn("BlurShader", enable ? "EnableBlurVFX" : "DisableBlurVFX");
}

// Found by its type name, so the character may have any name in the dialog; a dialog without one
// is left alone.
void WindowBase::StartCharacter(bool start)
{
    Opal::Dialog* dialog = GetDialog();
    if (dialog == nullptr)
        return;
    auto* character = dynamic_cast<DialogCharacter*>(dialog->FindChildOfType("Shaman"));
    if (character == nullptr)
        return;
    if (start)
        character->Start();
    else
        character->Stop();
}
