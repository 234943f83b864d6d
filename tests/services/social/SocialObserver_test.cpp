/*
 * Exercises the observer list that the social services share, with a small listener interface in
 * place of a real one. Observers are held by weak reference: a destroyed one is skipped and its
 * entry goes after the next notification. Changes to the list made while it is being walked wait
 * until the walk is over. The list has no use from other threads; in builds with asserts, such use
 * ends the process.
 */
#include "services/social/SocialObserver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/threads/TaskQueues.h"

namespace {

class Listener {
public:
    virtual ~Listener() = default;
    virtual void Hear(std::vector<std::string>& log) = 0;
};

class Named : public Opal::IObserver<Listener> {
public:
    explicit Named(std::string name) : name(std::move(name)) {}
    void Hear(std::vector<std::string>& log) override
    {
        log.push_back(name);
        if (onHear)
            onHear();
    }
    std::string name;
    // Runs inside the notification, which lets a test change the observer list while it is being
    // walked.
    std::function<void()> onHear;
};

class Observable : public Opal::IObservable<Listener> {
public:
    // The observable is a Listener itself and so has to define this; the tests reach the observers
    // through NotifyObservers instead.
    void Hear(std::vector<std::string>&) override {}
};

std::vector<std::string> Notify(Observable& observable)
{
    std::vector<std::string> log;
    observable.NotifyObservers([&](Listener* l) { l->Hear(log); });
    return log;
}

TEST(SocialObserver, DeadObserverHearsNothingAndIsPrunedAfterTheNotification)
{
    Observable observable;
    Named kept("kept");
    auto dying = std::make_unique<Named>("dying");
    observable.AddObserver(&kept);
    observable.AddObserver(dying.get());
    dying.reset();
    // Destroying an observer does not take its entry out, so both are still counted here.
    EXPECT_EQ(observable.GetObserverCount(), 2u);
    EXPECT_EQ(Notify(observable), std::vector<std::string>{"kept"});
    EXPECT_EQ(observable.GetObserverCount(), 1u);
}

TEST(SocialObserver, AddAndRemoveDuringANotificationTakeEffectAfterIt)
{
    Observable observable;
    Named first("first");
    Named added("added");
    observable.AddObserver(&first);
    first.onHear = [&] {
        observable.RemoveObserver(&first);
        observable.AddObserver(&added);
    };
    // The added observer is not heard in this round, although it joined before the round ended;
    // the next round hears it alone.
    EXPECT_EQ(Notify(observable), std::vector<std::string>{"first"});
    first.onHear = nullptr;
    EXPECT_EQ(Notify(observable), std::vector<std::string>{"added"});
}

TEST(SocialObserver, NullIsIgnoredAndAnObserverIsAddedOnce)
{
    Observable observable;
    Named one("one");
    observable.AddObserver(nullptr);
    observable.RemoveObserver(nullptr);
    observable.AddObserver(&one);
    observable.AddObserver(&one);
    EXPECT_EQ(Notify(observable), std::vector<std::string>{"one"});
    // One removal is enough after two adds, which shows that the second add left no second entry.
    observable.RemoveObserver(&one);
    EXPECT_TRUE(Notify(observable).empty());
}

TEST(SocialObserver, WeakReferenceExpiresWithTheObserver)
{
    auto observer = std::make_unique<Named>("x");
    auto weak = observer->GetWeak();
    EXPECT_FALSE(weak.expired());
    observer.reset();
    EXPECT_TRUE(weak.expired());
}

// Observers are added, removed and notified on the main thread: the thread
// that pumps the main-thread tasks (any thread before the first pump).
TEST(SocialObserver, UseFromAnotherThreadIsCaught)
{
#if !defined(VELTRA_ASSERTS)
    GTEST_SKIP() << "checks are compiled out of this build";
#else
    // The threadsafe style runs the test program afresh for each death test instead of only
    // forking, which matters because the statement starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        void (*use)(Observable&, Named&);
    } cases[] = {
        {"add", [](Observable& o, Named& n) { o.AddObserver(&n); }},
        {"remove", [](Observable& o, Named& n) { o.RemoveObserver(&n); }},
        {"notify", [](Observable& o, Named&) { Notify(o); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The statement runs in a child process, so the main thread marked there is not marked in
        // this one.
        EXPECT_DEATH(
            {
                KSystem::pumpMainThreadTasks();  // this thread becomes the main thread
                Observable observable;
                Named named("late");
                std::thread([&] { c.use(observable, named); }).join();
            },
            "ASSERTION FAILED: a social observable is used on the main thread only");
    }
    // The same use on the marked thread must pass, which shows that the assert looks at the thread
    // and does not refuse all use.
    KSystem::pumpMainThreadTasks();
    Observable observable;
    Named named("on time");
    observable.AddObserver(&named);
    EXPECT_EQ(Notify(observable), std::vector<std::string>{"on time"});
    // Takes the mark away again, so that later tests do not inherit it.
    KSystem::resetMainThreadTaskPump();
#endif
}

}  // namespace
