#pragma once

// A picture that flies in a straight, eased line from one point to another
// of its layer, scaling on the way, then runs its arrival function: what the
// town shows for its wave, coin and bonus flights while the effect factory
// makes none (the flying-item effects register the real ones; GfxFactory.h).
// The arrival function runs once, on arrival only: a layer cleared early
// drops it.

#include <functional>

#include "engine/math/Vector.h"
#include "engine/system/SharedItem.h"
#include "game/effects/GfxBase.h"
#include "sources/opal/graphics/Image.h"

class TownFlight : public GfxBase {
public:
    static constexpr float kDefaultSeconds = 0.8f;

    TownFlight(const Opal::SharedItem<Opal::Image>& image, Opal::Vector2 from, Opal::Vector2 to, float startScale,
               float endScale, float seconds, std::function<void()> onArrival);

    int Update(float dt) override;
    void Draw(Opal::Graphics* graphics) override;

    Opal::Vector2 GetPosition() const;
    float GetSeconds() const { return m_seconds; }

private:
    // 0 to 1 along the flight, eased in and out.
    float Progress() const;

    Opal::SharedItem<Opal::Image> m_image;
    Opal::Vector2 m_from;
    Opal::Vector2 m_to;
    float m_startScale;
    float m_endScale;
    float m_seconds;
    float m_elapsed = 0.0f;
    std::function<void()> m_onArrival;
};
