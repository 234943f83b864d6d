#pragma once

// The random numbers of effects: drawn from the application's own generator
// (Opal::AppRandom), never from the program-wide one that the game's rules
// share, so that how an effect looks cannot change what the board does.

#include "sources/opal/shell/AppRandom.h"

// Uniform in [0, max].
inline float GfxRandFloat(float max)
{
    return Opal::OpalRandFloat(max);
}

// Uniform between a and b.
inline float GfxRandRange(float a, float b)
{
    return a + Opal::OpalRandFloat(1.0f) * (b - a);
}

// +1 or -1.
inline float GfxRandSign()
{
    return Opal::OpalRandInt(2) == 0 ? 1.0f : -1.0f;
}
