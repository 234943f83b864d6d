#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "engine/system/SharedBits.h"

namespace Opal {

// A counted reference to a heap array (T = U[]) or object: the data pointer
// and a shared count. Copies share the block and raise the count; the block is
// freed when the last reference lets go. An empty reference has neither.
// The count is atomic, so references to one block may be copied and dropped
// on different threads; the data itself is not guarded.
template <typename T>
class CountedRef : public SharedBits<T> {
    using Base = SharedBits<T>;

public:
    using Element = typename Base::Element;

    CountedRef() = default;
    ~CountedRef() { Base::Release(); }

    CountedRef(const CountedRef& other)
    {
        if (other.m_data != nullptr) {
            this->m_data = other.m_data;
            this->m_count = other.m_count;
            this->m_count->fetch_add(1, std::memory_order_relaxed);
        }
    }
    CountedRef(CountedRef&& other) noexcept
    {
        this->m_data = std::exchange(other.m_data, nullptr);
        this->m_count = std::exchange(other.m_count, nullptr);
    }
    CountedRef& operator=(const CountedRef& other)
    {
        if (this != &other) {
            CountedRef copy(other);
            swap(copy);
        }
        return *this;
    }
    CountedRef& operator=(CountedRef&& other) noexcept
    {
        if (this != &other) {
            Base::Release();
            swap(other);
        }
        return *this;
    }

    // Drops the current block, then allocates `count` uninitialised elements
    // with a new count of 1. On allocation failure (or a zero count) the
    // reference stays empty and false is returned.
    bool Allocate(std::size_t count) requires std::is_array_v<T>
    {
        Base::Release();
        if (count == 0)
            return false;
        Element* data = new (std::nothrow) Element[count];
        if (data == nullptr)
            return false;
        return Hold(data);
    }

    // Drops the current block and takes ownership of `data` (made with new[]
    // for arrays, new for objects) with a count of 1. Null leaves it empty.
    bool Adopt(Element* data)
    {
        Base::Release();
        if (data == nullptr)
            return false;
        return Hold(data);
    }

    // Drops one count; the reference is empty afterwards.
    void Reset() { Base::Release(); }

    Element* Get() const { return this->m_data; }
    explicit operator bool() const { return this->m_data != nullptr; }
    Element& operator[](std::size_t i) const requires std::is_array_v<T> { return this->m_data[i]; }
    Element* operator->() const requires(!std::is_array_v<T>) { return this->m_data; }
    Element& operator*() const requires(!std::is_array_v<T>) { return *this->m_data; }
    // Number of references sharing the block (0 when empty).
    int UseCount() const { return this->m_count ? this->m_count->load(std::memory_order_relaxed) : 0; }

    void swap(CountedRef& other) noexcept
    {
        std::swap(this->m_data, other.m_data);
        std::swap(this->m_count, other.m_count);
    }

private:
    bool Hold(Element* data)
    {
        auto* count = new (std::nothrow) std::atomic<int>(1);
        if (count == nullptr) {
            if constexpr (std::is_array_v<T>)
                delete[] data;
            else
                delete data;
            return false;
        }
        this->m_data = data;
        this->m_count = count;
        return true;
    }
};

}  // namespace Opal
