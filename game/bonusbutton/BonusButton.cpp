/*
 * Turns presses on a panel button into picking up, moving and dropping a bonus. A press arms the
 * button, then enough movement, or a release without it, calls StartDrag, which switches on the
 * application events; from there the App handlers move the cursor and finish through DropAt. The
 * target hears BeginDrag first, and then EndDrag or PutBack closes the drag; losing focus skips
 * the drop and goes straight to EndDrag. The count falls only after the target accepts a drop.
 * After a refusal the button keeps its drag look until the cursor is back.
 */
#include "game/bonusbutton/BonusButton.h"

#include <cstdio>
#include <cstdlib>

#include "engine/system/VeltraAssert.h"
#include "game/bonusbutton/MutatorResetCursor.h"
#include "game/screens/AppSwitches.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/app/ScreenScale.h"
#include "sources/opal/Animation/drawables/TextArea.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace {

// A device fixed by SetDevice; none while the live values are read.
std::optional<BonusButtonDevice>& FixedDevice()
{
    // A function-local static is built on first use, so SetDevice and GetDevice work even during
    // static initialisation.
    static std::optional<BonusButtonDevice> device;
    return device;
}

// How far above (and left of) the finger the cursor is drawn in touch mode.
constexpr float kTouchLift = 70.0f;

}  // namespace

BonusButton::BonusButton() : Opal::ButtonWidget() {}

// The drag state, offsets and cursor are left at their defaults, and app_events is built anew with
// this button as its owner. Copying the listener member would leave it calling the source button.
BonusButton::BonusButton(const BonusButton& other)
    : Opal::ButtonWidget(other), drop_target(other.drop_target), count(other.count), saved_z_order(other.saved_z_order)
{}

void BonusButton::SetDevice(const std::optional<BonusButtonDevice>& device)
{
    FixedDevice() = device;
}

BonusButtonDevice BonusButton::GetDevice()
{
    if (FixedDevice())
        return *FixedDevice();
    BonusButtonDevice live;
    Opal::OpalAppBase* app = Opal::GetApp();
    // Without an application object the device counts as not touch, so the drag gets no offset.
    live.touch = app != nullptr && app->IsTouchMode();
    live.small = IsSmallDevice();
    live.scale_x = Opal::GetScreenScale().scaleX;
    live.scale_y = Opal::GetScreenScale().scaleY;
    return live;
}

void BonusButton::Init()
{
    Opal::ButtonWidget::Init();
    SetCount(count);
    cursor = Child("cursor");
    // RestoreIdle returns to this value after each drag, so it has to be read while the button is
    // idle and not at kDragZOrder.
    saved_z_order = GetZOrder();
}

void BonusButton::OnCloned(const OpalAnimation::DisplayObject* source)
{
    Opal::ButtonWidget::OnCloned(source);
    // The copy's children are its own; Init finds its cursor.
    cursor = nullptr;
    app_events.EnableEvents(true);
}

OpalAnimation::DisplayObject* BonusButton::Child(const char* childName)
{
    return FindChild(childName);
}

void BonusButton::MouseDown(int x, int y, int code, int clicks)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "a bonus button runs on the update thread only");
    Opal::ButtonWidget::MouseDown(x, y, code, clicks);
    if (armed || dragging || code != 1)
        return;
    // Arming does not need a drop target: without one DropAt counts as refused and the cursor goes
    // back.
    if (count > 0 && cursor != nullptr) {
        press_x = x;
        press_y = y;
        armed = true;
        return;
    }
    if (drop_target == nullptr)
        return;
    if (count > 0) {
        // No cursor to drag: the bonus is used at once at the button's centre.
        const Opal::PointF centre = LocalToGlobal(Opal::PointF(GetWidth() / 2.0f, GetHeight() / 2.0f));
        // Makes the same calls as a drag, in the same order, so the target needs no special case
        // for a button without a cursor. Such a button never reaches StartDrag, so both offsets
        // are still zero here.
        drop_target->BeginDrag(GetName());
        if (drop_target->DropAt(GetName(), static_cast<int>(centre.x + offset_x),
                                static_cast<int>(centre.y + offset_y))) {
            SetCount(count - 1);
            drop_target->EndDrag(GetName());
        } else {
            drop_target->PutBack(GetName());
        }
    } else if (count == 0) {
        drop_target->OnNoBonusLeft(GetName());
    } else {
        drop_target->OnBonusLocked(GetName());
    }
}

