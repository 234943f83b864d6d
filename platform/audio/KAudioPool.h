#pragma once

// Recycled storage for the objects every play makes (sound instances, their
// channels and decoders): a class derives from KAudioPooled<itself>, and its
// new and delete then take blocks from and give them back to a free list of
// that class, so once as many objects have lived at once as a game plays
// together, making one allocates nothing. Blocks are kept for the life of the
// process (a few dozen small objects). A block of another size (a derived
// class) goes to the ordinary heap. Any thread may make and delete them.
//
// Sanitizer builds use the ordinary heap, so that a use after free of a
// recycled object is still reported.

#include <cstddef>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define K_AUDIO_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define K_AUDIO_POOL_OFF 1
#endif
#endif

template <typename T>
class KAudioPooled {
public:
    static void* operator new(std::size_t size)
    {
        static_assert(sizeof(T) >= sizeof(Block), "a recycled block holds the free list's link");
#ifndef K_AUDIO_POOL_OFF
        if (size == sizeof(T)) {
            FreeList& list = freeList();
            std::lock_guard<std::mutex> guard(list.lock);
            if (Block* block = list.head) {
                list.head = block->next;
                return block;
            }
        }
#endif
        return ::operator new(size);
    }

    static void operator delete(void* pointer, [[maybe_unused]] std::size_t size)
    {
        if (pointer == nullptr)
            return;
#ifndef K_AUDIO_POOL_OFF
        if (size == sizeof(T)) {
            FreeList& list = freeList();
            std::lock_guard<std::mutex> guard(list.lock);
            list.head = new (pointer) Block{list.head};
            return;
        }
#endif
        // The unsized form: compilers without sized deallocation (clang
        // before 19) do not declare the other.
        ::operator delete(pointer);
    }

private:
    struct Block {
        Block* next;
    };
    struct FreeList {
        std::mutex lock;
        Block* head = nullptr;
    };

    static FreeList& freeList()
    {
        static FreeList* list = new FreeList;  // lives to the end of the process
        return *list;
    }
};
