#pragma once

// The application's own random generator (MT19937 seeded 4357 at start-up),
// apart from the program-wide generator of engine/math/Random.h so that
// layouts, stamps and effects do not disturb the game's seeded sequences.
// It belongs to the application object (`Opal::OpalAppBase` reseeds it).
// The functions below hold a lock, since every display object draws its stamp
// from it when built, on loader threads as well; AppRandom() itself is the
// unlocked generator, for single-threaded checks.

#include <cstdint>

namespace Opal {

class MersenneTwister;

MersenneTwister& AppRandom();
// The next 31-bit value.
int OpalRand();
// The next value modulo n; 0 for n <= 0.
int OpalRandInt(int n);
// (next value / 2147483647) x range, so within [0, range].
float OpalRandFloat(float range);
// Reseeds the generator; seed 0 stands for 4357.
void OpalSRand(uint32_t seed);

}  // namespace Opal
