/*
 * Moves and scales an image by one eased progress value. Update advances the clock and fires the
 * arrival, while GetPosition and Draw derive their values from that clock and change nothing.
 */
#include "game/townscreen/TownFlight.h"

#include <algorithm>

#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/graphics/Image.h"

TownFlight::TownFlight(const Opal::SharedItem<Opal::Image>& image, Opal::Vector2 from, Opal::Vector2 to,
                       float startScale, float endScale, float seconds, std::function<void()> onArrival)
    : m_image(image),
      m_from(from),
      m_to(to),
      m_startScale(startScale),
      m_endScale(endScale),
      m_seconds(seconds > 0.0f ? seconds : kDefaultSeconds),
      m_onArrival(std::move(onArrival))
{}

float TownFlight::Progress() const
{
    const float t = std::clamp(m_elapsed / m_seconds, 0.0f, 1.0f);
    // Slow at both ends: t = 0.25 gives 0.0625 * 2.5, about 0.16, and t = 0.5 gives 0.5.
    return t * t * (3.0f - 2.0f * t);
}

Opal::Vector2 TownFlight::GetPosition() const
{
    const float p = Progress();
    return Opal::Vector2(m_from.x + (m_to.x - m_from.x) * p, m_from.y + (m_to.y - m_from.y) * p);
}

int TownFlight::Update(float dt)
{
    m_elapsed += dt;
    if (m_elapsed < m_seconds)
        return kRunning;
    // Taken out of the member before the call, so a further Update, even one made from inside the
    // arrival, cannot run it twice.
    std::function<void()> arrival = std::move(m_onArrival);
    m_onArrival = nullptr;
    if (arrival)
        arrival();
    return kFinished;
}

void TownFlight::Draw(Opal::Graphics* graphics)
{
    Opal::Image* image = m_image.Get();
    if (graphics == nullptr || image == nullptr)
        return;
    const float scale = m_startScale + (m_endScale - m_startScale) * Progress();
    const Opal::Vector2 at = GetPosition();
    graphics->DrawImageScaled(image, at.x, at.y, scale, scale, true);
}
