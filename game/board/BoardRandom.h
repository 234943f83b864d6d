#pragma once

// The board's own random source: one process-wide generator that every
// random choice of the board's rules draws from (set-up, spawning, refill,
// group centres, teleports, fill directions), seeded per level so that a
// level with a fixed seed deals the same bricks every time. Animations draw
// from the application's generators instead. Update thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "engine/math/Random.h"

Opal::MersenneTwister& BoardRandom();
// Seeds with the seed, or with the current time in seconds when it is 0.
void SeedBoardRandom(uint32_t seed);
// An integer between a and b inclusive, given in either order.
int BoardRandomRange(int a, int b);
// 0..n-1; 0 for n of 0 or less.
int BoardRandomIndex(int n);
// True when p is greater than a random float in 0..1.
bool BoardRandomChance(float p);
// -1 or +1 from the lowest bit of the next raw value (1 gives +1).
int BoardRandomSign();

// Weights by kind, walked in kind order. A fixed table (every brick spawn
// fills one, so it takes no heap): at most kCapacity kinds, which is more
// than a level can weigh (nine colours and four generated kinds); a kind
// beyond that is not kept.
class WeightTable {
public:
    using Entry = std::pair<int32_t, float>;
    static constexpr std::size_t kCapacity = 16;

    WeightTable() = default;
    WeightTable(std::initializer_list<Entry> entries)
    {
        for (const Entry& e : entries)
            (*this)[e.first] = e.second;
    }
    // The weight of a kind, 0 when new.
    float& operator[](int32_t kind);
    bool empty() const { return m_size == 0; }
    std::size_t size() const { return m_size; }
    const Entry* begin() const { return m_entries.data(); }
    const Entry* end() const { return m_entries.data() + m_size; }

private:
    std::array<Entry, kCapacity> m_entries{};
    std::size_t m_size = 0;
    float m_dropped = 0.0f;
};
// The first kind at which r * total is at most the running sum, r a random
// float in 0..1; 0 for an empty table (or when rounding lets none qualify).
int32_t PickWeightedKind(const WeightTable& weights);
