/*
 * Delivers application events to listeners in the order they were registered. Changes go through
 * Queue into a pending list under the lock, and the next outermost broadcast applies them in that
 * order before it walks the entries. The event methods differ in the mask bit and the listener
 * method they hand to Broadcast, which does the walking. The walk itself runs without the lock,
 * which is why the masks are atomic and the list may change only between walks.
 */
#include "sources/opal/shell/EventListenerManager.h"

#include <algorithm>

namespace Opal {

void EventListenerManager::Queue(EventListener* listener, Change change, uint32_t value)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_pending.push_back(Pending{listener, change, value});
    // The entry itself must stay until the next apply, because a walk may be using the list; the
    // zeroed mask keeps later steps of that walk from calling it. A listener whose Add is still
    // queued has no entry yet, and its Add and Remove cancel out when applied in order.
    if (change == Change::Remove) {
        for (auto& entry : m_active)
            if (entry->listener == listener)
                entry->mask.store(0u, std::memory_order_release);
    }
}

void EventListenerManager::Register(EventListener* listener, uint32_t mask)
{
    Queue(listener, Change::Add, mask);
}

void EventListenerManager::Unregister(EventListener* listener)
{
    Queue(listener, Change::Remove, 0u);
}

void EventListenerManager::AddFlags(EventListener* listener, uint32_t mask)
{
    Queue(listener, Change::Set, mask);
}

void EventListenerManager::RemoveFlags(EventListener* listener, uint32_t mask)
{
    Queue(listener, Change::Clear, mask);
}

EventListenerManager::Entry* EventListenerManager::Find(EventListener* listener)
{
    for (auto& entry : m_active)
        if (entry->listener == listener)
            return entry.get();
    return nullptr;
}

void EventListenerManager::ApplyPending()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_depth > 0)
        return;
    // Queue order decides the result: an Add with mask 0 followed by Set 0x8 leaves 0x8, while a
    // Set queued ahead of the Add is lost.
    for (const Pending& p : m_pending) {
        auto it = std::find_if(m_active.begin(), m_active.end(),
                               [&](const std::unique_ptr<Entry>& e) { return e->listener == p.listener; });
        switch (p.change) {
        // Adding a listener again replaces its entry, so it has one entry at most and is called
        // once per event. It moves to the end of the list and its mask starts over from the new
        // value.
        case Change::Add: {
            if (it != m_active.end())
                m_active.erase(it);
            auto entry = std::make_unique<Entry>();
            entry->listener = p.listener;
            entry->mask.store(p.value, std::memory_order_relaxed);
            m_active.push_back(std::move(entry));
            break;
        }
        case Change::Remove:
            if (it != m_active.end())
                m_active.erase(it);
            break;
        case Change::Set:
            if (it != m_active.end())
                (*it)->mask.fetch_or(p.value, std::memory_order_acq_rel);
            break;
        // Clears just the given bits: mask 0x11 with 0x10 cleared leaves 0x1.
        case Change::Clear:
            if (it != m_active.end())
                (*it)->mask.fetch_and(~p.value, std::memory_order_acq_rel);
            break;
        }
    }
    m_pending.clear();
}

template <class Call>
void EventListenerManager::Broadcast(uint32_t bit, Call&& call)
{
    // Must come before the depth is raised, since ApplyPending returns early at any depth above 0.
    // In a nested broadcast the outer one has already raised it, so the queue waits.
    ApplyPending();
    ++m_depth;
    // Only ApplyPending (at depth 0, on this thread) changes the list, so
    // its size and entries stay put during the walk.
    const size_t count = m_active.size();
    for (size_t i = 0; i < count; ++i) {
        Entry* entry = m_active[i].get();
        // The mask is read just before each call, so a listener unregistered earlier in this walk
        // is skipped. One registered during the walk is first reached after a later apply.
        if ((entry->mask.load(std::memory_order_acquire) & bit) != 0)
            call(entry->listener);
    }
    --m_depth;
}

void EventListenerManager::MouseUp(int x, int y, int button)
{
    Broadcast(EventListener::kMouseEvents, [&](EventListener* l) { l->MouseUp(x, y, button); });
}

void EventListenerManager::MouseDown(int x, int y, int button)
{
    Broadcast(EventListener::kMouseEvents, [&](EventListener* l) { l->MouseDown(x, y, button); });
}

void EventListenerManager::MouseMove(int x, int y)
{
    Broadcast(EventListener::kMouseEvents, [&](EventListener* l) { l->MouseMove(x, y); });
}

void EventListenerManager::MouseWheel(int steps)
{
    Broadcast(EventListener::kMouseEvents, [&](EventListener* l) { l->MouseWheel(steps); });
}

void EventListenerManager::KeyChar(uint32_t codepoint)
{
    Broadcast(EventListener::kKeyEvents, [&](EventListener* l) { l->KeyChar(codepoint); });
}

void EventListenerManager::KeyDown(int keyCode)
{
    Broadcast(EventListener::kKeyEvents, [&](EventListener* l) { l->KeyDown(keyCode); });
}

void EventListenerManager::KeyUp(int keyCode)
{
    Broadcast(EventListener::kKeyEvents, [&](EventListener* l) { l->KeyUp(keyCode); });
}

void EventListenerManager::GotFocus()
{
    Broadcast(EventListener::kFocusEvents, [&](EventListener* l) { l->GotFocus(); });
}

void EventListenerManager::LostFocus()
{
    Broadcast(EventListener::kFocusEvents, [&](EventListener* l) { l->LostFocus(); });
}

void EventListenerManager::DisplayModeChanged()
{
    Broadcast(EventListener::kDisplayModeEvents, [&](EventListener* l) { l->DisplayModeChanged(); });
}

void EventListenerManager::Update()
{
    Broadcast(EventListener::kUpdateEvents, [&](EventListener* l) { l->Update(); });
}

void EventListenerManager::UpdateF(float seconds)
{
    Broadcast(EventListener::kUpdateEvents, [&](EventListener* l) { l->UpdateF(seconds); });
}

void EventListenerManager::Draw(Graphics* graphics)
{
    Broadcast(EventListener::kDrawEvents, [&](EventListener* l) { l->Draw(graphics); });
}

// A broadcast of its own on the same bit as Draw, so when neither is nested, flag changes queued
// during Draw already count here.
void EventListenerManager::DrawOverlay(Graphics* graphics)
{
    Broadcast(EventListener::kDrawEvents, [&](EventListener* l) { l->DrawOverlay(graphics); });
}

void EventListenerManager::Shutdown()
{
    Broadcast(EventListener::kSystemEvents, [&](EventListener* l) { l->Shutdown(); });
}

void EventListenerManager::LowMemory()
{
    Broadcast(EventListener::kSystemEvents, [&](EventListener* l) { l->LowMemory(); });
}

void EventListenerManager::SystemEvent(int code)
{
    Broadcast(EventListener::kSystemEvents, [&](EventListener* l) { l->SystemEvent(code); });
}

}  // namespace Opal
