#pragma once

// The contract of every short-lived board or screen effect (a brick sliding
// into place, a bolt of lightning, a sound after a delay). A GfxLayer owns
// and runs its effects: it calls Start once, when its walk first reaches the
// effect, then Update once per frame and Draw once per frame while it runs.
//
// Update answers 0 (running), -1 (finished: the layer deletes the effect at
// once, inside its walk) or -2 (running and blocking: the layer's walk stops
// right after it this frame); any other value counts as 0. A false Start
// makes the layer delete the effect without updating or drawing it, so an
// effect that only has one thing to do does it in Start and answers false.
//
// Follow-ups: an effect hands further effects to its layer by queueing them;
// the layer takes them after every Update and inserts them right behind the
// effect (so they run in the same frame, unless the effect blocks). Queued
// follow-ups belong to the effect until then and die with it.
//
// Every effect's storage comes from the block pool (engine/system/KBlockPool.h).

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/system/KBlockPool.h"

namespace Opal {
class Graphics;
}

class GfxLayer;

class GfxBase {
public:
    GfxBase() = default;
    virtual ~GfxBase();
    GfxBase(const GfxBase&) = delete;
    GfxBase& operator=(const GfxBase&) = delete;

    // Effects start and end every frame: their storage is reused from the
    // block pool rather than taken from the heap each time.
    static void* operator new(std::size_t size) { return KBlockPool::allocate(size); }
    static void operator delete(void* block, std::size_t size) { KBlockPool::release(block, size); }

    static constexpr int kRunning = 0;
    static constexpr int kFinished = -1;
    static constexpr int kBlocking = -2;

    // The layer that runs the effect; an effect that needs it later keeps it.
    virtual bool Start(GfxLayer* /*layer*/) { return true; }
    virtual int Update(float /*dt*/) { return kFinished; }
    virtual void Draw(Opal::Graphics* /*graphics*/) {}

    // Ownership passes to this effect, and from it to the layer. Null is
    // ignored.
    void AddFollowUp(std::unique_ptr<GfxBase> effect);
    // Hands the first queued follow-up over and forgets it; null when none
    // waits. Costs no allocation (the layer takes them one by one).
    std::unique_ptr<GfxBase> TakeFollowUp();
    // Hands the queued follow-ups over, first to last, and forgets them.
    std::vector<std::unique_ptr<GfxBase>> TakeFollowUps();
    bool HasFollowUps() const { return m_followUps != nullptr; }

private:
    // The queue is a chain through the queued effects themselves, so
    // queueing costs no allocation: the first follow-up here, each one's
    // successor in its m_nextQueued (an effect waits in one queue at most).
    std::unique_ptr<GfxBase> m_followUps;
    std::unique_ptr<GfxBase> m_nextQueued;
};
