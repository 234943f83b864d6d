#pragma once

#include <cstdint>

namespace Opal {

// MT19937. Next() returns the tempered word with its top bit cleared (31 bits).
// No lock: a generator shared between threads needs the caller's own.
class MersenneTwister {
public:
    static constexpr uint32_t kDefaultSeed = 4357;

    MersenneTwister() { Seed(kDefaultSeed); }
    explicit MersenneTwister(uint32_t seed) { Seed(seed); }

    // Seed 0 means kDefaultSeed.
    void Seed(uint32_t seed);
    uint32_t Next();
    // Next() mod n; 0 for n = 0.
    uint32_t NextInt(uint32_t n);
    // Uniform in [0, scale], both ends included.
    float NextFloat(float scale);

private:
    static constexpr int kWords = 624;
    void Regenerate();

    uint32_t words_[kWords];
    int index_ = kWords;
};

// The process-wide generator (seeded with 4357 at start) and its functions.
// Plain globals without a lock: one thread at a time (the game's logic).
MersenneTwister& GlobalRandom();
float RandFloat(float max);
// Uniform between a and b in either order; a when they are equal.
float RandRange(float a, float b);
// Uniform int between a and b, both included.
int RandRange(int a, int b);
// Uniform int from the lower, included, to the higher, excluded.
int RandRangeExclusive(int a, int b);
// NextInt(n) of the process-wide generator.
uint32_t Rand(uint32_t n);
// +1 or −1.
float RandSign();
// Remembers seed (GetRandSeed) and reseeds; 0 seeds with 4357 but is kept as 0.
void SeedRand(int seed);
void SeedRandFromTime();
int GetRandSeed();

}  // namespace Opal
