/*
 * Turns pointer, key, display and frame events into widget calls. The target comes from a hit
 * search, from the press being held or from the focus. Pointer positions end in TrackHover while
 * no button is held and in TrackDrag otherwise; both store the last position, which releases and
 * RehupMouse use later. Widget callbacks may re-enter the manager, so Unhover and ReleasePressed
 * clear their reference before they call out. A modal dialog pushes a layer that saves the former
 * modal state and focus, and a dialog to be deleted waits in doomed_dialogs until a draw has
 * ended.
 */
#include "sources/opal/Animation/widgets/WidgetManager.h"

#include <algorithm>

#include "engine/window/KKeyCodes.h"
#include "engine/system/VeltraAssert.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace Opal {

namespace {

// The left double click and unknown codes fall to the default: 2 gives kButtonLeft, -2 gives
// kButtonRight.
int ButtonBit(int code)
{
    switch (code) {
    case kClickRight:
    case kClickRightDouble: return kButtonRight;
    case kClickMiddle: return kButtonMiddle;
    default: return kButtonLeft;
    }
}

// The code of the released button for a widget's MouseUp(x, y, code).
int ReleaseCode(int bits)
{
    // Compares the whole set, so a combination counts as left: 6 (right and middle) returns
    // kClickLeft.
    if (bits == kButtonRight)
        return kClickRight;
    if (bits == kButtonMiddle)
        return kClickMiddle;
    return kClickLeft;
}

}  // namespace

WidgetManager::WidgetManager()
{
    SetWidgetManagerLink(this);
    // Without this flag SetFocus would store a widget without calling GotFocus, and
    // OnEventDisplayModeChanged would return at once.
    has_focus = true;
}

WidgetManager::~WidgetManager()
{
    // Dialogs leave first, one by one while no walk runs: a dialog that a
    // screen's library owns is out of this list before that screen is
    // deleted with the children below (it would take the dialog with it).
    std::vector<Widget*> open;
    // The swap empties the member, so a RemoveDialog call made while a dialog leaves finds nothing
    // registered and returns false.
    open.swap(dialogs);
    for (Widget* dialog : open) {
        // Ownership is kept in the child entry, so it is read before RemoveChild takes the entry
        // away.
        bool owned = false;
        for (const OpalAnimation::ChildEntry& entry : GetChildren())
            owned = owned || (entry.child == dialog && entry.owned);
        RemoveChild(dialog);
        if (owned)
            delete dialog;
    }
    // Children leaving the tree call back into the manager; it is still whole.
    RemoveAllChildren(true);
    doomed_dialogs.clear();
}

// ---- helpers

void WidgetManager::LocalPoint(Widget* widget, int x, int y, int* localX, int* localY)
{
    // The casts cut toward zero: 3.7 becomes 3 and -0.5 becomes 0.
    const PointF local = widget->GlobalToLocal(PointF(static_cast<float>(x), static_cast<float>(y)));
    *localX = static_cast<int>(local.x);
    *localY = static_cast<int>(local.y);
}

Widget* WidgetManager::HitSearch(int x, int y, int* localX, int* localY)
{
    bool found = false;
    Widget* result = GetWidgetAt(x, y, default_flags, found, localX, localY);
    if (result != nullptr && result->IsDisabled())
        return nullptr;
    return result;
}

void WidgetManager::Hover(Widget* widget)
{
    // Callers make sure that no other widget is hovered, since the old reference is overwritten
    // without a MouseLeave. The state is set before MouseEnter, so the handler already sees itself
    // hovered.
    hover_widget = widget;
    widget->mouse_over = true;
    widget->MouseEnter();
}

void WidgetManager::Unhover()
{
    // Needs a hovered widget; callers test for null first.
    Widget* old = hover_widget;
    hover_widget = nullptr;
    old->mouse_over = false;
    old->MouseLeave();
}

