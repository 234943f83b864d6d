#pragma once

// The application's listener registry: an ordered list of (listener, mask)
// entries in registration order, and a queue of pending changes. Every change
// (add, remove, set or clear bits) is queued under the lock and applied at the
// start of the next broadcast, so a broadcast walks a list nobody changes.
// Removing also zeroes the listener's mask at once (an atomic store), so a
// broadcast already under way on another thread skips it from then on.
//
// Registration may come from any thread. Broadcasts come from the thread that
// runs the frame or handles input; the shell never runs two at once. A
// broadcast made from inside a listener's call (nested) applies no pending
// changes: the outer walk keeps its list.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "sources/opal/shell/EventListener.h"

namespace Opal {

class EventListenerManager : public EventListenerRegistry {
public:
    EventListenerManager() = default;
    EventListenerManager(const EventListenerManager&) = delete;
    EventListenerManager& operator=(const EventListenerManager&) = delete;
    ~EventListenerManager() override = default;

    // EventListenerRegistry.
    void Register(EventListener* listener, uint32_t mask) override;
    void Unregister(EventListener* listener) override;
    void AddFlags(EventListener* listener, uint32_t mask) override;
    void RemoveFlags(EventListener* listener, uint32_t mask) override;

    void ApplyPending();

    void MouseUp(int x, int y, int button);
    void MouseDown(int x, int y, int button);
    void MouseMove(int x, int y);
    void MouseWheel(int steps);
    void KeyChar(uint32_t codepoint);
    void KeyDown(int keyCode);
    void KeyUp(int keyCode);
    void GotFocus();
    void LostFocus();
    void DisplayModeChanged();
    void Update();
    void UpdateF(float seconds);
    void Draw(Graphics* graphics);
    void DrawOverlay(Graphics* graphics);
    void Shutdown();
    void LowMemory();
    void SystemEvent(int code);

    // Active entries after the last ApplyPending (tests).
    size_t GetListenerCount() const { return m_active.size(); }

private:
    enum class Change { Add, Remove, Set, Clear };
    struct Pending {
        EventListener* listener;
        Change change;
        uint32_t value;
    };
    struct Entry {
        EventListener* listener;
        std::atomic<uint32_t> mask;
    };

    void Queue(EventListener* listener, Change change, uint32_t value);
    Entry* Find(EventListener* listener);

    // Applies pending changes, then calls `call` on every entry whose mask
    // holds `bit`, in list order.
    template <class Call>
    void Broadcast(uint32_t bit, Call&& call);

    std::mutex m_lock;  // guards m_pending and every change to m_active
    std::vector<Pending> m_pending;
    std::vector<std::unique_ptr<Entry>> m_active;
    int m_depth = 0;  // broadcasts in progress on the broadcasting thread
};

}  // namespace Opal
