#pragma once

// One island of the main menu's carousel. Its child "ground" bobs up and down
// by ±10 pixels at the item's scale (period 2π s, from a random phase) while
// its child "shadow" stays put, the ground squashes to 0.9 when pressed and
// springs back when released, the child "PyroBackground" runs while the
// island rests in the middle and "PyroClicked" plays when a side island is
// pressed. Every child is optional. Registered as "IslandItem".
//
// The effect children count only when they are particle effects
// ("PyroEffect"); the background one stops without clearing its particles, so
// they fade out.
//
// The update thread only.

#include "game/carousel/CarouselItem.h"
#include "sources/opal/Animation/tweener/ValueTweener.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

class PyroEffect;

class IslandItem : public CarouselItem {
public:
    static constexpr float kBobPixels = 10.0f;
    static constexpr float kSquashScale = 0.9f;
    static constexpr float kSquashSeconds = 0.1f;
    static constexpr float kSpringSeconds = 0.4f;

    IslandItem() = default;
    // Copies the settings; the copy binds its own children at Init and
    // starts with no tween running.
    IslandItem(const IslandItem& other);

    KString GetTypeName() const override { return "IslandItem"; }
    void Init() override;
    void OnUpdate(float dt) override;
    void OnPressed() override;
    void OnReleased() override { Spring(); }
    void OnPressCancelled() override { Spring(); }

    bool IsPressed() const { return pressed; }
    bool IsBackgroundRunning() const { return background_running; }
    float GetSquash() const { return squash; }
    float GetBobTime() const { return bob_time; }
    // Tests fix the phase instead of the random start.
    void SetBobTime(float seconds) { bob_time = seconds; }
    float GetGroundBaseY() const { return ground_base_y; }
    float GetShadowBaseY() const { return shadow_base_y; }
    PyroEffect* GetBackgroundEffect() const { return background_effect; }
    PyroEffect* GetClickEffect() const { return click_effect; }

private:
    void TweenSquash(float to, float seconds);
    void Spring();
    void StartBackground();
    void StopBackground();
    void PlayClick();

    float ground_base_y = 0.0f;
    float shadow_base_y = 0.0f;
    float bob_time = 0.0f;
    OpalAnimation::DisplayObject* ground = nullptr;  // a child
    OpalAnimation::DisplayObject* shadow = nullptr;  // a child
    PyroEffect* background_effect = nullptr;         // a child
    PyroEffect* click_effect = nullptr;              // a child
    ValueTweener squash_tweener;
    float squash = 1.0f;
    bool background_running = false;
    bool pressed = false;
};

// Documents create IslandItem by the name "IslandItem".
static const OpalAnimation::CDisplayObjectConcreteCreator<IslandItem> kIslandItemCreator("IslandItem", 0);
