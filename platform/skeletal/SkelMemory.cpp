/*
 * Passes each allocation and release on to a pair of replaceable hooks, malloc and free at the
 * start.
 */
#include "platform/skeletal/SkelMemory.h"

#include <cstdlib>

namespace {

void* DefaultAllocate(std::size_t bytes)
{
    return std::malloc(bytes);
}

void DefaultFree(void* memory)
{
    std::free(memory);
}

SkelAllocateFn g_allocate = DefaultAllocate;
SkelFreeFn g_free = DefaultFree;

}  // namespace

void SkelSetAllocator(SkelAllocateFn allocate, SkelFreeFn free)
{
    g_allocate = allocate != nullptr ? allocate : DefaultAllocate;
    g_free = free != nullptr ? free : DefaultFree;
}

void* SkelAllocate(std::size_t bytes)
{
    return g_allocate(bytes);
}

void SkelFree(void* memory)
{
    // A program's hook never sees null, so it need not accept it the way free does.
    if (memory != nullptr)
        g_free(memory);
}
