#pragma once

// Counts heap allocations by replacing the global operator new. Include it in
// exactly one source file of a benchmark program. The count is only
// meaningful in a build without sanitizers (which replace the operators
// themselves), so there AllocationCount() stays 0.
//
// Finding where counted allocations come from: a benchmark brackets the work
// it measures with AllocationTrace (below); when the program runs with
// VELTRA_TRACE_ALLOCATIONS=1 in its environment, every allocation inside the
// bracket writes its call stack to standard error ("-- allocation N bytes"
// and one frame a line, as "program(+0xoffset)": `addr2line -f -C -e
// program 0xoffset` names it).

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

inline std::atomic<long> g_benchAllocations{0};
// Set by AllocationTrace while the measured work runs and tracing is asked for.
inline std::atomic<bool> g_benchTraceAllocations{false};

inline long AllocationCount()
{
    return g_benchAllocations.load(std::memory_order_relaxed);
}

// Traces the allocations of its lifetime when VELTRA_TRACE_ALLOCATIONS is set.
class AllocationTrace {
public:
    AllocationTrace() : m_was(g_benchTraceAllocations.load())
    {
        static const bool wanted = [] {
            const char* v = std::getenv("VELTRA_TRACE_ALLOCATIONS");
            if (v == nullptr || *v == '\0' || *v == '0')
                return false;
            // The first stack walk loads the unwinder, which allocates.
            void* frames[2];
            static_cast<void>(backtrace(frames, 2));
            return true;
        }();
        if (wanted)
            g_benchTraceAllocations.store(true);
    }
    ~AllocationTrace() { g_benchTraceAllocations.store(m_was); }
    AllocationTrace(const AllocationTrace&) = delete;
    AllocationTrace& operator=(const AllocationTrace&) = delete;

private:
    bool m_was;
};

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
inline void TraceAllocation(std::size_t size)
{
    // Writing the stack must not trace itself.
    thread_local bool tracing = false;
    if (tracing)
        return;
    tracing = true;
    char line[64];
    const int n = std::snprintf(line, sizeof line, "-- allocation %zu bytes\n", size);
    if (n > 0) {
        const ssize_t written = write(2, line, size_t(n));
        static_cast<void>(written);
    }
    void* frames[24];
    const int depth = backtrace(frames, 24);
    backtrace_symbols_fd(frames, depth, 2);
    tracing = false;
}

void* operator new(std::size_t size)
{
    g_benchAllocations.fetch_add(1, std::memory_order_relaxed);
    if (g_benchTraceAllocations.load(std::memory_order_relaxed))
        TraceAllocation(size);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
#endif
