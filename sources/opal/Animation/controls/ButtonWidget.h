#pragma once

// The push button: turns the widget manager's pointer calls into a named
// visual state (SetState, shown by ButtonMovie) and into calls of its
// ButtonListener. The press is reported at once for any mouse button; a
// click is a release over the button while the application has the focus.
// A double click reports only OnButtonPressedClicks(name, 2). The listener
// is borrowed and may be null; a clone starts without one.

#include "sources/opal/Animation/controls/ButtonListener.h"
#include "sources/opal/Animation/widgets/Widget.h"

namespace Opal {

// The state names a button shows.
namespace ButtonStateName {
inline constexpr const char* kIdle = "idle";
inline constexpr const char* kMouseOver = "mouseover";
inline constexpr const char* kMouseDown = "mousedown";
inline constexpr const char* kMouseUp = "mouseup";
inline constexpr const char* kMouseLeave = "mouseleave";
inline constexpr const char* kDisabled = "disabled";
}  // namespace ButtonStateName

class ButtonWidget : public Widget {
public:
    explicit ButtonWidget(const KString& buttonName = "", ButtonListener* listener = nullptr);
    ButtonWidget(const ButtonWidget& other) = default;

    KString GetTypeName() const override { return "Button"; }
    void OnCloned(const OpalAnimation::DisplayObject* source) override;
    void Tick() override;
    void SetDisabled(bool flag) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int code, int clicks) override;
    using Widget::MouseDown;
    void MouseUp(int x, int y, int code) override;
    using Widget::MouseUp;

    virtual bool IsButtonDown() const { return pressed && mouse_over && !disabled; }
    virtual ButtonListener* GetListener() const { return button_listener; }
    virtual void SetListener(ButtonListener* listener) { button_listener = listener; }
    // Shows a state by name; nothing here.
    virtual void SetState(const KString& state) { (void)state; }

private:
    ButtonListener* button_listener = nullptr;
};

}  // namespace Opal
