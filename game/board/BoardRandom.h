#pragma once

// The board's own random source: one process-wide generator that every
// random choice of the board's rules draws from (set-up, spawning, refill,
// group centres, teleports, fill directions), seeded per level so that a
// level with a fixed seed deals the same bricks every time. Animations draw
// from the application's generators instead. Logic thread only.

#include <cstdint>
#include <map>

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

// Weights by kind, walked in kind order.
using WeightTable = std::map<int32_t, float>;
// The first kind at which r * total is at most the running sum, r a random
// float in 0..1; 0 for an empty table (or when rounding lets none qualify).
int32_t PickWeightedKind(const WeightTable& weights);
