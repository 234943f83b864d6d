/*
 * Remembers which hints the player has seen, opens hint dialogs one at a time, and runs the window
 * that passes presses through to the hinted object. Show picks a window and hands it a close
 * callback, which lowers the showing flag, records the id and then tells the caller. Records live
 * in a static map that Load fills from the profile and SetShown writes back at once, so Load has
 * to run before the map can answer for a profile. In a hint window, OnShow settles the target and
 * the click radius first, since the placement and the pointer handlers both work from them.
 */
#include "game/windows/Hints.h"

#include <cmath>
#include <string>

#include "engine/system/VeltraAssert.h"
#include "game/controls/AttributeNames.h"
#include "game/controls/ClampedInt.h"
#include "game/profile/ProfileBlobs.h"
#include "game/profile/ProfileManager.h"
#include "game/windows/OpenWindow.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"
#include "sources/opal/Animation/displayobject/LayoutEvaluation.h"
#include "sources/opal/Animation/drawables/TextArea.h"
#include "sources/opal/Animation/formula/ScriptBox.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace {

constexpr const char* kBlobKey = "hints";

std::map<int, bool>& ShownMap()
{
    static std::map<int, bool> shown;
    return shown;
}

// Raised by Show once a window is open, lowered by that window's close callback and by Load.
bool& ShowingFlag()
{
    static bool showing = false;
    return showing;
}

}  // namespace

// ---- the registry

void Hints::WriteBlob(const std::map<int, bool>& shown, Opal::Buffer& out)
{
    // The count has to fit in 16 bits, because ReadBlob takes a negative count as no entries. Two
    // hints take 2 + 2 x 3 = 8 bytes.
    out.WriteInt16(static_cast<int16_t>(shown.size()));
    for (const auto& [id, flag] : shown) {
        out.WriteInt16(static_cast<int16_t>(id));
        out.WriteBool(flag);
    }
}

std::map<int, bool> Hints::ReadBlob(Opal::Buffer& blob)
{
    std::map<int, bool> shown;
    // The buffer may have been read before; without the rewind a second Load would start where the
    // first one stopped.
    blob.ResetReadPosition();
    if (!blob.HasBytesLeft(2))
        return shown;
    const int count = blob.ReadInt16();
    // Both limits apply: a count of 5 followed by only 7 bytes yields two entries, and the odd
    // byte is ignored. If an id occurs twice, the later flag wins.
    for (int i = 0; i < count && blob.HasBytesLeft(3); ++i) {
        const int id = blob.ReadInt16();
        shown[id] = blob.ReadBool();
    }
    return shown;
}

void Hints::Load()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "hints are used on the update thread only");
    // Cleared before the lookup, so a profile without a blob starts empty instead of inheriting
    // the previous profile's hints.
    ShownMap().clear();
    ShowingFlag() = false;
    if (Opal::Buffer* blob = GetProfileBlob(kBlobKey))
        ShownMap() = ReadBlob(*blob);
}

void Hints::Save()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "hints are used on the update thread only");
    if (ProfileManager::GetInstance()->GetActiveSlot() < 0)
        return;
    Opal::Buffer blob;
    WriteBlob(ShownMap(), blob);
    SetProfileBlob(kBlobKey, &blob);
    (void)ProfileManager::GetInstance()->Save();
}

void Hints::Reset()
{
    ShownMap().clear();
    Save();
}

bool Hints::WasShown(int id)
{
    return ShownMap()[id];
}

void Hints::SetShown(int id, bool shown)
{
    // Saves even when the flag does not change, so a call costs a full profile save.
    ShownMap()[id] = shown;
    Save();
}

bool Hints::IsShowing()
{
    return ShowingFlag();
}

void Hints::MarkShown(int id, const Callback& callback, const KString& result)
{
    // Recorded before the callback runs, so a callback that asks WasShown for this id already gets
    // true.
    SetShown(id, true);
    if (callback)
        callback(result);
}

void Hints::Show(Opal::ScreenWidget* owner, const KString& dialogName, int id, Callback callback)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "hints are used on the update thread only");
    // A dropped request neither marks the id nor calls the callback, so the same hint can be asked
    // for again later.
    if (ShowingFlag())
        return;
    OpalAnimation::DisplayObject* found = owner != nullptr && owner->GetScreenLibrary() != nullptr
                                              ? owner->GetScreenLibrary()->GetDisplayObject(dialogName)
                                              : nullptr;
    if (found == nullptr) {
        MarkShown(id, callback, "");
        return;
    }
    WindowController* window = nullptr;
    // WindowHint reads its settings from a HintData dialog and its OnShow does nothing with
    // another type, hence the choice by type name.
    if (found->IsA("HintData"))
        window = new WindowHint(owner, nullptr);
    else
        window = new WindowBase(owner, nullptr);
    // The id and the callback are captured by value because the window closes after Show has
    // returned. The flag drops first, so the callback may itself show the next hint.
    const auto closed = [id, callback](const KString& result) {
        ShowingFlag() = false;
        MarkShown(id, callback, result);
    };
    if (OpenWindow(dialogName, owner, {.window = window, .onClosed = closed}) == nullptr) {
        // Not a dialog: the window is gone and would never report; the hint
        // counts as shown and nothing stays up.
        MarkShown(id, callback, "");
        return;
    }
    // Raised only after a successful open. This relies on the close being reported after
    // OpenWindow returns; a report from inside it would be overwritten here and block later hints.
    ShowingFlag() = true;
}

