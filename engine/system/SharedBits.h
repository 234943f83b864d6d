#pragma once

#include <atomic>
#include <type_traits>

namespace Opal {

// Holder of a shared heap block: a data pointer and a pointer to a separately
// allocated count of the holders that share it. T is an object type (block
// made with new) or an array type U[] (block made with new[]).
template <typename T>
class SharedBits {
public:
    using Element = std::remove_extent_t<T>;

    // Drops this holder's share. The last holder frees the data block and the
    // count. The holder is empty afterwards either way, so a second Release
    // can never free the block twice.
    void Release()
    {
        if (m_count != nullptr && m_count->fetch_sub(1, std::memory_order_acq_rel) == 1) {
            if constexpr (std::is_array_v<T>)
                delete[] m_data;
            else
                delete m_data;
            delete m_count;
        }
        m_data = nullptr;
        m_count = nullptr;
    }

protected:
    SharedBits() = default;
    ~SharedBits() = default;

    Element* m_data = nullptr;
    std::atomic<int>* m_count = nullptr;
};

}  // namespace Opal
