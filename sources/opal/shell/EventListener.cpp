/*
 * Ties a listener's lifetime to the installed registry: construction registers it, destruction
 * unregisters it, and flag changes are forwarded in between. Each call looks the registry up
 * afresh and does nothing when there is none, so a listener built before the registry was
 * installed is not known to it until EnableEvents(true). The event methods have empty bodies, so a
 * derived class overrides just the ones it wants.
 */
#include "sources/opal/shell/EventListener.h"

#include <atomic>

namespace Opal {

namespace {
std::atomic<EventListenerRegistry*> g_registry{nullptr};
}

EventListenerRegistry* GetEventListenerRegistry()
{
    return g_registry.load(std::memory_order_acquire);
}

void SetEventListenerRegistry(EventListenerRegistry* registry)
{
    g_registry.store(registry, std::memory_order_release);
}

EventListener::EventListener() : EventListener(0u) {}

EventListener::EventListener(uint32_t mask)
{
    if (EventListenerRegistry* r = GetEventListenerRegistry())
        r->Register(this, mask);
}

EventListener::~EventListener()
{
    if (EventListenerRegistry* r = GetEventListenerRegistry())
        r->Unregister(this);
}

void EventListener::AddEventFlags(uint32_t mask)
{
    if (EventListenerRegistry* r = GetEventListenerRegistry())
        r->AddFlags(this, mask);
}

void EventListener::RemoveEventFlags(uint32_t mask)
{
    if (EventListenerRegistry* r = GetEventListenerRegistry())
        r->RemoveFlags(this, mask);
}

void EventListener::EnableEvents(bool enable)
{
    EventListenerRegistry* r = GetEventListenerRegistry();
    if (r == nullptr)
        return;
    // Register carries mask 0, so a caller that wants events again must follow this with
    // AddEventFlags.
    if (enable)
        r->Register(this, 0u);
    else
        r->Unregister(this);
}

void EventListener::MouseUp(int, int, int) {}
void EventListener::MouseDown(int, int, int) {}
void EventListener::MouseMove(int, int) {}
void EventListener::MouseWheel(int) {}
void EventListener::KeyChar(uint32_t) {}
void EventListener::KeyDown(int) {}
void EventListener::KeyUp(int) {}
void EventListener::GotFocus() {}
void EventListener::LostFocus() {}
void EventListener::DisplayModeChanged() {}
void EventListener::Update() {}
void EventListener::UpdateF(float) {}
void EventListener::Draw(Graphics*) {}
void EventListener::DrawOverlay(Graphics*) {}
void EventListener::Shutdown() {}
void EventListener::LowMemory() {}
void EventListener::SystemEvent(int) {}

}  // namespace Opal