// ---- HintData

HintData::HintData()
{
    AddTypeName("HintData");
}

void HintData::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    DialogData::ParseDOM(node, library);
    ForEachAttribute(node, [&](const KString& attributeName, const Opal::DOMAttributeIterator& a) {
        if (NameIs(attributeName, "hint_text")) {
            hintText = a.GetValue();
        } else if (NameIs(attributeName, "hint_object")) {
            hintObject = a.GetValue();
        } else if (NameIs(attributeName, "hint_position")) {
            hintPosition = OpalAnimation::DisplayObjectState::ParsePoint(a.GetValue().c_str());
        } else if (NameIs(attributeName, "hint_click")) {
            const KString value = a.GetValue();
            if (NameIs(value, "auto")) {
                // Zero is a marker that OnShow replaces with a radius once the target's size is
                // known.
                hintClick = 0;
            } else {
                ScriptBox box;
                const float v = OpalAnimation::EvaluateObjectFormula(box, value.c_str(), this);
                // Casting a float outside the int range is undefined, so infinite, NaN or huge
                // results fall back to -2. Fractions are cut off: 40.7 gives 40.
                hintClick = std::isfinite(v) && std::fabs(v) < 1.0e9f ? static_cast<int>(v) : -2;
            }
        }
    });
}

// ---- WindowHint

WindowHint::WindowHint(Opal::ScreenWidget* owner, WindowControllerListener* listener)
    : WindowController(owner, listener), m_events(std::make_unique<Events>(this))
{
    AddTypeName("WindowHint");
    SetMouseVisible(false);
}

WindowHint::~WindowHint() = default;

void WindowHint::OnShow()
{
    auto* data = dynamic_cast<HintData*>(GetDialog());
    if (data == nullptr)
        return;
    m_target = nullptr;
    // Looked up only here and kept as a plain pointer, so the object has to outlive its use by
    // this window.
    if (!data->hintObject.empty() && GetOwner() != nullptr)
        m_target = GetOwner()->FindChild(data->hintObject.c_str());
    if (!data->hintText.empty())
        if (auto* note = dynamic_cast<OpalAnimation::TextArea*>(data->FindChild("note")))
            note->SetTextId(data->hintText, GetOwner() != nullptr ? GetOwner()->GetScreenLibrary() : nullptr);
    // A value of -2 leaves the member at its initial -1, which also means no click area.
    if (data->hintClick >= -1) {
        m_clickRadius = data->hintClick;
        // Half the diagonal makes the circle reach the target's corners: 30 by 40 has a diagonal
        // of 50, so the radius is 25. Without a target the radius stays 0 and a press anywhere
        // closes the hint.
        if (m_clickRadius == 0 && m_target != nullptr) {
            const double w = ClampedInt(m_target->GetWidth());
            const double h = ClampedInt(m_target->GetHeight());
            m_clickRadius = ClampedInt(static_cast<float>(std::sqrt(w * w + h * h))) / 2;
        }
    }
    // Has to follow the radius computation, which decides the size and visibility of the focus
    // layer.
    PlaceOverTarget(*data);
    m_placed = true;
}

// The base layout runs first and the placement goes on top of it. Until OnShow has finished,
// m_placed holds the placement back, as target and radius are not settled yet.
void WindowHint::EvaluateLayout(bool recursive)
{
    WindowController::EvaluateLayout(recursive);
    // A new display mode may move the target: the focus and the arrow follow.
    if (auto* data = dynamic_cast<HintData*>(GetDialog()); data != nullptr && m_placed)
        PlaceOverTarget(*data);
}

