/*
 * Gives the resource panels their press animation, click handling and count display. Mouse events
 * only start tweens on press_scale; OnUpdate advances them and copies the value to both scale
 * axes, so nothing moves without updates. Derived panels supply OnClick and call ShowCount and
 * OwnerScreen.
 */
#include "game/panels/PanelBase.h"

#include <algorithm>

#include "engine/system/VeltraAssert.h"
#include "game/controls/AttributeNames.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/Animation/tweener/EaseNames.h"
#include "sources/opal/Animation/tweener/TweenEasing.h"
#include "sources/opal/shell/UpdateFrameScope.h"
#include "sources/opal/sound/GameSound.h"

// The tweener is left out on purpose: it works through a pointer to press_scale, which in a copy
// would still point into the other panel.
PanelBase::PanelBase(const PanelBase& other) : Opal::Widget(other), max_width(other.max_width) {}

void PanelBase::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    Opal::Widget::ParseDOM(node, library);
    ForEachAttribute(node, [&](const KString& name, const Opal::DOMAttributeIterator& a) {
        // A negative width becomes 0, which means no limit.
        if (NameIs(name, "max_width"))
            max_width = std::max(a.AsFloat(0.0f), 0.0f);
    });
}

Opal::ScreenWidget* PanelBase::OwnerScreen()
{
    // The result may be null, so callers must check it.
    return dynamic_cast<Opal::ScreenWidget*>(FindParentOfType("ScreenWidget"));
}

bool PanelBase::ShowCount(int value, float margin)
{
    auto* label = dynamic_cast<OpalAnimation::Label*>(FindChildOfType("Label"));
    if (label == nullptr)
        return false;
    const KString text = KString::fromInt(value);
    // Without a font the width stays as it is, but the text is still set. A wanted width of 120
    // becomes 100 under a max_width of 100 and stays 120 under 0.
    if (const Opal::Font* font = label->GetFont().Get()) {
        const float wanted = font->StringWidth(text.c_str()) + margin;
        SetWidth(max_width > 0.0f ? std::min(wanted, max_width) : wanted);
    }
    label->SetText(text);
    // The label's box follows the panel's width; its text fits the new box.
    EvaluateLayout(true);
    return true;
}

void PanelBase::TweenScale(float to, float seconds, int family, int mode)
{
    // Starting from the current scale lets a release in mid-press spring back without a jump.
    press_scale = GetScaleX();
    press_tweener.TweenTo(&press_scale, to, seconds, family, mode, 0.0f);
}

void PanelBase::OnUpdate(float dt)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "a resource panel runs on the update thread only");
    Opal::Widget::OnUpdate(dt);
    if (press_tweener.Update(dt)) {
        SetScaleX(press_scale);
        SetScaleY(press_scale);
    }
}

void PanelBase::MouseDown(int x, int y)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "a resource panel runs on the update thread only");
    Opal::Widget::MouseDown(x, y);
    press_tweener.Clear();
    TweenScale(kPressedScale, kPressSeconds, OpalTweener::SINE, Tween::kInOut);
    Opal::PlaySound("UI_BUTTON_DOWN", 0.1f);
}

void PanelBase::MouseLeave()
{
    Opal::Widget::MouseLeave();
    TweenScale(1.0f, kSpringSeconds, OpalTweener::ELASTIC, Tween::kOut);
}

void PanelBase::MouseUp(int x, int y)
{
    Opal::Widget::MouseUp(x, y);
    // The spring runs on each release, but only one with mouse_over set reaches OnClick.
    MouseLeave();
    if (mouse_over)
        OnClick();
}