void WidgetManager::ReleasePressed()
{
    // Needs a pressed widget. With the press cleared first, DoMouseUps finds that the widget no
    // longer holds it and resets its pressed flag.
    Widget* widget = pressed_widget;
    const int bits = pressed_buttons;
    pressed_widget = nullptr;
    pressed_buttons = 0;
    DoMouseUps(widget, bits);
}

// ---- pointer

void WidgetManager::OnEventMouseDown(int x, int y, int code)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "widgets take events only where the frame's update may run");
    last_input_pass = tick_count;
    down_x = x;
    down_y = y;
    const int bit = ButtonBit(code);
    buttons_down |= bit;
    // Runs before the new bit joins pressed_buttons: a first press refreshes the hover, a further
    // one during a hold counts as a drag.
    FollowPointer(x, y);
    int hitX = 0;
    int hitY = 0;
    Widget* hit = HitSearch(x, y, &hitX, &hitY);
    Widget* target = pressed_widget != nullptr ? pressed_widget : hit;
    // The bit is kept even when nothing was hit. Moves then go to TrackDrag, which hovers nothing
    // until the button is up.
    pressed_buttons |= bit;
    // A double click is stored as its single code, because TransferPressToParent replays it with a
    // count of 1.
    last_click_code = bit == kButtonRight ? kClickRight : (bit == kButtonMiddle ? kClickMiddle : kClickLeft);
    pressed_widget = target;
    if (target == nullptr)
        return;
    if (target->WantsFocus())
        SetFocus(target);
    int localX = 0;
    int localY = 0;
    LocalPoint(target, x, y, &localX, &localY);
    target->pressed = true;
    target->MouseDown(localX, localY);
    // Double codes are split into button and count: kClickRightDouble arrives as (kClickRight, 2).
    // An unknown code gets just the call without a code above.
    switch (code) {
    case kClickLeft:
    case kClickRight:
    case kClickMiddle: target->MouseDown(localX, localY, code, 1); break;
    case kClickLeftDouble: target->MouseDown(localX, localY, kClickLeft, 2); break;
    case kClickRightDouble: target->MouseDown(localX, localY, kClickRight, 2); break;
    default: break;
    }
}

void WidgetManager::OnEventMouseUp(int x, int y, int code)
{
    last_input_pass = tick_count;
    const int bit = ButtonBit(code);
    buttons_down &= ~bit;
    if (pressed_widget != nullptr && (pressed_buttons & bit) != 0) {
        Widget* widget = pressed_widget;
        pressed_buttons &= ~bit;
        // Capture ends with the last button: with left and right held (3), releasing right leaves
        // 1 and the widget stays pressed.
        if (pressed_buttons == 0)
            pressed_widget = nullptr;
        DoMouseUps(widget, bit);
    } else {
        // Reached after a press over empty space; clearing the bit lets moves return to hover
        // tracking.
        pressed_buttons &= ~bit;
    }
    // Comes after the release, so that once the last button is up this takes the hover path and
    // enters the widget now under the pointer.
    FollowPointer(x, y);
}

void WidgetManager::FollowPointer(int x, int y)
{
    // While a press is held the move is a drag, so that no other widget is
    // hovered under capture.
    if (pressed_buttons != 0)
        TrackDrag(x, y);
    else
        TrackHover(x, y);
}

void WidgetManager::DoMouseUps(Widget* widget, int bits)
{
    // A widget that still holds other buttons stays pressed.
    widget->pressed = widget == pressed_widget && pressed_buttons != 0;
    int localX = 0;
    int localY = 0;
    // Uses the stored position, because ReleasePressed comes here without a pointer event.
    LocalPoint(widget, last_mouse_x, last_mouse_y, &localX, &localY);
    widget->MouseUp(localX, localY);
    widget->MouseUp(localX, localY, ReleaseCode(bits));
}

