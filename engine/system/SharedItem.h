#pragma once

// Reference-counted handles to shared resources (images, fonts, pictures,
// batchers). A SharedInfo holds the object and its use count; a SharedItem is
// one use of it, or a direct pointer to an object that is not shared.
//
// Use counts and the purge-wanted flag are atomic: loader threads and the
// drawing thread take and drop uses of the same image.

#include <atomic>
#include <utility>

namespace Opal {

// Raised whenever a use count reaches 0; the shared image repository and the
// font manager purge their unused entries when they see it.
inline std::atomic<bool>& SharedPurgeWanted()
{
    static std::atomic<bool> flag{false};
    return flag;
}

template <typename T>
class SharedInfo {
public:
    // The info owns the object. With deleteOnLastRelease the last released
    // use deletes the info (and the object); without it the owner (a
    // repository) deletes it when it purges.
    explicit SharedInfo(T* object, bool deleteOnLastRelease = true, int uses = 0)
        : m_object(object), m_uses(uses), m_deleteOnLastRelease(deleteOnLastRelease)
    {}
    SharedInfo(const SharedInfo&) = delete;
    SharedInfo& operator=(const SharedInfo&) = delete;
    ~SharedInfo()
    {
        static_assert(sizeof(T) > 0, "the object's type must be complete where a SharedInfo is destroyed");
        if (m_ownsObject)
            delete m_object;
    }
    // A record that never deletes its object, deleted itself with its last
    // use: its owner keeps the object and points the record at whatever it
    // holds now (Point), so every handle reaches the current object.
    static SharedInfo* MakeView() { return new SharedInfo(nullptr, true, 0, false); }
    // Only for a view: the object the handles reach from now on (or none).
    void Point(T* object) { m_object = object; }

    T* Get() const { return m_object; }
    int GetUseCount() const { return m_uses.load(std::memory_order_acquire); }
    bool DeletesOnLastRelease() const { return m_deleteOnLastRelease; }

    void AddUse() { m_uses.fetch_add(1, std::memory_order_relaxed); }
    // Drops one use; true when that was the last one.
    bool DropUse()
    {
        if (m_uses.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            SharedPurgeWanted().store(true, std::memory_order_release);
            return true;
        }
        return false;
    }

private:
    SharedInfo(T* object, bool deleteOnLastRelease, int uses, bool ownsObject)
        : m_object(object), m_uses(uses), m_deleteOnLastRelease(deleteOnLastRelease), m_ownsObject(ownsObject)
    {}

    T* m_object;
    std::atomic<int> m_uses;
    bool m_deleteOnLastRelease;
    bool m_ownsObject = true;
};

template <typename T>
class SharedItem {
public:
    SharedItem() = default;
    // One new use of the info.
    explicit SharedItem(SharedInfo<T>* info) : m_info(info)
    {
        if (m_info != nullptr)
            m_info->AddUse();
    }
    // A direct object, deleted by this item when it owns it.
    SharedItem(T* direct, bool ownsDirect) : m_direct(direct), m_ownsDirect(ownsDirect) {}
    // A new info holding the object, deleted when the last use goes.
    static SharedItem MakeShared(T* object) { return SharedItem(new SharedInfo<T>(object, true)); }

    // A copy adds one use of the info; a direct object is shared, never
    // owned by the copy.
    SharedItem(const SharedItem& other) : m_info(other.m_info), m_direct(other.m_direct)
    {
        if (m_info != nullptr)
            m_info->AddUse();
    }
    SharedItem(SharedItem&& other) noexcept
        : m_info(std::exchange(other.m_info, nullptr)),
          m_direct(std::exchange(other.m_direct, nullptr)),
          m_ownsDirect(std::exchange(other.m_ownsDirect, false))
    {}
    SharedItem& operator=(const SharedItem& other)
    {
        if (this != &other) {
            SharedItem copy(other);
            Swap(copy);
        }
        return *this;
    }
    SharedItem& operator=(SharedItem&& other) noexcept
    {
        if (this != &other) {
            Release();
            Swap(other);
        }
        return *this;
    }
    ~SharedItem() { Release(); }

    // The direct object, else the info's object, else none.
    T* Get() const
    {
        if (m_direct != nullptr)
            return m_direct;
        return m_info != nullptr ? m_info->Get() : nullptr;
    }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    SharedInfo<T>* GetInfo() const { return m_info; }

    // Deletes an owned direct object, drops the use and, at 0, deletes an
    // info that deletes on its last release. The item is empty afterwards.
    void Release()
    {
        // Deleting through an incomplete type would skip the destructor: a
        // file that drops a handle includes the handled type's header.
        static_assert(sizeof(T) > 0, "the object's type must be complete where a SharedItem is released");
        if (m_ownsDirect)
            delete m_direct;
        m_direct = nullptr;
        m_ownsDirect = false;
        SharedInfo<T>* info = std::exchange(m_info, nullptr);
        if (info == nullptr)
            return;
        // Read before the use is dropped: once the count is 0, the owning
        // repository may purge (delete) the info on another thread.
        const bool deletes = info->DeletesOnLastRelease();
        if (info->DropUse() && deletes)
            delete info;
    }

    void Swap(SharedItem& other) noexcept
    {
        std::swap(m_info, other.m_info);
        std::swap(m_direct, other.m_direct);
        std::swap(m_ownsDirect, other.m_ownsDirect);
    }

private:
    SharedInfo<T>* m_info = nullptr;
    T* m_direct = nullptr;
    bool m_ownsDirect = false;
};

}  // namespace Opal
