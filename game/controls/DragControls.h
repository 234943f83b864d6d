#pragma once

// Buttons and a check box that give up a press once it turns into a drag,
// so that the scrolling container around them (grid, scroll panel,
// carousel) gets the gesture.
// - "ButtonDrag" (a ButtonMovie) and "ButtonDragMutate" (a ButtonMutate)
//   press silently (the listener hears no press notification, only the
//   click at a release) and hand the press to the nearest mouse-visible
//   parent widget once the pointer is more than 4 pixels away (squared
//   distance 17 or more). They pass a wheel turn to that container too.
// - "CheckboxDrag" never toggles on a press; it toggles at the release, and
//   not at all when the pointer moved 5 pixels or more on an axis during the
//   press. Its "checkondown" is off unless the document sets it (a document
//   that sets it true makes a box the mouse never toggles).

#include "game/controls/ButtonMutate.h"
#include "sources/opal/Animation/controls/ButtonMovie.h"
#include "sources/opal/Animation/controls/Checkbox.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

// The hand-over rules both drag buttons share.
namespace drag_rules {
// A move from the press point that makes a press a drag.
bool IsButtonDrag(int pressX, int pressY, int x, int y);
// A move (screen pixels) that makes a check box press a drag.
bool IsCheckboxDrag(int pressX, int pressY, int x, int y);
// The press goes to the nearest mouse-visible parent widget.
void HandPressToParent(Opal::Widget* widget);
// The wheel goes to the first mouse-visible widget above `widget`.
void PassWheelUp(Opal::Widget* widget, int steps);
}  // namespace drag_rules

template <class Base>
class DragButtonOf : public Base {
public:
    DragButtonOf() = default;
    DragButtonOf(const DragButtonOf&) = default;

    void MouseDown(int x, int y, int code, int clicks) override
    {
        Opal::ButtonListener* listener = this->GetListener();
        this->SetListener(nullptr);
        Base::MouseDown(x, y, code, clicks);
        this->SetListener(listener);
        m_pressX = x;
        m_pressY = y;
    }
    using Base::MouseDown;
    void MouseDrag(int x, int y) override
    {
        if (!drag_rules::IsButtonDrag(m_pressX, m_pressY, x, y))
            return;
        drag_rules::HandPressToParent(this);
    }
    void MouseWheel(int steps) override { drag_rules::PassWheelUp(this, steps); }

private:
    int m_pressX = 0;
    int m_pressY = 0;
};

class ButtonDrag : public DragButtonOf<Opal::ButtonMovie> {
public:
    ButtonDrag() { AddTypeName("ButtonDrag"); }
    ButtonDrag(const ButtonDrag&) = default;
    KString GetTypeName() const override { return "ButtonDrag"; }
};

// Documents create ButtonDrag by the name "ButtonDrag".
static const OpalAnimation::CDisplayObjectConcreteCreator<ButtonDrag> kButtonDragCreator("ButtonDrag", 0);

class ButtonDragMutate : public DragButtonOf<ButtonMutate> {
public:
    ButtonDragMutate() { AddTypeName("ButtonDragMutate"); }
    ButtonDragMutate(const ButtonDragMutate&) = default;
    KString GetTypeName() const override { return "ButtonDragMutate"; }
};

// Documents create ButtonDragMutate by the name "ButtonDragMutate".
static const OpalAnimation::CDisplayObjectConcreteCreator<ButtonDragMutate> kButtonDragMutateCreator("ButtonDragMutate",
                                                                                                     0);

class CheckBoxDrag : public Opal::Checkbox {
public:
    // Toggling at the release is what the box is for: a plain check box's
    // default (toggling at the press, which this one never does) would leave
    // it dead to the mouse.
    CheckBoxDrag()
    {
        AddTypeName("CheckboxDrag");
        SetCheckOnDown(false);
    }
    CheckBoxDrag(const CheckBoxDrag&) = default;

    KString GetTypeName() const override { return "CheckboxDrag"; }
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int code, int clicks) override;
    using Opal::Checkbox::MouseDown;
    void MouseUp(int x, int y) override;
    using Opal::Checkbox::MouseUp;
    void MouseDrag(int x, int y) override;

    bool IsDragging() const { return m_dragging; }

private:
    int m_pressX = 0;
    int m_pressY = 0;
    bool m_dragging = false;
};

// Documents create CheckBoxDrag by the name "CheckboxDrag".
static const OpalAnimation::CDisplayObjectConcreteCreator<CheckBoxDrag> kCheckBoxDragCreator("CheckboxDrag", 0);
