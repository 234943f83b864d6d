#include "engine/system/KBlockPool.h"

#include <mutex>
#include <new>

// A waiting block is poisoned after its link to the next one: the link stays
// readable, so the leak checker still sees the blocks the pool keeps.
// GCC names an AddressSanitizer build with a macro, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define K_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define K_POOL_ASAN 1
#endif
#endif
#if defined(K_POOL_ASAN)
#include <sanitizer/asan_interface.h>
#define K_POOL_POISON(block, size) ASAN_POISON_MEMORY_REGION(static_cast<char*>(block) + kLinkBytes, (size)-kLinkBytes)
#define K_POOL_UNPOISON(block, size) ASAN_UNPOISON_MEMORY_REGION(block, size)
#else
#define K_POOL_POISON(block, size) ((void)(block), (void)(size))
#define K_POOL_UNPOISON(block, size) ((void)(block), (void)(size))
#endif

namespace KBlockPool {

namespace {

constexpr std::size_t kClasses = kLargest / kGranule;

struct FreeBlock {
    FreeBlock* next;
};

// Used by the poisoning of address-sanitizer builds only.
[[maybe_unused]] constexpr std::size_t kLinkBytes = sizeof(FreeBlock);

struct SizeClass {
    FreeBlock* head = nullptr;
    std::size_t count = 0;
};

struct Pool {
    std::mutex lock;
    SizeClass classes[kClasses];
};

Pool& pool()
{
    // Never destroyed: objects may be freed during static destruction.
    static Pool* instance = new Pool;
    return *instance;
}

// The class index of a size the pool keeps, else kClasses.
std::size_t classOf(std::size_t size)
{
    if (size == 0)
        size = 1;
    return size > kLargest ? kClasses : (size + kGranule - 1) / kGranule - 1;
}

std::size_t classBytes(std::size_t index)
{
    return (index + 1) * kGranule;
}

}  // namespace

void* allocate(std::size_t size)
{
    const std::size_t index = classOf(size);
    if (index == kClasses)
        return ::operator new(size);
    Pool& p = pool();
    {
        const std::lock_guard<std::mutex> guard(p.lock);
        SizeClass& c = p.classes[index];
        if (FreeBlock* block = c.head) {
            K_POOL_UNPOISON(block, classBytes(index));
            c.head = block->next;
            --c.count;
            return block;
        }
    }
    return ::operator new(classBytes(index));
}

void release(void* block, std::size_t size)
{
    if (block == nullptr)
        return;
    const std::size_t index = classOf(size);
    if (index == kClasses) {
        ::operator delete(block);
        return;
    }
    Pool& p = pool();
    {
        const std::lock_guard<std::mutex> guard(p.lock);
        SizeClass& c = p.classes[index];
        if (c.count < kKeptPerClass) {
            auto* waiting = static_cast<FreeBlock*>(block);
            waiting->next = c.head;
            c.head = waiting;
            ++c.count;
            K_POOL_POISON(block, classBytes(index));
            return;
        }
    }
    ::operator delete(block);
}

void reserve(std::size_t size, std::size_t count)
{
    const std::size_t index = classOf(size);
    if (index == kClasses)
        return;
    const std::size_t bytes = classBytes(index);
    Pool& p = pool();
    const std::lock_guard<std::mutex> guard(p.lock);
    SizeClass& c = p.classes[index];
    for (std::size_t want = count < kKeptPerClass ? count : kKeptPerClass; c.count < want; ++c.count) {
        void* block = ::operator new(bytes);
        auto* waiting = static_cast<FreeBlock*>(block);
        waiting->next = c.head;
        c.head = waiting;
        K_POOL_POISON(block, bytes);
    }
}

std::size_t waitingBlocks(std::size_t size)
{
    const std::size_t index = classOf(size);
    if (index == kClasses)
        return 0;
    Pool& p = pool();
    const std::lock_guard<std::mutex> guard(p.lock);
    return p.classes[index].count;
}

}  // namespace KBlockPool
