#pragma once

// A callable kept inside the object: like std::function, but the target is
// stored in a fixed buffer of `Capacity` bytes, so making, copying and
// moving one never allocates. A target that does not fit is refused when
// the program is compiled. For callbacks made and copied every frame (board
// effects, flights), where std::function would allocate for any target
// that holds more than two pointers or is not trivially copyable.
//
// Calling an empty one is a programming error (checked by the caller with
// operator bool, as with std::function).

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

template <typename Signature, std::size_t Capacity = 64>
class KInplaceFunction;

template <typename R, typename... Args, std::size_t Capacity>
class KInplaceFunction<R(Args...), Capacity> {
public:
    KInplaceFunction() noexcept = default;
    KInplaceFunction(std::nullptr_t) noexcept {}

    template <typename F, typename T = std::decay_t<F>,
              typename = std::enable_if_t<!std::is_same_v<T, KInplaceFunction> && !std::is_same_v<T, std::nullptr_t> &&
                                          std::is_invocable_r_v<R, T&, Args...>>>
    KInplaceFunction(F&& target)
    {
        static_assert(sizeof(T) <= Capacity, "the target does not fit: raise the capacity");
        static_assert(alignof(T) <= alignof(std::max_align_t), "the target needs a stricter alignment");
        static_assert(std::is_copy_constructible_v<T>, "the target must be copyable");
        ::new (static_cast<void*>(m_storage)) T(std::forward<F>(target));
        m_ops = &kOps<T>;
    }

    KInplaceFunction(const KInplaceFunction& other)
    {
        if (other.m_ops != nullptr) {
            other.m_ops->copy(m_storage, other.m_storage);
            m_ops = other.m_ops;
        }
    }
    KInplaceFunction(KInplaceFunction&& other) noexcept
    {
        if (other.m_ops != nullptr) {
            other.m_ops->move(m_storage, other.m_storage);
            m_ops = other.m_ops;
            other.reset();
        }
    }
    KInplaceFunction& operator=(const KInplaceFunction& other)
    {
        if (this != &other) {
            KInplaceFunction copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    KInplaceFunction& operator=(KInplaceFunction&& other) noexcept
    {
        if (this != &other) {
            reset();
            if (other.m_ops != nullptr) {
                other.m_ops->move(m_storage, other.m_storage);
                m_ops = other.m_ops;
                other.reset();
            }
        }
        return *this;
    }
    KInplaceFunction& operator=(std::nullptr_t) noexcept
    {
        reset();
        return *this;
    }
    ~KInplaceFunction() { reset(); }

    explicit operator bool() const noexcept { return m_ops != nullptr; }
    friend bool operator==(const KInplaceFunction& f, std::nullptr_t) noexcept { return f.m_ops == nullptr; }

    R operator()(Args... args) const
    {
        return m_ops->call(const_cast<unsigned char*>(m_storage), std::forward<Args>(args)...);
    }

private:
    struct Ops {
        R (*call)(void* target, Args&&... args);
        void (*copy)(void* to, const void* from);
        void (*move)(void* to, void* from);
        void (*destroy)(void* target);
    };

    template <typename T>
    static constexpr Ops kOps = {
        [](void* target, Args&&... args) -> R { return (*static_cast<T*>(target))(std::forward<Args>(args)...); },
        [](void* to, const void* from) { ::new (to) T(*static_cast<const T*>(from)); },
        [](void* to, void* from) { ::new (to) T(std::move(*static_cast<T*>(from))); },
        [](void* target) { static_cast<T*>(target)->~T(); },
    };

    void reset() noexcept
    {
        if (m_ops != nullptr) {
            m_ops->destroy(m_storage);
            m_ops = nullptr;
        }
    }

    alignas(std::max_align_t) unsigned char m_storage[Capacity];
    const Ops* m_ops = nullptr;
};
