/*
 * Pins down who is called, and in what order, when listeners join, leave or change their masks
 * around a broadcast. A listener registers with the installed manager when it is constructed, and
 * its mask decides which broadcasts reach it. The single-threaded tests compare a shared log of
 * calls, and the last one adds and removes listeners on three threads while the main thread
 * broadcasts.
 */
#include "sources/opal/shell/EventListenerManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Opal::EventListener;
using Opal::EventListenerManager;

// Makes its manager the global registry for one test. It has to be declared before the listeners,
// so that they find the registry when they are made and the manager outlives them.
class Installed {
public:
    Installed() { Opal::SetEventListenerRegistry(&manager); }
    ~Installed() { Opal::SetEventListenerRegistry(nullptr); }
    EventListenerManager manager;
};

// Writes its name to the shared log on Update, and its name with :key on KeyDown, so the log shows
// the order across listeners.
class Recorder : public EventListener {
public:
    Recorder(std::string name, std::vector<std::string>* log, uint32_t mask)
        : EventListener(mask), m_name(std::move(name)), m_log(log)
    {}
    void Update() override
    {
        m_log->push_back(m_name);
        // The hook runs after the name is logged, so a listener that removes itself here still
        // shows up for that call.
        if (onUpdate)
            onUpdate();
    }
    void KeyDown(int) override { m_log->push_back(m_name + ":key"); }
    std::function<void()> onUpdate;

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

TEST(EventListenerManager, ListenerRemovingItselfMidBroadcastGetsNothingMore)
{
    Installed app;
    std::vector<std::string> log;
    auto a = std::make_unique<Recorder>("a", &log, EventListener::kUpdateEvents);
    Recorder b("b", &log, EventListener::kUpdateEvents);
    // b's Update removes a, which comes later in the list once a is re-added.
    a->EnableEvents(true);
    a->AddEventFlags(EventListener::kUpdateEvents);
    b.onUpdate = [&] { a->EnableEvents(false); };
    // b is called first and disables a, so a is skipped although it was in the list when the
    // broadcast began.
    app.manager.Update();
    EXPECT_EQ(log, (std::vector<std::string>{"b"}));
    log.clear();
    app.manager.Update();
    EXPECT_EQ(app.manager.GetListenerCount(), 1u);
    EXPECT_EQ(log, (std::vector<std::string>{"b"}));
}

TEST(EventListenerManager, SelfRemovalInsideOwnUpdateAndReAddMovesToEnd)
{
    Installed app;
    std::vector<std::string> log;
    Recorder a("a", &log, EventListener::kUpdateEvents);
    Recorder b("b", &log, EventListener::kUpdateEvents);
    Recorder c("c", &log, EventListener::kUpdateEvents);
    app.manager.Update();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));

    log.clear();
    b.onUpdate = [&] { b.EnableEvents(false); };
    app.manager.Update();
    app.manager.Update();
    // The first broadcast still logs b, which leaves during its own call, and c after it is not
    // skipped. The second gives only a and c.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "a", "c"}));

    log.clear();
    b.onUpdate = nullptr;
    a.EnableEvents(true);  // replaces a's entry with an empty mask, at the end
    a.AddEventFlags(EventListener::kUpdateEvents);
    // b left the list earlier and now joins after a, so the order becomes c, a, b.
    b.EnableEvents(true);
    b.AddEventFlags(EventListener::kUpdateEvents);
    app.manager.Update();
    EXPECT_EQ(log, (std::vector<std::string>{"c", "a", "b"}));
}

TEST(EventListenerManager, MasksSelectTheBroadcastsAndAddedListenersWaitForTheNext)
{
    Installed app;
    std::vector<std::string> log;
    Recorder keys("keys", &log, EventListener::kKeyEvents);
    Recorder updates("updates", &log, EventListener::kUpdateEvents);
    std::unique_ptr<Recorder> late;
    // Creates a listener in the middle of a broadcast. The log below shows that it is not called
    // until the next Update.
    updates.onUpdate = [&] {
        if (!late)
            late = std::make_unique<Recorder>("late", &log, EventListener::kUpdateEvents);
    };
    app.manager.KeyDown(7);
    app.manager.Update();
    EXPECT_EQ(log, (std::vector<std::string>{"keys:key", "updates"}));
    log.clear();
    app.manager.Update();
    EXPECT_EQ(log, (std::vector<std::string>{"updates", "late"}));
    log.clear();
    keys.RemoveEventFlags(EventListener::kKeyEvents);
    keys.AddEventFlags(EventListener::kUpdateEvents);
    // No Update comes in between, so this shows that a changed mask counts from the very next
    // broadcast.
    app.manager.KeyDown(7);
    EXPECT_TRUE(log.empty());
}

// Listeners come and go on other threads while one thread broadcasts; run
// under ThreadSanitizer this checks that masks and the pending queue are
// shared safely.
TEST(EventListenerManager, ListenersAddedAndRemovedAcrossThreadsDuringBroadcasts)
{
    Installed app;
    class Counter : public EventListener {
    public:
        explicit Counter(uint32_t mask) : EventListener(mask) {}
        void Update() override { calls.fetch_add(1, std::memory_order_relaxed); }
        std::atomic<int> calls{0};
    };
    Counter steady(EventListener::kUpdateEvents);
    std::atomic<bool> stop{false};
    std::vector<std::thread> churners;
    // Listeners are only freed after the broadcasting thread stops, since a
    // call already under way cannot be recalled.
    std::vector<std::vector<std::unique_ptr<Counter>>> made(3);
    // Each thread writes only to its own inner vector, and the outer one already has its three
    // entries, so no lock is needed. The index t is captured by value because the loop variable
    // changes.
    for (int t = 0; t < 3; ++t) {
        churners.emplace_back([&, t] {
            while (!stop.load()) {
                // Made with an empty mask: flags added once the object is
                // whole, so the broadcasting thread never calls into an
                // object still being constructed.
                auto c = std::make_unique<Counter>(0u);
                c->AddEventFlags(EventListener::kUpdateEvents | EventListener::kDrawEvents);
                c->RemoveEventFlags(EventListener::kDrawEvents);
                c->EnableEvents(false);
                made[t].push_back(std::move(c));
                // Limits how many listeners are kept when the broadcasts take long: a thread ends
                // by itself after its 2001st.
                if (made[t].size() > 2000)
                    break;
            }
        });
    }
    for (int i = 0; i < 2000; ++i)
        app.manager.Update();
    stop = true;
    for (auto& t : churners)
        t.join();
    app.manager.Update();
    // The 2000 broadcasts in the loop and the one after the join make 2001, so the steady listener
    // missed none and got none twice.
    EXPECT_EQ(steady.calls.load(), 2001);
    // The threads are joined and no broadcast is running, so the listeners can be freed now. The
    // queue is then worked off once more with them gone.
    made.clear();
    app.manager.ApplyPending();
}

}  // namespace
