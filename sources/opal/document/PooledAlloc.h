// Recycles the position objects that live on the heap (those made by Clone,
// and those handed to a handle as a pointer; handles keep small positions
// inside themselves): each thread keeps a few freed blocks of one class for
// the next allocation.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace Opal {

template <class T>
class PooledAlloc {
public:
    static void* operator new(std::size_t size)
    {
        Cache& cache = GetCache();
        if (size == sizeof(T) && !cache.blocks.empty()) {
            void* p = cache.blocks.back();
            cache.blocks.pop_back();
            return p;
        }
        return ::operator new(size);
    }
    static void operator delete(void* p, std::size_t size)
    {
        if (!p)
            return;
        Cache& cache = GetCache();
        if (size == sizeof(T) && cache.blocks.size() < kKeep) {
            cache.blocks.push_back(p);
            return;
        }
        ::operator delete(p);
    }

private:
    static constexpr std::size_t kKeep = 64;
    struct Cache {
        std::vector<void*> blocks;
        Cache() { blocks.reserve(kKeep); }
        ~Cache()
        {
            for (void* p : blocks)
                ::operator delete(p);
        }
    };
    static Cache& GetCache()
    {
        thread_local Cache cache;
        return cache;
    }
};

}  // namespace Opal