void WidgetManager::OnEventMouseMove(int x, int y)
{
    last_input_pass = tick_count;
    if (pressed_buttons != 0) {
        TrackDrag(x, y);
        return;
    }
    // RehupMouse tracks the hover again only while this flag of the manager itself is set.
    mouse_over = true;
    TrackHover(x, y);
}

void WidgetManager::TrackHover(int x, int y)
{
    // Compared before the position is overwritten. A recheck at an unchanged point therefore sends
    // no MouseMove to a widget that stays hovered.
    const bool moved = x != last_mouse_x || y != last_mouse_y;
    last_mouse_x = x;
    last_mouse_y = y;
    int localX = 0;
    int localY = 0;
    Widget* hit = HitSearch(x, y, &localX, &localY);
    if (hit != hover_widget) {
        if (hover_widget != nullptr)
            Unhover();
        if (hit != nullptr) {
            Hover(hit);
            hit->MouseMove(localX, localY);
        }
    } else if (hit != nullptr && moved) {
        hit->MouseMove(localX, localY);
    }
}

void WidgetManager::TrackDrag(int x, int y)
{
    mouse_over = true;
    last_mouse_x = x;
    last_mouse_y = y;
    if (hover_widget != nullptr && hover_widget != pressed_widget)
        Unhover();
    if (pressed_widget == nullptr)
        return;
    int localX = 0;
    int localY = 0;
    LocalPoint(pressed_widget, x, y, &localX, &localY);
    pressed_widget->MouseDrag(localX, localY);
    // The drag may have let the widget go.
    if (pressed_widget == nullptr)
        return;
    Widget* hit = HitSearch(x, y, nullptr, nullptr);
    // The pressed widget gets MouseLeave when the pointer is dragged off it and MouseEnter when it
    // comes back, while MouseDrag goes on in both cases.
    if (hit == pressed_widget) {
        if (hover_widget == nullptr)
            Hover(hit);
    } else if (hover_widget != nullptr) {
        Unhover();
    }
}

void WidgetManager::OnEventMouseWheel(int steps)
{
    last_input_pass = tick_count;
    // The hovered widget comes first; focus is a fallback, so one wheel event never reaches both.
    if (hover_widget != nullptr)
        hover_widget->MouseWheel(steps);
    else if (focus_widget != nullptr)
        focus_widget->MouseWheel(steps);
}

void WidgetManager::RehupMouse()
{
    // Unlike a drag, a recheck ends the capture: a pressed widget that is no longer hit gets its
    // mouse-ups here.
    if (hover_widget != nullptr || pressed_widget != nullptr) {
        Widget* hit = HitSearch(last_mouse_x, last_mouse_y, nullptr, nullptr);
        if (hover_widget != nullptr && hover_widget != hit)
            Unhover();
        if (pressed_widget != nullptr && pressed_widget != hit)
            ReleasePressed();
    }
    if (mouse_over)
        TrackHover(last_mouse_x, last_mouse_y);
}

// ---- keys

void WidgetManager::OnEventKeyChar(uint32_t codepoint)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "widgets take events only where the frame's update may run");
    last_input_pass = tick_count;
    if (focus_widget != nullptr)
        focus_widget->KeyChar(codepoint);
}

void WidgetManager::OnEventKeyDown(int keyCode)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "widgets take events only where the frame's update may run");
    last_input_pass = tick_count;
    if (focus_widget != nullptr)
        focus_widget->KeyDown(keyCode);
}

void WidgetManager::OnEventKeyUp(int keyCode)
{
    last_input_pass = tick_count;
    if (focus_widget != nullptr)
        focus_widget->KeyUp(keyCode);
}

void WidgetManager::OnEventDisplayModeChanged()
{
    if (!has_focus)
        return;
    buttons_down = 0;
    pressed_buttons = 0;
    pressed_widget = nullptr;
    // The qualified name picks the widget-side KeyUp. The listener-side one would pass the key on
    // to the focused widget through OnEventKeyUp.
    for (KKeyCode key = 0; key < K_VK_NONE; ++key)
        if (KSystem::isKeyDown(key))
            Widget::KeyUp(key);
}

