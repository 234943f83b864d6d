#pragma once

// Storage for small objects that come and go every frame (board effects and
// the like): a freed block waits in the free list of its size class and is
// handed out again for the next object of that class, so a steady stream of
// such objects stops allocating once the most that were alive at once have
// been made. Size classes are multiples of 16 bytes up to kLargest; larger
// requests go to the heap directly. Each class keeps at most kKeptPerClass
// free blocks, the rest go back to the heap. Any thread (one lock).
//
// A class takes part by declaring
//     static void* operator new(std::size_t size) { return KBlockPool::allocate(size); }
//     static void operator delete(void* block, std::size_t size) { KBlockPool::release(block, size); }
// (with a virtual destructor the size is the most derived object's).
// In address-sanitizer builds a waiting block is poisoned, so a use after
// free is still reported.

#include <cstddef>

namespace KBlockPool {

constexpr std::size_t kGranule = 16;
constexpr std::size_t kLargest = 1024;
constexpr std::size_t kKeptPerClass = 512;

void* allocate(std::size_t size);
void release(void* block, std::size_t size);

// Free blocks waiting in the class of `size` (0 for sizes the pool leaves
// to the heap).
std::size_t waitingBlocks(std::size_t size);

// Makes blocks ahead of need, so that objects of `size` later come and go
// without the heap (a scene readies what its play can have alive at once):
// the class of `size` ends with at least `count` free blocks waiting, at
// most kKeptPerClass. Calls for sizes of one class do not add up: the class
// ends with the largest count asked. Sizes the pool leaves to the heap are
// ignored.
void reserve(std::size_t size, std::size_t count);

// A standard allocator over the pool, for the small lists such objects
// carry (std::vector<T, KBlockPool::Allocator<T>>): their storage is reused
// as the objects' own is. Types aligned beyond kGranule do not fit.
template <typename T>
struct Allocator {
    static_assert(alignof(T) <= kGranule, "pool blocks are aligned to kGranule");
    using value_type = T;
    Allocator() = default;
    template <typename U>
    Allocator(const Allocator<U>&) noexcept
    {}
    T* allocate(std::size_t n) { return static_cast<T*>(KBlockPool::allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { KBlockPool::release(p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const Allocator<U>&) const noexcept
    {
        return true;
    }
};

}  // namespace KBlockPool