void WindowHint::PlaceOverTarget(HintData& data)
{
    m_focus = data.hintPosition;
    if (m_target != nullptr) {
        const Opal::PointF p = m_target->GetPosition(true);
        // The target's centre replaces the data's point. A target at (100, 50) sized 41 by 20
        // gives (120.5, 60), floored below to (120, 60).
        m_focus = Opal::PointF(p.x + m_target->GetWidth() / 2.0f, p.y + m_target->GetHeight() / 2.0f);
    }
    m_focus = Opal::PointF(std::floor(m_focus.x), std::floor(m_focus.y));
    if (OpalAnimation::DisplayObject* focus = data.FindChildOfType("FocusLayer")) {
        // The focus point is in screen coordinates, while this call sets a position relative to
        // the parent, so it is converted first.
        focus->SetPosition(focus->GetParent() != nullptr ? focus->GetParent()->GlobalToLocal(m_focus) : m_focus, false);
        if (m_clickRadius > 0) {
            focus->SetWidth(static_cast<float>(m_clickRadius * 2));
            focus->SetHeight(static_cast<float>(m_clickRadius * 2));
        }
        focus->SetVisible(m_clickRadius > 0);
    }
    if (OpalAnimation::DisplayObject* arrow = data.FindChild("arrow")) {
        Opal::PointF anchor = m_focus;
        if (m_target != nullptr) {
            const Opal::PointF p = m_target->GetPosition(true);
            // The arrow's bottom edge rests on the target's top edge, centred. For that same
            // target, a 20 by 30 arrow lands at (110.5, 20). Without a target its bottom centre
            // sits on the focus point.
            anchor = Opal::PointF(p.x + m_target->GetWidth() / 2.0f, p.y - m_arrowOffset);
        }
        arrow->SetPosition(Opal::PointF(anchor.x - arrow->GetWidth() / 2.0f, anchor.y - arrow->GetHeight()), true);
        arrow->SetVisible(m_clickRadius > 0);
    }
}

void WindowHint::OnHide()
{
    if (m_clickRadius >= 0)
        if (Opal::WidgetManager* manager = GetWidgetManager())
            manager->SetModalMasks(0, 0);
}

bool WindowHint::InClickArea(int x, int y)
{
    if (m_clickRadius < 0)
        return false;
    float cx = m_focus.x;
    float cy = m_focus.y;
    // The position is read again on each test, so the area follows a target that has moved since
    // the last placement.
    if (m_target != nullptr) {
        const Opal::PointF p = m_target->GetPosition(true);
        cx = static_cast<float>(ClampedInt(p.x + m_target->GetWidth() / 2.0f));
        cy = static_cast<float>(ClampedInt(p.y + m_target->GetHeight() / 2.0f));
    }
    const double dx = x - cx;
    const double dy = y - cy;
    // Doubles keep the squares of large radii from overflowing. The comparison is strict: with
    // radius 25, an offset of (15, 20) is outside (625 < 625 fails), and radius 0 contains
    // nothing.
    return dx * dx + dy * dy < static_cast<double>(m_clickRadius) * m_clickRadius;
}

// The return type is deduced, so this definition has to stand above its callers. They also check
// that the widget manager exists, which is not tested here.
template <class F>
auto WindowHint::ThroughModal(F&& call)
{
    Opal::WidgetManager* manager = GetWidgetManager();
    const int add = manager->GetModalAdd();
    const int remove = manager->GetModalRemove();
    manager->SetModalMasks(0, 0);
    // The hint's own dialog covers the screen: while the event passes, the
    // pointer looks through it, so the widget under the hint takes it.
    Opal::Dialog* dialog = GetDialog();
    const bool pointer = dialog != nullptr && dialog->GetMouseVisible();
    if (dialog != nullptr)
        dialog->SetMouseVisible(false);
    // The result is stored so the pointer state and masks can be restored before returning; the
    // callable therefore has to return a value, not void.
    auto result = call(*manager);
    if (dialog != nullptr)
        dialog->SetMouseVisible(pointer);
    manager->SetModalMasks(add, remove);
    return result;
}

bool WindowHint::OnPointerDown(int x, int y, int button)
{
    Opal::Dialog* dialog = GetDialog();
    // Once the window is closing, further presses are ignored, so one hint does not forward or
    // close twice.
    if (dialog == nullptr || GetWidgetManager() == nullptr || IsClosing())
        return false;
    if (InClickArea(x, y)) {
        (void)ThroughModal([&](Opal::WidgetManager& manager) {
            manager.Events().MouseDown(x, y, button);
            return true;
        });
        // Closes only after ThroughModal has put the masks back; the other way round, that restore
        // could undo the clearing in OnHide.
        OnDialogButton(dialog->GetName(), "Close");
        return true;
    }
    // Here the press is used up by closing and is not forwarded. With a radius of 1 or more, a
    // press outside the area leaves the hint open.
    if (m_clickRadius < 1) {
        (void)Close();
        return true;
    }
    return false;
}

bool WindowHint::OnPointerMove(int x, int y)
{
    if (GetDialog() == nullptr || GetWidgetManager() == nullptr || !InClickArea(x, y))
        return false;
    // Moves are forwarded as well, so the widget below can follow the pointer before it is
    // pressed.
    return ThroughModal([&](Opal::WidgetManager& manager) {
        manager.Events().MouseMove(x, y);
        return true;
    });
}
