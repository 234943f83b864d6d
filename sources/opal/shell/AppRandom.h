#pragma once

// The application's own random generator (MT19937 seeded 4357 at start-up),
// apart from the program-wide generator of engine/math/Random.h so that
// layouts, stamps and effects do not disturb the game's seeded sequences.
// It belongs to the application object (`Opal::OpalAppBase` reseeds it).
// Any thread may draw from it: display objects, which take their first
// transform stamp from it, are also made on loader threads. A lock keeps
// each draw whole; the order of draws between threads is not defined.

#include <cstdint>

namespace Opal {

// The next 31-bit value.
int OpalRand();
// The next value modulo n; 0 for n <= 0.
int OpalRandInt(int n);
// (next value / 2147483647) x range, so within [0, range].
float OpalRandFloat(float range);
// Reseeds the generator; seed 0 stands for 4357.
void OpalSRand(uint32_t seed);

}  // namespace Opal
