#pragma once

// Keeps the device objects of destroyed recording wrappers alive for three
// more frames, because commands recorded before the wrapper died may still
// use them. A lock guards the pool: wrappers are made and destroyed on any
// thread (loader threads make pictures); the renderer collects, deleting
// device objects, on the thread that made it (KDeferredRenderer's
// collectRetired asserts that).

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

template <typename Device>
class KRetirePool {
public:
    static constexpr int32_t kFramesKept = 3;

    KRetirePool() { m_queue.reserve(1024); }
    KRetirePool(const KRetirePool&) = delete;
    KRetirePool& operator=(const KRetirePool&) = delete;

    void enter(const void* wrapper, Device* device)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_map[wrapper] = device;
    }

    // Queues the wrapper's device object; false when the wrapper is unknown.
    bool retire(const void* wrapper)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_map.find(wrapper);
        if (it == m_map.end())
            return false;
        m_queue.push_back(Entry{it->second, kFramesKept});
        m_map.erase(it);
        return true;
    }

    // Ages every queued object by one frame and deletes those whose time is
    // up; `onDelete` runs for each before it is deleted.
    template <typename OnDelete>
    void collect(OnDelete onDelete)
    {
        std::vector<Device*> expired;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            for (Entry& entry : m_queue)
                entry.framesLeft -= 1;
            size_t n = 0;
            while (n < m_queue.size() && m_queue[n].framesLeft <= 0)
                ++n;
            for (size_t i = 0; i < n; ++i)
                m_expired.push_back(m_queue[i].device);
            m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(n));
            expired.swap(m_expired);
        }
        for (Device* device : expired) {
            onDelete(device);
            delete device;
        }
        expired.clear();
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_expired.empty())
            m_expired.swap(expired);  // keep the storage for the next frame
    }

    // Deletes every queued object at once.
    template <typename OnDelete>
    void deleteAll(OnDelete onDelete)
    {
        std::vector<Entry> queue;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            queue.swap(m_queue);
            m_queue.reserve(1024);
        }
        for (Entry& entry : queue) {
            onDelete(entry.device);
            delete entry.device;
        }
    }

    size_t queued()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_queue.size();
    }
    size_t mapped()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_map.size();
    }

private:
    struct Entry {
        Device* device;
        int32_t framesLeft;
    };
    std::mutex m_lock;
    std::map<const void*, Device*> m_map;
    std::vector<Entry> m_queue;
    std::vector<Device*> m_expired;
};
