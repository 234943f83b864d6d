/*
 * Queues an effect's follow-ups first in, first out, as a chain of owning links, and takes it
 * apart from the front.
 */
#include "game/effects/GfxBase.h"

#include <utility>

GfxBase::~GfxBase()
{
    // First to last, as they were queued.
    while (std::unique_ptr<GfxBase> f = TakeFollowUp())
        f.reset();
}

void GfxBase::AddFollowUp(std::unique_ptr<GfxBase> effect)
{
    if (!effect)
        return;
    std::unique_ptr<GfxBase>* last = &m_followUps;
    // Walks to the empty link at the end, so each call costs one step per effect already queued.
    while (*last)
        last = &(*last)->m_nextQueued;
    *last = std::move(effect);
}

std::unique_ptr<GfxBase> GfxBase::TakeFollowUp()
{
    std::unique_ptr<GfxBase> first = std::move(m_followUps);
    // Unhooks the rest of the chain; otherwise the first effect would carry its successors away
    // with it.
    if (first)
        m_followUps = std::move(first->m_nextQueued);
    return first;
}

std::vector<std::unique_ptr<GfxBase>> GfxBase::TakeFollowUps()
{
    std::vector<std::unique_ptr<GfxBase>> taken;
    while (std::unique_ptr<GfxBase> f = TakeFollowUp())
        taken.push_back(std::move(f));
    return taken;
}
