#include "game/panels/PanelBase.h"

#include "engine/system/VeltraAssert.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/Animation/tweener/EaseNames.h"
#include "sources/opal/Animation/tweener/TweenEasing.h"
#include "sources/opal/shell/UpdateFrameScope.h"
#include "sources/opal/sound/GameSound.h"

PanelBase::PanelBase(const PanelBase& other) : Opal::Widget(other) {}

Opal::ScreenWidget* PanelBase::OwnerScreen()
{
    return dynamic_cast<Opal::ScreenWidget*>(FindParentOfType("ScreenWidget"));
}

bool PanelBase::ShowCount(int value, float margin)
{
    auto* label = dynamic_cast<OpalAnimation::Label*>(FindChildOfType("Label"));
    if (label == nullptr)
        return false;
    const KString text = KString::fromInt(value);
    if (const Opal::Font* font = label->GetFont().Get())
        SetWidth(font->StringWidth(text.c_str()) + margin);
    label->SetText(text);
    return true;
}

void PanelBase::TweenScale(float to, float seconds, int family, int mode)
{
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
    MouseLeave();
    if (mouse_over)
        OnClick();
}
