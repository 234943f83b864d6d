#pragma once

// Every byte the skeletal runtime allocates goes through one pair of hooks,
// so the program decides where it comes from (SkelSetAllocator). Containers
// use SkelAllocator; objects are made with SkelNew and freed with
// SkelDelete. Set the hooks before the runtime allocates: memory taken
// through one pair is given back through whatever pair is set when it is
// freed. The default pair is malloc and free.
//
// The hooks are process-wide plain pointers: set them before other threads
// make runtime objects, or under a guard that orders them (a local static).

#include <cstddef>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

using SkelAllocateFn = void* (*)(std::size_t bytes);
using SkelFreeFn = void (*)(void* memory);

// Null arguments restore malloc and free.
void SkelSetAllocator(SkelAllocateFn allocate, SkelFreeFn free);
// Null when the hook fails (and for 0 bytes the hook decides).
void* SkelAllocate(std::size_t bytes);
void SkelFree(void* memory);

template <typename T>
class SkelAllocator {
public:
    using value_type = T;
    SkelAllocator() = default;
    template <typename U>
    SkelAllocator(const SkelAllocator<U>&)
    {}
    T* allocate(std::size_t n)
    {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        void* p = SkelAllocate(bytes != 0 ? bytes : 1);
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) { SkelFree(p); }
    template <typename U>
    bool operator==(const SkelAllocator<U>&) const
    {
        return true;
    }
};

template <typename T>
using SkelVector = std::vector<T, SkelAllocator<T>>;
using SkelString = std::basic_string<char, std::char_traits<char>, SkelAllocator<char>>;

template <typename T, typename... Args>
T* SkelNew(Args&&... args)
{
    void* p = SkelAllocate(sizeof(T));
    if (p == nullptr)
        throw std::bad_alloc();
    try {
        return new (p) T(std::forward<Args>(args)...);
    } catch (...) {
        SkelFree(p);
        throw;
    }
}

// Destroys through the static type (a virtual destructor reaches the object's
// own) and frees. The runtime's classes use single inheritance only, so the
// base pointer is the start of the block.
template <typename T>
void SkelDelete(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    SkelFree(static_cast<void*>(object));
}

// An owning pointer for runtime objects.
template <typename T>
struct SkelDeleter {
    void operator()(T* object) const { SkelDelete(object); }
};
