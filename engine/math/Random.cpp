/*
 * Generates pseudo-random numbers with a 624-word Mersenne Twister and offers free functions that
 * draw from one shared instance. Seeding fills the word array and marks it as used up, so the next
 * draw first regenerates the whole block and then tempers its words out one at a time. Those
 * functions share one sequence, so an added or dropped draw shifts the results that follow it for
 * a given seed.
 */
#include "engine/math/Random.h"

#include <algorithm>
#include <ctime>

namespace Opal {

namespace {
constexpr int kMiddle = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;

int g_seed = 0;
}  // namespace

void MersenneTwister::Seed(uint32_t seed)
{
    if (seed == 0)
        seed = kDefaultSeed;
    words_[0] = seed;
    for (int i = 1; i < kWords; ++i)
        words_[i] = 1812433253u * (words_[i - 1] ^ (words_[i - 1] >> 30)) + static_cast<uint32_t>(i);
    index_ = kWords;
}

void MersenneTwister::Regenerate()
{
    // Works in place and must run upwards: from i = 227 on, (i + 397) % 624 points at words
    // already renewed in this pass, and the last word mixes in the new word 0.
    for (int i = 0; i < kWords; ++i) {
        const uint32_t y = (words_[i] & kUpperMask) | (words_[(i + 1) % kWords] & kLowerMask);
        words_[i] = words_[(i + kMiddle) % kWords] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
    }
    index_ = 0;
}

uint32_t MersenneTwister::Next()
{
    if (index_ >= kWords)
        Regenerate();
    uint32_t y = words_[index_++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y & kLowerMask;
}

uint32_t MersenneTwister::NextInt(uint32_t n)
{
    // Draws even for n = 0 so that the sequence advances the same way.
    const uint32_t r = Next();
    return n == 0 ? 0 : r % n;
}

float MersenneTwister::NextFloat(float scale)
{
    // The divisor is the largest value Next() returns, so the quotient reaches exactly 1; double
    // holds all 31 bits, which float would round.
    return static_cast<float>(static_cast<double>(Next()) / 2147483647.0 * static_cast<double>(scale));
}

MersenneTwister& GlobalRandom()
{
    static MersenneTwister generator;
    return generator;
}

float RandFloat(float max)
{
    return GlobalRandom().NextFloat(max);
}

float RandRange(float a, float b)
{
    // Equal ends return without a draw, so the shared sequence does not advance.
    if (a == b)
        return a;
    const float low = std::min(a, b);
    const float high = std::max(a, b);
    // Rounding in the subtraction and addition can land just outside the ends; the clamp brings it
    // back.
    return std::clamp(low + RandFloat(high - low), low, high);
}

int RandRange(int a, int b)
{
    if (a == b)
        return a;
    const int low = std::min(a, b);
    const int high = std::max(a, b);
    // Span in unsigned arithmetic: high − low + 1 overflows int for the full
    // range, and wraps to 0 (any value) for INT_MIN..INT_MAX.
    const uint32_t span = static_cast<uint32_t>(high) - static_cast<uint32_t>(low) + 1u;
    const uint32_t r = span == 0 ? GlobalRandom().Next() : GlobalRandom().NextInt(span);
    // Unsigned addition wraps back into the signed range: for −3..2 the span is 6, and r = 4 gives
    // 1.
    return static_cast<int>(static_cast<uint32_t>(low) + r);
}

int RandRangeExclusive(int a, int b)
{
    if (a == b)
        return a;
    const int low = std::min(a, b);
    const int high = std::max(a, b);
    // Without the + 1 the higher end stays out: 5 and 2 give span 3 and results 2 to 4.
    const uint32_t span = static_cast<uint32_t>(high) - static_cast<uint32_t>(low);
    const uint32_t r = GlobalRandom().NextInt(span);
    return static_cast<int>(static_cast<uint32_t>(low) + r);
}

uint32_t Rand(uint32_t n)
{
    return GlobalRandom().NextInt(n);
}

float RandSign()
{
    return (GlobalRandom().Next() & 1u) ? 1.0f : -1.0f;
}

void SeedRand(int seed)
{
    g_seed = seed;
    GlobalRandom().Seed(static_cast<uint32_t>(seed));
}

void SeedRandFromTime()
{
    SeedRand(static_cast<int>(static_cast<uint32_t>(std::time(nullptr))));
}

int GetRandSeed()
{
    return g_seed;
}

}  // namespace Opal
