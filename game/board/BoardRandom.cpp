/*
 * Wraps one shared generator in the draws the board's rules need. A repeatable level depends on
 * the number and order of draws after seeding, so adding, dropping or reordering a draw changes
 * everything dealt after it.
 */
#include "game/board/BoardRandom.h"

#include <ctime>

#include "engine/system/VeltraAssert.h"
#include "sources/opal/shell/UpdateFrameScope.h"

Opal::MersenneTwister& BoardRandom()
{
    static Opal::MersenneTwister generator;
    return generator;
}

void SeedBoardRandom(uint32_t seed)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the board's random source is drawn on the update thread only");
    BoardRandom().Seed(seed != 0 ? seed : uint32_t(std::time(nullptr)));
}

int BoardRandomRange(int a, int b)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the board's random source is drawn on the update thread only");
    // Equal bounds return without a draw and leave the sequence where it was.
    if (a == b)
        return a;
    const int lo = a < b ? a : b;
    const int hi = a < b ? b : a;
    // For 5 and 2, lo is 2 and the span 4, so a draw of 0..3 gives 2..5.
    return lo + int(BoardRandom().NextInt(uint32_t(int64_t(hi) - lo + 1)));
}

int BoardRandomIndex(int n)
{
    return n > 0 ? int(BoardRandom().NextInt(uint32_t(n))) : 0;
}

bool BoardRandomChance(float p)
{
    return p > BoardRandom().NextFloat(1.0f);
}

int BoardRandomSign()
{
    return (BoardRandom().Next() & 1u) ? 1 : -1;
}

float& WeightTable::operator[](int32_t kind)
{
    std::size_t at = 0;
    while (at < m_size && m_entries[at].first < kind)
        ++at;
    if (at < m_size && m_entries[at].first == kind)
        return m_entries[at].second;
    // A full table still finds the kinds it holds; a new one gets a scratch weight, zeroed each
    // time, that the walk never sees.
    if (m_size == kCapacity) {
        m_dropped = 0.0f;
        return m_dropped;
    }
    for (std::size_t i = m_size; i > at; --i)
        m_entries[i] = m_entries[i - 1];
    m_entries[at] = {kind, 0.0f};
    ++m_size;
    return m_entries[at].second;
}

int32_t PickWeightedKind(const WeightTable& weights)
{
    if (weights.empty())
        return 0;
    float total = 0.0f;
    for (const auto& [kind, w] : weights)
        total += w;
    // With weights 2, 1, 1 a draw of 0.6 gives 2.4, which passes the first sum (2) and stops at
    // the second (3).
    const float target = BoardRandom().NextFloat(1.0f) * total;
    float sum = 0.0f;
    for (const auto& [kind, w] : weights) {
        sum += w;
        if (target <= sum)
            return kind;
    }
    return 0;
}
