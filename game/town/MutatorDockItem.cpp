/*
 * Drives a dock item's zoom over time: Start takes the zoom the item has at that moment, and
 * Update sets a blend between it and the end value until the time is used up.
 */
#include "game/town/MutatorDockItem.h"

#include <algorithm>

#include "game/town/DockItem.h"

MutatorDockItem::MutatorDockItem(float endZoom, float seconds, int easeFunc, int easeType)
    : m_end(endZoom), m_time(seconds), m_easing(easeFunc, easeType)
{}

std::unique_ptr<OpalAnimation::Mutator> MutatorDockItem::Clone() const
{
    auto copy = std::make_unique<MutatorDockItem>(m_end, 0.0f, 0, 0);
    copy->AddTags(tags);
    return copy;
}

bool MutatorDockItem::Start()
{
    auto* item = dynamic_cast<DockItem*>(target);
    if (item == nullptr)
        return false;
    m_start = item->GetZoom();
    m_elapsed = 0.0f;
    return m_start != m_end;
}

int MutatorDockItem::Update(float dt)
{
    auto* item = dynamic_cast<DockItem*>(target);
    if (item == nullptr)
        return OpalAnimation::kMutatorFinished;
    m_elapsed = std::min(m_elapsed + dt, m_time);
    // With a time of 0 the fraction stays 1, so the first Update sets the end zoom and finishes;
    // RemoveItem relies on this.
    float v = 1.0f;
    if (m_time > 0.0f)
        v = m_easing.IsSet() ? m_easing.Ease(m_elapsed, 0.0f, 1.0f, m_time) : 0.0f;
    item->SetZoom(m_start + (m_end - m_start) * v);
    return m_elapsed >= m_time ? OpalAnimation::kMutatorFinished : OpalAnimation::kMutatorRunning;
}
