#pragma once

#include <cstdint>

#include "engine/threads/KSysLock.h"

// A reference-counted owning handle that several threads may copy, read and
// release at the same time. Every non-empty holder accounts for exactly one
// unit of a control block's count; the object (which must have a virtual
// destructor) is deleted by the thread that drops the last unit.
//
// Lock order: a holder's own lock is always taken before its control block's
// lock. No operation holds two holders' locks at once, so holders may be
// assigned to each other from different threads without deadlock.
template <typename T>
class KSharedRef {
public:
    struct ControlBlock {
        KSysLock lock;
        std::uint32_t count;
        T* object;
    };

    KSharedRef() = default;
    // A null object gives an empty holder.
    explicit KSharedRef(T* object) : m_block(makeBlock(object)) {}
    KSharedRef(const KSharedRef& other) : m_block(other.acquire()) {}
    KSharedRef& operator=(const KSharedRef& other)
    {
        if (this != &other) {
            release();
            ControlBlock* block = other.acquire();
            KSysLockGuard guard(&m_lock);
            ControlBlock* previous = m_block;
            m_block = block;
            if (previous)  // another thread filled this holder meanwhile
                releaseBlock(previous);
        }
        return *this;
    }
    ~KSharedRef() { release(); }

    // Adds one unit to the shared count for a new holder and returns the
    // control block, or null when this holder is empty.
    ControlBlock* acquire() const
    {
        KSysLockGuard guard(&m_lock);
        if (!m_block)
            return nullptr;
        KSysLockGuard blockGuard(&m_block->lock);
        if (m_block->count == 0)
            return nullptr;
        ++m_block->count;
        return m_block;
    }

    // Drops this holder's unit; the holder is empty afterwards.
    void release()
    {
        KSysLockGuard guard(&m_lock);
        if (m_block)
            releaseBlock(m_block);
        m_block = nullptr;
    }

    // Holds `object` in a new control block; holding the same object already
    // changes nothing. A null object leaves the holder empty.
    void reset(T* object)
    {
        KSysLockGuard guard(&m_lock);
        if (m_block && object) {
            KSysLockGuard blockGuard(&m_block->lock);
            if (m_block->object == object)
                return;
        }
        if (m_block)
            releaseBlock(m_block);
        m_block = makeBlock(object);
    }

    // The object, or null when the holder is empty.
    T* get() const
    {
        KSysLockGuard guard(&m_lock);
        if (!m_block)
            return nullptr;
        KSysLockGuard blockGuard(&m_block->lock);
        return m_block->object;
    }

    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    static ControlBlock* makeBlock(T* object) { return object ? new ControlBlock{{}, 1, object} : nullptr; }

    // Drops one unit of `block`; at zero deletes the object, then the block.
    static void releaseBlock(ControlBlock* block)
    {
        std::uint32_t remaining;
        {
            KSysLockGuard blockGuard(&block->lock);
            if (block->count != 0 && --block->count == 0) {
                delete block->object;
                block->object = nullptr;
            }
            remaining = block->count;
        }
        if (remaining == 0)
            delete block;
    }

    ControlBlock* m_block = nullptr;
    mutable KSysLock m_lock;
};
