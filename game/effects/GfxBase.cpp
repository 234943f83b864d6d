#include "game/effects/GfxBase.h"

#include <utility>

GfxBase::~GfxBase()
{
    // First to last, as they were queued.
    for (std::unique_ptr<GfxBase>& f : m_followUps)
        f.reset();
}

void GfxBase::AddFollowUp(std::unique_ptr<GfxBase> effect)
{
    if (effect)
        m_followUps.push_back(std::move(effect));
}

std::vector<std::unique_ptr<GfxBase>> GfxBase::TakeFollowUps()
{
    return std::exchange(m_followUps, {});
}
