#include "sources/opal/shell/AppRandom.h"

#include "engine/math/Random.h"

#include <mutex>

namespace Opal {

namespace {

// Display objects draw their stamps when built, and loader threads build them
// too, so every draw and reseed holds this lock.
std::mutex& AppRandomLock()
{
    static std::mutex lock;
    return lock;
}

}  // namespace

MersenneTwister& AppRandom()
{
    static MersenneTwister generator(MersenneTwister::kDefaultSeed);
    return generator;
}

int OpalRand()
{
    std::lock_guard<std::mutex> guard(AppRandomLock());
    return static_cast<int>(AppRandom().Next());
}

int OpalRandInt(int n)
{
    std::lock_guard<std::mutex> guard(AppRandomLock());
    return n > 0 ? static_cast<int>(AppRandom().NextInt(static_cast<uint32_t>(n))) : 0;
}

void OpalSRand(uint32_t seed)
{
    std::lock_guard<std::mutex> guard(AppRandomLock());
    AppRandom().Seed(seed);
}

float OpalRandFloat(float range)
{
    std::lock_guard<std::mutex> guard(AppRandomLock());
    return AppRandom().NextFloat(range);
}

}  // namespace Opal
