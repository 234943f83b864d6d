#pragma once

// The base of the resource panels (coins, hearts, stars, island): a widget
// that bounces when pressed (down to 0.9 in 0.05 s, back to 1 with an
// elastic spring in 0.4 s) and opens its window on a click, that is a
// release while the pointer is still over it. A counting panel grows with its
// count up to its "max_width" (none when 0 or absent); past it the count's
// Label, when it has "auto_scale", shrinks its text to the room left, so the
// panel never runs under its neighbour. The window opens on the
// nearest screen above the panel; a panel outside a screen opens nothing.
// The update thread only.

#include "sources/opal/Animation/tweener/ValueTweener.h"
#include "sources/opal/Animation/widgets/Widget.h"

namespace Opal {
class ScreenWidget;
}

namespace OpalAnimation {
class Label;
}

class PanelBase : public Opal::Widget {
public:
    static constexpr float kPressedScale = 0.9f;
    static constexpr float kPressSeconds = 0.05f;
    static constexpr float kSpringSeconds = 0.4f;

    PanelBase() = default;
    // The copy starts without a press animation.
    PanelBase(const PanelBase& other);

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void OnUpdate(float dt) override;
    void MouseLeave() override;
    void MouseDown(int x, int y) override;
    using Opal::Widget::MouseDown;
    void MouseUp(int x, int y) override;
    using Opal::Widget::MouseUp;

    // Opens the panel's window; nothing here.
    virtual void OnClick() {}

protected:
    // The screen the panel stands on, or none.
    Opal::ScreenWidget* OwnerScreen();
    // The first Label below the panel shows "%d" of the value and the panel
    // becomes as wide as that text plus `margin`, at most its "max_width",
    // and lays itself out again; false without such a label.
    bool ShowCount(int value, float margin);

private:
    void TweenScale(float to, float seconds, int family, int mode);

    ValueTweener press_tweener;
    float press_scale = 1.0f;
    float max_width = 0.0f;
};
