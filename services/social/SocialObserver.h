#pragma once

// The observer pattern of the social layer. An IObserver<T> is a T that can be
// named by a weak reference (GetWeak): observables, back-end requests and
// posted jobs hold only such references, so an observer may die without
// unregistering and is then skipped. The weak references expire when the
// IObserver part is destroyed, that is after the derived parts: an observer
// must not be called from another thread while it is being destroyed.
//
// An IObservable<T> keeps the weak references of its observers. Adding or
// removing an observer while a notification runs is deferred until it ends,
// in the order asked; expired references are pruned after a notification.
// The observable has no lock: it belongs to one thread (the main thread).
//
// A T that wants its own weak reference (to post jobs that call it later)
// declares `void AttachSelf(std::weak_ptr<T>)`; the observer calls it once
// at construction.

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "engine/system/VeltraAssert.h"
#include "engine/threads/TaskQueues.h"

namespace Opal {

template <class T>
class IObserver : public T {
public:
    IObserver() : m_self(this, [](IObserver*) {})
    {
        if constexpr (requires(T & t) { t.AttachSelf(std::weak_ptr<T>()); })
            T::AttachSelf(std::weak_ptr<T>(std::static_pointer_cast<T>(m_self)));
    }
    IObserver(const IObserver&) = delete;
    IObserver& operator=(const IObserver&) = delete;
    ~IObserver() override
    {
        m_spare.reset();
        m_self.reset();
    }

    std::weak_ptr<IObserver<T>> GetWeak() const { return m_self; }

private:
    // Owns nothing (its deleter does nothing): it only makes weak references.
    std::shared_ptr<IObserver<T>> m_self;
    std::weak_ptr<IObserver<T>> m_spare;
};

template <class T>
class IObservable : public T {
public:
    using Observer = IObserver<T>;
    using Weak = std::weak_ptr<Observer>;

    IObservable() = default;
    IObservable(const IObservable&) = delete;
    IObservable& operator=(const IObservable&) = delete;

    // A null observer is ignored; one already present is not added twice.
    void AddObserver(Observer* observer)
    {
        VELTRA_ASSERT(KSystem::isMainThread(), kThreadRule);
        if (observer == nullptr)
            return;
        if (m_depth > 0) {
            m_deferred.push_back([this, weak = observer->GetWeak()] {
                if (!weak.expired())
                    m_observers.insert(weak);
            });
            return;
        }
        m_observers.insert(observer->GetWeak());
    }

    void RemoveObserver(Observer* observer)
    {
        VELTRA_ASSERT(KSystem::isMainThread(), kThreadRule);
        if (observer == nullptr)
            return;
        if (m_depth > 0) {
            m_deferred.push_back([this, weak = observer->GetWeak()] { m_observers.erase(weak); });
            return;
        }
        m_observers.erase(observer->GetWeak());
    }

    // Calls `call` with every live observer; see the header comment.
    void NotifyObservers(const std::function<void(T*)>& call)
    {
        VELTRA_ASSERT(KSystem::isMainThread(), kThreadRule);
        ++m_depth;
        bool expired = false;
        for (const Weak& weak : m_observers) {
            if (std::shared_ptr<Observer> strong = weak.lock())
                call(strong.get());
            else
                expired = true;
        }
        if (expired)
            m_deferred.push_back([this] { Prune(); });
        if (--m_depth > 0)
            return;
        // A deferred job may notify again, which appends to the list; run
        // them from a swapped-out list so none is lost or run twice.
        while (!m_deferred.empty()) {
            std::vector<std::function<void()>> jobs;
            jobs.swap(m_deferred);
            for (auto& job : jobs)
                job();
        }
    }

    std::size_t GetObserverCount() const { return m_observers.size(); }

private:
    static constexpr const char* kThreadRule = "a social observable is used on the main thread only";

    void Prune()
    {
        for (auto it = m_observers.begin(); it != m_observers.end();)
            it = it->expired() ? m_observers.erase(it) : std::next(it);
    }

    // Ordered by control block, so that a new observer at the address of a
    // dead one is a different entry.
    std::set<Weak, std::owner_less<Weak>> m_observers;
    int m_depth = 0;
    std::vector<std::function<void()>> m_deferred;
};

}  // namespace Opal
