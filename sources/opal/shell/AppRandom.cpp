#include "sources/opal/shell/AppRandom.h"

#include "engine/math/Random.h"

namespace Opal {

MersenneTwister& AppRandom()
{
    static MersenneTwister generator(MersenneTwister::kDefaultSeed);
    return generator;
}

int OpalRand()
{
    return static_cast<int>(AppRandom().Next());
}

float OpalRandFloat(float range)
{
    return AppRandom().NextFloat(range);
}

}  // namespace Opal
