/*
 * Animates one carousel island from its own clock and from the carousel's state. Init finds the
 * children and notes their resting heights, and OnUpdate then offsets from those heights on each
 * frame. Presses only start tweens of the squash value, which OnUpdate applies to the ground. The
 * background effect is switched when the island enters or leaves the centre.
 */
#include "game/mainmenu/IslandItem.h"

#include <cmath>

#include "engine/math/FastMath.h"
#include "engine/system/VeltraAssert.h"
#include "sources/opal/Animation/pyro/PyroEffect.h"
#include "sources/opal/Animation/tweener/EaseNames.h"
#include "sources/opal/Animation/tweener/TweenEasing.h"
#include "sources/opal/shell/AppRandom.h"
#include "sources/opal/shell/UpdateFrameScope.h"

// The child pointers and the tweener are left at their defaults: they would refer to the other
// island's children and to its squash value.
IslandItem::IslandItem(const IslandItem& other)
    : CarouselItem(other),
      ground_base_y(other.ground_base_y),
      shadow_base_y(other.shadow_base_y),
      bob_time(other.bob_time),
      squash(other.squash),
      background_running(other.background_running),
      pressed(other.pressed)
{}

void IslandItem::Init()
{
    CarouselItem::Init();
    ground = FindChild("ground");
    shadow = FindChild("shadow");
    bob_time = Opal::OpalRandFloat(10.0f);
    if (ground != nullptr)
        ground_base_y = ground->GetY();
    if (shadow != nullptr)
        shadow_base_y = shadow->GetY();
    background_effect = dynamic_cast<PyroEffect*>(FindChild("PyroBackground"));
    click_effect = dynamic_cast<PyroEffect*>(FindChild("PyroClicked"));
}

void IslandItem::OnUpdate(float dt)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "an island item runs on the update thread only");
    CarouselItem::OnUpdate(dt);
    // The tweener is updated first in the condition, so it advances even without a ground.
    if (squash_tweener.Update(dt) && ground != nullptr) {
        ground->SetScaleX(squash);
        ground->SetScaleY(squash);
    }
    bob_time += dt;
    // The shadow formula undoes the item's scaling. With base 80, height 100 and s = 0.5 it gives
    // 160 - 50 = 110; scaled that is 55, and the 25 by which the item's top moves in brings it
    // back to 80. At s = 1 it is the base itself.
    const float s = GetScaleX();
    if (ground != nullptr)
        ground->SetY(FastSin(bob_time) * kBobPixels * s + ground_base_y);
    // The shadow keeps its place in the panel whatever the item's scale; a
    // vanishing scale has no place to keep.
    if (shadow != nullptr && std::fabs(s) > 1e-4f)
        shadow->SetY(shadow_base_y / s - (GetHeight() * 0.5f / s) * (1.0f - s));
    // background_running remembers the last state, so the effect starts once on arrival and stops
    // once on departure.
    if (GetState() == kCarouselCentered) {
        if (!background_running) {
            background_running = true;
            StartBackground();
        }
        return;
    }
    if (background_running) {
        background_running = false;
        StopBackground();
        TweenSquash(1.0f, kSpringSeconds);
        pressed = false;
    }
}

void IslandItem::OnPressed()
{
    if (pressed)
        return;
    // A spring still running would pull the same value back towards 1.
    squash_tweener.Clear();
    TweenSquash(kSquashScale, kSquashSeconds);
    pressed = true;
    if (GetState() == kCarouselShown)
        PlayClick();
}

void IslandItem::Spring()
{
    // Leaving the centre already clears the press, so a later release starts no second spring.
    if (!pressed)
        return;
    TweenSquash(1.0f, kSpringSeconds);
    pressed = false;
}

void IslandItem::TweenSquash(float to, float seconds)
{
    // The ground follows the squash value after each update of the tweener.
    squash_tweener.TweenTo(&squash, to, seconds, OpalTweener::SINE, Tween::kOut, 0.0f);
}

void IslandItem::StartBackground()
{
    if (background_effect != nullptr) {
        background_effect->Rewind(true);
        background_effect->Start();
    }
}

void IslandItem::StopBackground()
{
    if (background_effect != nullptr)
        background_effect->Stop(false);
}

void IslandItem::PlayClick()
{
    if (click_effect != nullptr) {
        click_effect->Rewind(true);
        click_effect->Start();
    }
}