// ---- references, focus

void WidgetManager::DisableWidget(Widget* widget)
{
    if (widget == nullptr)
        return;
    if (hover_widget == widget)
        Unhover();
    if (pressed_widget == widget)
        ReleasePressed();
    if (focus_widget == widget) {
        // Cleared before LostFocus, so that a focus the handler sets itself is not overwritten.
        focus_widget = nullptr;
        widget->LostFocus();
    }
    // The masks and the layer stay; they are put back or popped by RemoveBaseModal.
    if (modal_widget == widget)
        modal_widget = nullptr;
}

void WidgetManager::SetFocus(Widget* widget)
{
    if (widget == focus_widget)
        return;
    if (focus_widget != nullptr)
        focus_widget->LostFocus();
    // The focus is recorded even while has_focus is false; just the GotFocus call is left out.
    // Null clears the focus.
    focus_widget = widget;
    if (widget != nullptr && has_focus)
        widget->GotFocus();
}

// ---- modal layers

bool WidgetManager::IsBehindModal(const Widget* widget, const Widget* modal) const
{
    // Null on either side counts as not behind, so SetBaseModal with no modal widget takes nothing
    // from other widgets.
    return widget != nullptr && modal != nullptr && IsBehind(widget, modal);
}

void WidgetManager::SetBaseModal(Widget* widget, int addMask, int removeMask)
{
    modal_widget = widget;
    modal_add = addMask;
    modal_remove = removeMask;
    if ((removeMask & kWidgetMouse) != 0) {
        if (IsBehindModal(hover_widget, widget))
            Unhover();
        if (IsBehindModal(pressed_widget, widget))
            ReleasePressed();
    }
    if ((removeMask & kWidgetFocus) != 0 && IsBehindModal(focus_widget, widget)) {
        Widget* old = focus_widget;
        focus_widget = nullptr;
        old->LostFocus();
    }
}

void WidgetManager::AddBaseModal(Widget* widget, int addMask, int removeMask)
{
    // Saved first, because SetBaseModal overwrites the modal widget and masks and may clear the
    // focus. If dialog B opens over A, B's layer holds A and A's masks.
    modal_layers.push_back(ModalLayer{widget, modal_widget, focus_widget, modal_add, modal_remove});
    SetBaseModal(widget, addMask, removeMask);
}

void WidgetManager::RemoveBaseModal(Widget* widget)
{
    if (modal_layers.empty() || modal_layers.back().widget != widget)
        return;
    // Example: A opened, then B over it. Removing A first leaves its layer under B's and clears A
    // from B's layer. Removing B then pops B's layer, finds no saved modal widget, and goes on to
    // pop A's layer too.
    while (!modal_layers.empty()) {
        const ModalLayer layer = modal_layers.back();
        SetBaseModal(layer.previous_modal_widget, layer.previous_add, layer.previous_remove);
        // The saved focus returns only when no widget holds the focus at this point.
        if (focus_widget == nullptr && layer.previous_focus != nullptr) {
            focus_widget = layer.previous_focus;
            focus_widget->GotFocus();
        }
        modal_layers.pop_back();
        if (layer.previous_modal_widget != nullptr)
            break;
    }
}

// ---- dialogs

void WidgetManager::AddDialog(Widget* dialog, bool owned)
{
    if (dialog == nullptr || std::find(dialogs.begin(), dialogs.end(), dialog) != dialogs.end())
        return;
    dialogs.push_back(dialog);
    // The dialog enters the tree before SetBaseModal tests which widgets lie behind it.
    AddChild(dialog, owned);
    if (dialog->IsModal())
        AddBaseModal(dialog, dialog_modal_add, dialog_modal_remove);
}

