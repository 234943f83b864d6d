#pragma once

// KString::hash at compile time: FNV-1 over the bytes (multiply by 16777619,
// then XOR the byte widened as a signed char), from 0x811C9DC5. Ids of fixed
// names, such as the state names of a state machine that compares them with
// the hash of its current state's name, are constants made with it.

#include <cstdint>
#include <string_view>

constexpr std::uint32_t HashName(std::string_view bytes)
{
    std::uint32_t h = 0x811C9DC5u;
    for (char c : bytes) {
        h *= 16777619u;
        h ^= static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
    }
    return h;
}
