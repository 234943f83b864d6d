/*
 * Translates pointer calls into a visual state and listener calls. Each handler sets the state
 * before it calls the listener, so the look is already up to date when the listener runs. Tick
 * adds the repeated hover and held reports, which depend on the mouse_over and pressed flags and
 * not on new pointer events.
 */
#include "sources/opal/Animation/controls/ButtonWidget.h"

#include "sources/opal/Animation/widgets/WidgetManager.h"

namespace Opal {

ButtonWidget::ButtonWidget(const KString& buttonName, ButtonListener* listener) : button_listener(listener)
{
    AddTypeName("Button");
    name = buttonName;
}

void ButtonWidget::OnCloned(const OpalAnimation::DisplayObject* source)
{
    Widget::OnCloned(source);
    // The defaulted copy constructor copies the pointer, so it is dropped here to keep a clone
    // from reporting to the source's listener.
    button_listener = nullptr;
}

void ButtonWidget::Tick()
{
    if (!mouse_over || button_listener == nullptr)
        return;
    button_listener->OnButtonHover(name);
    if (pressed)
        button_listener->OnButtonHeld(name);
}

void ButtonWidget::SetDisabled(bool flag)
{
    Widget::SetDisabled(flag);
    // Enabling goes to idle even with the pointer over the button; the hovered look returns with
    // the next MouseEnter.
    SetState(flag ? ButtonStateName::kDisabled : ButtonStateName::kIdle);
}

void ButtonWidget::MouseEnter()
{
    SetState(ButtonStateName::kMouseOver);
    if (button_listener != nullptr)
        button_listener->OnButtonEnter(name);
}

void ButtonWidget::MouseLeave()
{
    // A state of its own rather than idle, so a movie can play a leaving scene; ButtonMovie falls
    // back to "idle".
    SetState(ButtonStateName::kMouseLeave);
    if (button_listener != nullptr)
        button_listener->OnButtonLeave(name);
}

void ButtonWidget::MouseMove(int x, int y)
{
    if (button_listener != nullptr)
        button_listener->OnButtonMove(name, x, y);
}

void ButtonWidget::MouseDown(int, int, int, int clicks)
{
    SetState(ButtonStateName::kMouseDown);
    if (button_listener == nullptr)
        return;
    // The listener may close the screen that owns this button: keep the
    // name and the listener apart from the object.
    ButtonListener* listener = button_listener;
    const KString buttonName = name;
    listener->OnButtonPressedClicks(buttonName, clicks);
    if (clicks == 1) {
        listener->OnButtonPressedByName(buttonName);
        listener->OnButtonPressed(this);
    }
}

void ButtonWidget::MouseUp(int, int, int)
{
    WidgetManager* manager = GetWidgetManager();
    // A missing manager counts as having no focus. The release then ends the pressed look without
    // reporting a click.
    if (!mouse_over || manager == nullptr || !manager->HasFocus()) {
        SetState(ButtonStateName::kIdle);
        return;
    }
    SetState(ButtonStateName::kMouseUp);
    if (button_listener == nullptr)
        return;
    // Copied before the first call out of this object, for the reason given in MouseDown.
    ButtonListener* listener = button_listener;
    const KString buttonName = name;
    listener->OnButtonClickedByName(buttonName);
    listener->OnButtonClicked(this);
}

}  // namespace Opal