void BonusButton::MouseDrag(int x, int y)
{
    Opal::ButtonWidget::MouseDrag(x, y);
    if (!armed || dragging)
        return;
    // The test is strict and per axis: from a press at x 100, moving to 105 does nothing and 106
    // starts the drag.
    if (std::abs(x - press_x) > kDragThreshold || std::abs(y - press_y) > kDragThreshold) {
        // Set before StartDrag so that the release is handled by AppMouseUp; MouseUp returns early
        // while this is true.
        dragging = true;
        StartDrag(x, y);
    }
}

void BonusButton::MouseUp(int x, int y, int code)
{
    Opal::ButtonWidget::MouseUp(x, y, code);
    if (!armed || dragging)
        return;
    // A tap on a touch screen only disarms, as no pointer is left to follow; there the bonus can
    // only be dragged.
    if (GetDevice().touch) {
        armed = false;
        return;
    }
    // A click without movement: the cursor follows the pointer until the
    // next press.
    StartDrag(x, y);
}

void BonusButton::StartDrag(int x, int y)
{
    offset_x = 0.0f;
    offset_y = 0.0f;
    const BonusButtonDevice device = GetDevice();
    if (device.touch) {
        // A scale of zero or less is replaced by 1 to keep the division valid. Dividing keeps the
        // lift constant on screen: with scale_y 2 the offset is -35, with 0.5 it is -140.
        const float sx = device.scale_x > 0.0f ? device.scale_x : 1.0f;
        const float sy = device.scale_y > 0.0f ? device.scale_y : 1.0f;
        offset_y = -kTouchLift / sy;
        if (device.small)
            offset_x = -kTouchLift / sx;
    }
    app_events.AddEventFlags(Opal::EventListener::kMouseEvents | Opal::EventListener::kFocusEvents);
    if (drop_target != nullptr)
        drop_target->BeginDrag(GetName());
    // The point comes from the widget's own input, so it is set as a local position (false);
    // AppMouseMove gets screen points and passes true.
    if (cursor != nullptr)
        cursor->SetPosition(Opal::PointF(static_cast<float>(x) + offset_x, static_cast<float>(y) + offset_y), false);
    SetDragLook(true);
}

void BonusButton::AppMouseMove(int x, int y)
{
    const Opal::PointF at(static_cast<float>(x) + offset_x, static_cast<float>(y) + offset_y);
    if (drop_target != nullptr)
        drop_target->DragOver(GetName(), static_cast<int>(at.x), static_cast<int>(at.y));
    if (cursor != nullptr)
        cursor->SetPosition(at, true);
}

void BonusButton::AppMouseUp(int x, int y)
{
    // Ends a held drag only. While the cursor follows after a click, dragging is false and
    // releases are ignored.
    if (!dragging || !armed)
        return;
    DropAt(x, y);
    dragging = false;
    armed = false;
}

void BonusButton::AppMouseDown(int x, int y)
{
    // The counterpart of AppMouseUp: this press ends the following state, where armed is set
    // without dragging.
    if (!armed || dragging)
        return;
    DropAt(x, y);
    armed = false;
}

void BonusButton::AppLostFocus()
{
    app_events.RemoveEventFlags(Opal::EventListener::kAllEvents);
    // Remembered before the flags are cleared, since they decide below whether there is a drag to
    // end.
    const bool wasActive = armed || dragging;
    dragging = false;
    armed = false;
    // Focus can only be heard during a drag; guard anyway so a stray call
    // does not end a drag the target never began.
    if (!wasActive)
        return;
    ReturnCursor();
    offset_x = 0.0f;
    offset_y = 0.0f;
    if (drop_target != nullptr)
        drop_target->EndDrag(GetName());
}