bool WidgetManager::RemoveDialog(Widget* dialog, bool detach, bool deleteLater)
{
    const auto it = std::find(dialogs.begin(), dialogs.end(), dialog);
    if (it == dialogs.end())
        return false;
    // Unregistered before any callback runs, so a nested call for the same dialog returns false.
    dialogs.erase(it);
    if (detach || deleteLater) {
        DisableWidget(dialog);
        // RemoveBaseModal puts these saved pointers back later, when the dialog may already be
        // deleted.
        for (ModalLayer& layer : modal_layers) {
            if (layer.previous_modal_widget == dialog)
                layer.previous_modal_widget = nullptr;
            if (layer.previous_focus == dialog)
                layer.previous_focus = nullptr;
        }
        RemoveChild(dialog);
    }
    if (dialog->IsModal())
        RemoveBaseModal(dialog);
    // Deletion waits for the end of a draw, so a dialog can remove itself from within its own
    // handler.
    if (deleteLater)
        doomed_dialogs.emplace_back(dialog);
    return true;
}

// ---- press hand-over

void WidgetManager::TransferPressToParent(Widget* widget)
{
    if (widget == nullptr || pressed_buttons == 0 || widget != pressed_widget)
        return;
    Widget* parentWidget = widget->GetParentWidget();
    while (parentWidget != nullptr && !parentWidget->GetMouseVisible())
        parentWidget = parentWidget->GetParentWidget();
    widget->pressed = false;
    widget->mouse_over = false;
    widget->MouseLeave();
    pressed_widget = parentWidget;
    if (parentWidget == nullptr)
        return;
    parentWidget->mouse_over = true;
    parentWidget->MouseEnter();
    // MouseEnter, like the calls below, may change the press, so pressed_widget is compared again
    // before each further step.
    if (pressed_widget == parentWidget && parentWidget->WantsFocus())
        SetFocus(parentWidget);
    int localX = 0;
    int localY = 0;
    if (pressed_widget == parentWidget) {
        parentWidget->pressed = true;
        // Replays the press where the button went down, then drags to the present point: down at x
        // 100 with the pointer now at 110 gives the parent a drag of 10.
        LocalPoint(parentWidget, down_x, down_y, &localX, &localY);
        parentWidget->MouseDown(localX, localY);
        parentWidget->MouseDown(localX, localY, last_click_code, 1);
    }
    if (pressed_widget == parentWidget) {
        LocalPoint(parentWidget, last_mouse_x, last_mouse_y, &localX, &localY);
        parentWidget->MouseDrag(localX, localY);
    }
}

// ---- passes and drawing

void WidgetManager::OnEventUpdate()
{
    WidgetPassRecord record;
    record.flags = default_flags;
    // Removal comes last, so a bit present in both masks ends up off.
    record.modal_flags = (default_flags | modal_add) & ~modal_remove;
    // With no modal widget there is nothing to get past, so the walk starts as already past it.
    record.past_modal = modal_widget == nullptr;
    // Raised before the walk, so widgets updated in it see the new pass number.
    ++tick_count;
    last_tick = tick_count;
    UpdateWidgets(record);
}

void WidgetManager::OnEventUpdateF(float seconds)
{
    WidgetPassRecord record;
    record.flags = default_flags;
    record.modal_flags = (default_flags | modal_add) & ~modal_remove;
    record.past_modal = modal_widget == nullptr;
    UpdateIfAllowed(record, seconds);
}

void WidgetManager::OnEventDraw(Graphics* graphics)
{
    // Size and element are read afresh each round, because Render may change the child list and
    // would invalidate an iterator.
    for (std::size_t i = 0; i < GetChildWidgets().size(); ++i) {
        Widget* child = GetChildWidgets()[i];
        if (child->IsVisibleInTree())
            child->Render(graphics);
    }
    // Placed after the loop, so a dialog removed while drawing stays alive until the walk is over.
    DeleteDoomedDialogs();
}

void WidgetManager::DeleteDoomedDialogs()
{
    doomed_dialogs.clear();
}

}  // namespace Opal
