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

int OpalRandInt(int n)
{
    return n > 0 ? static_cast<int>(AppRandom().NextInt(static_cast<uint32_t>(n))) : 0;
}

void OpalSRand(uint32_t seed)
{
    AppRandom().Seed(seed);
}

float OpalRandFloat(float range)
{
    return AppRandom().NextFloat(range);
}

}  // namespace Opal