void BonusButton::DropAt(int x, int y)
{
    // Listening stops before the target is called, so no further pointer or focus event reaches
    // this drag while it is being settled.
    app_events.RemoveEventFlags(Opal::EventListener::kAllEvents);
    if (drop_target != nullptr && drop_target->DropAt(GetName(), static_cast<int>(static_cast<float>(x) + offset_x),
                                                      static_cast<int>(static_cast<float>(y) + offset_y))) {
        // The count must be lowered before FinishDrop, which redraws the idle look from it.
        SetCount(count - 1);
        FinishDrop();
        drop_target->EndDrag(GetName());
    } else {
        ReturnCursor();
        if (drop_target != nullptr)
            drop_target->PutBack(GetName());
    }
    // Cleared only now because the drop point above needs them: with offset_y -35, a release at y
    // 200 drops at 165.
    offset_x = 0.0f;
    offset_y = 0.0f;
}

void BonusButton::ReturnCursor()
{
    if (cursor == nullptr) {
        RestoreIdle();
        return;
    }
    // The way back ends at the label's centre, converted from screen to button coordinates, or at
    // the button's own centre without a label; an 80 by 60 button gives (40, 30).
    Opal::PointF to(GetWidth() / 2.0f, GetHeight() / 2.0f);
    if (OpalAnimation::DisplayObject* label = Child("label")) {
        const Opal::PointF corner = label->GetPosition(true);
        to = GlobalToLocal(Opal::PointF(corner.x + label->GetWidth() / 2.0f, corner.y + label->GetHeight() / 2.0f));
    }
    if (cursor->GetMutatorManager() == nullptr) {
        // No mutator framework to animate it: the cursor is back at once.
        cursor->SetPosition(to, false);
        SetDragLook(false);
        return;
    }
    // The callback is a static function with no captured button, so a copied mutator stays valid;
    // OnCursorReturned finds the button through the cursor's parent.
    cursor->AddMutator(std::make_unique<MutatorResetCursor>(to.x, to.y, &BonusButton::OnCursorReturned), false);
}

void BonusButton::OnCursorReturned(OpalAnimation::DisplayObject* cursorObject)
{
    if (auto* button = dynamic_cast<BonusButton*>(cursorObject->GetParent()))
        button->SetDragLook(false);
}

void BonusButton::SetDragLook(bool on)
{
    if (cursor != nullptr)
        cursor->SetVisible(on);
    if (on) {
        if (OpalAnimation::DisplayObject* label = Child("label"))
            label->SetAlpha(0.5f);
        // Stays disabled until RestoreIdle, which also covers the cursor's flight back after a
        // refused drop.
        SetDisabled(true);
        SetZOrder(kDragZOrder);
    } else {
        RestoreIdle();
    }
}

void BonusButton::FinishDrop()
{
    if (cursor != nullptr)
        cursor->SetVisible(false);
    RestoreIdle();
}

void BonusButton::RestoreIdle()
{
    // Setting the same count again restores the label's alpha, which SetDragLook had lowered.
    SetCount(count);
    SetDisabled(false);
    SetZOrder(saved_z_order);
}

void BonusButton::SetCount(int n)
{
    count = n;
    if (auto* counter = dynamic_cast<OpalAnimation::TextArea*>(Child("counter"))) {
        char text[16];
        // Only the text is capped: a count of 150 shows 99 but is kept as 150. A negative count is
        // written too, but the counter is then hidden.
        std::snprintf(text, sizeof text, "%d", n > 99 ? 99 : n);
        counter->SetText(text);
        counter->SetVisible(n > 0);
    } else if (OpalAnimation::DisplayObject* other = Child("counter")) {
        other->SetVisible(n > 0);
    }
    if (OpalAnimation::DisplayObject* plus = Child("plus"))
        plus->SetVisible(n == 0);
    if (OpalAnimation::DisplayObject* circle = Child("circle"))
        circle->SetVisible(n >= 0);
    if (OpalAnimation::DisplayObject* label = Child("label"))
        label->SetAlpha(n > 0 ? 1.0f : 0.5f);
}
