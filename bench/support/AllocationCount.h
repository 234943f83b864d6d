#pragma once

// Counts heap allocations by replacing the global operator new. Include it in
// exactly one source file of a benchmark program. The count is only
// meaningful in a build without sanitizers (which replace the operators
// themselves), so there AllocationCount() stays 0.

#include <atomic>
#include <cstdlib>
#include <new>

inline std::atomic<long> g_benchAllocations{0};

inline long AllocationCount()
{
    return g_benchAllocations.load(std::memory_order_relaxed);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
void* operator new(std::size_t size)
{
    g_benchAllocations.fetch_add(1, std::memory_order_relaxed);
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
