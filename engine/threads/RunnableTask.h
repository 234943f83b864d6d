#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace Opal {

// One unit of deferred work, linked into a chain. Each task says on which
// kind of thread it runs: -1 any thread, 0 the main thread, 1 a background
// worker. A task owns the task after it, so deleting a chain's head deletes
// the whole chain.
class RunnableTaskBase {
public:
    static constexpr int kAnyThread = -1;
    static constexpr int kMainThread = 0;
    static constexpr int kBackground = 1;

    RunnableTaskBase() = default;
    virtual ~RunnableTaskBase();
    RunnableTaskBase(const RunnableTaskBase&) = delete;
    RunnableTaskBase& operator=(const RunnableTaskBase&) = delete;

    virtual void Run() = 0;
    virtual RunnableTaskBase* GetHead();
    virtual RunnableTaskBase* GetNext() { return m_next; }
    virtual int GetQueueKind() { return m_queueKind; }
    virtual void SetQueueKind(int kind) { m_queueKind = kind; }
    virtual void DetachPrevious() { m_previous = nullptr; }
    virtual void DetachNext() { m_next = nullptr; }

    RunnableTaskBase* GetPrevious() const { return m_previous; }
    // Links `next` after this task (both ways) and returns it; this task then
    // owns it. A task that already followed another is unlinked from it first.
    RunnableTaskBase* SetNext(RunnableTaskBase* next);

    // Called when a queue discards the task without running it.
    void SetCancelCallback(std::function<void()> callback) { m_cancelCallback = std::move(callback); }
    void CallCancelCallback();

    // Runs this task, then each following task in turn; at the first task
    // whose kind is not "any" and differs from the declared kind of the task
    // before it, the chain is cut and the rest is posted to that task's queue.
    void Execute();

private:
    RunnableTaskBase* m_previous = nullptr;
    RunnableTaskBase* m_next = nullptr;
    int m_queueKind = kAnyThread;
    std::function<void()> m_cancelCallback;
};

// A task that runs a callable object and keeps its result for its owner
// (or for a `ContinuationTask` linked after it).
template <typename R, typename F = std::function<R()>>
class RunnableTask : public RunnableTaskBase {
public:
    explicit RunnableTask(F function, int queueKind = kAnyThread) : m_function(std::move(function))
    {
        SetQueueKind(queueKind);
    }
    void Run() override { *m_result = m_function(); }
    const R& GetResult() const { return *m_result; }
    // The result's storage, shared so that it outlives this task: a
    // continuation on another thread's queue reads it after this task (the
    // head of the chain) has been deleted.
    std::shared_ptr<R> GetSharedResult() const { return m_result; }

private:
    F m_function;
    std::shared_ptr<R> m_result = std::make_shared<R>();
};

template <typename F>
class RunnableTask<void, F> : public RunnableTaskBase {
public:
    explicit RunnableTask(F function, int queueKind = kAnyThread) : m_function(std::move(function))
    {
        SetQueueKind(queueKind);
    }
    void Run() override { m_function(); }

private:
    F m_function;
};

// A task linked after a `RunnableTask` whose result its callable receives
// (a const reference to it; nothing for a task without a result). It becomes
// the first task's next task and belongs to the first task's chain.
template <typename R, typename F = std::function<void(const R&)>>
class ContinuationTask : public RunnableTaskBase {
public:
    template <typename FirstF>
    ContinuationTask(RunnableTask<R, FirstF>* first, F function, int queueKind = kAnyThread)
        : m_result(first->GetSharedResult()), m_function(std::move(function))
    {
        SetQueueKind(queueKind);
        first->SetNext(this);
    }
    void Run() override { m_function(static_cast<const R&>(*m_result)); }

private:
    std::shared_ptr<R> m_result;
    F m_function;
};

template <typename F>
class ContinuationTask<void, F> : public RunnableTaskBase {
public:
    template <typename FirstF>
    ContinuationTask(RunnableTask<void, FirstF>* first, F function, int queueKind = kAnyThread)
        : m_function(std::move(function))
    {
        SetQueueKind(queueKind);
        first->SetNext(this);
    }
    void Run() override { m_function(); }

private:
    F m_function;
};

// Convenience makers that deduce the callable's type.
template <typename F>
auto MakeTask(F function, int queueKind = RunnableTaskBase::kAnyThread)
{
    using R = std::invoke_result_t<F&>;
    return new RunnableTask<R, F>(std::move(function), queueKind);
}

template <typename R, typename FirstF, typename F>
auto MakeContinuation(RunnableTask<R, FirstF>* first, F function, int queueKind = RunnableTaskBase::kAnyThread)
{
    return new ContinuationTask<R, F>(first, std::move(function), queueKind);
}

}  // namespace Opal
