/*
 * Draws from and reseeds one shared Mersenne Twister, holding a mutex across each use so that no
 * thread meets its state half advanced.
 */
#include "sources/opal/shell/AppRandom.h"

#include <mutex>

#include "engine/math/Random.h"

namespace Opal {

namespace {

MersenneTwister& Generator()
{
    static MersenneTwister generator(MersenneTwister::kDefaultSeed);
    return generator;
}

std::mutex& GeneratorLock()
{
    static std::mutex lock;
    return lock;
}

}  // namespace

int OpalRand()
{
    const std::lock_guard<std::mutex> guard(GeneratorLock());
    return static_cast<int>(Generator().Next());
}

int OpalRandInt(int n)
{
    // Tested before the lock is taken, so a call with n <= 0 draws nothing and leaves the sequence
    // where it was.
    if (n <= 0)
        return 0;
    const std::lock_guard<std::mutex> guard(GeneratorLock());
    return static_cast<int>(Generator().NextInt(static_cast<uint32_t>(n)));
}

void OpalSRand(uint32_t seed)
{
    const std::lock_guard<std::mutex> guard(GeneratorLock());
    Generator().Seed(seed);
}

float OpalRandFloat(float range)
{
    const std::lock_guard<std::mutex> guard(GeneratorLock());
    return Generator().NextFloat(range);
}

}  // namespace Opal
