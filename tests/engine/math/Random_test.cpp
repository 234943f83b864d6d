/*
 * Compares the project's Mersenne Twister with std::mt19937 draw by draw, then uses it as the
 * reference for the global random functions. Those functions share one generator, whose sequence
 * depends on the last seeding and on every draw since. A test that expects exact values must
 * therefore seed first and count its draws.
 */
#include "engine/math/Random.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using Opal::MersenneTwister;

namespace {

TEST(MersenneTwister, MatchesTheStandardEngineMaskedTo31Bits)
{
    struct Case {
        uint32_t seed;
        uint32_t stdSeed;
    };
    // Seed 0 stands for 4357, the default.
    for (const Case& tc : {Case{4357, 4357}, Case{0, 4357}, Case{1, 1}, Case{0xFFFFFFFFu, 0xFFFFFFFFu}}) {
        MersenneTwister ours(tc.seed);
        std::mt19937 ref(tc.stdSeed);
        // The engine refills its 624 words of state as a block, so 10000 draws cross many refills.
        for (int i = 0; i < 10000; ++i)
            ASSERT_EQ(ours.Next(), ref() & 0x7FFFFFFFu) << "draw " << i;
    }
    MersenneTwister byDefault;
    std::mt19937 ref(4357);
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ(byDefault.Next(), ref() & 0x7FFFFFFFu) << i;
}

TEST(MersenneTwister, ReseedRestartsTheSequence)
{
    MersenneTwister g(99);
    const uint32_t first = g.Next();
    // Moves past one block of 624 words, so Seed has to reset the read position as well as the
    // words.
    for (int i = 0; i < 700; ++i)
        g.Next();
    g.Seed(99);
    EXPECT_EQ(g.Next(), first);
}

TEST(MersenneTwister, IntAndFloatDraws)
{
    MersenneTwister a(5), b(5);
    for (int i = 0; i < 1000; ++i) {
        // Twin generators stay in step only if NextInt takes exactly one raw draw per call and
        // reduces it by remainder.
        const uint32_t raw = b.Next();
        ASSERT_EQ(a.NextInt(7), raw % 7);
    }
    EXPECT_EQ(a.NextInt(0), 0u);
    for (int i = 0; i < 1000; ++i) {
        const float f = a.NextFloat(3.0f);
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 3.0f);
    }
    MersenneTwister c(8), d(8);
    // The raw value is divided by 2147483647, the largest 31-bit number, so the upper bound can be
    // reached; that is why the loop above allows f == 3.
    EXPECT_FLOAT_EQ(c.NextFloat(10.0f), static_cast<float>(d.Next() / 2147483647.0 * 10.0));
}

TEST(GlobalRandom, SeedIsRemembered)
{
    for (int seed : {0, 12345, -7}) {
        Opal::SeedRand(seed);
        EXPECT_EQ(Opal::GetRandSeed(), seed);
    }
    Opal::SeedRand(0);
    // Seed 0 is reported back as 0, yet it produces the sequence of a default-constructed
    // generator.
    MersenneTwister ref;
    EXPECT_EQ(Opal::Rand(1000000), ref.NextInt(1000000));
    Opal::SeedRandFromTime();
    EXPECT_NE(Opal::GetRandSeed(), 0);
}

TEST(GlobalRandom, RangesStayInside)
{
    Opal::SeedRand(42);
    struct Case {
        int a, b;
        bool inclusive;
        std::set<int> want;
    };
    // Bounds may come in either order. The exclusive form drops the larger one, so (5, 2) gives 2
    // to 4, but equal bounds still return that value.
    const Case cases[] = {
        {5, 2, true, {2, 3, 4, 5}}, {2, 5, true, {2, 3, 4, 5}}, {5, 2, false, {2, 3, 4}},
        {-1, 1, false, {-1, 0}},    {3, 3, true, {3}},          {3, 3, false, {3}},
    };
    for (const Case& tc : cases) {
        std::set<int> seen;
        for (int i = 0; i < 400; ++i)
            seen.insert(tc.inclusive ? Opal::RandRange(tc.a, tc.b) : Opal::RandRangeExclusive(tc.a, tc.b));
        // Comparing whole sets proves both that nothing falls outside and that every allowed value
        // turns up within 400 draws.
        EXPECT_EQ(seen, tc.want) << tc.a << ".." << tc.b;
    }
    // Equal bounds return without drawing.
    Opal::SeedRand(7);
    Opal::RandRange(3, 3);
    Opal::RandRange(1.5f, 1.5f);
    MersenneTwister ref(7);
    // A draw made by either call above would shift the sequence and break this match.
    EXPECT_EQ(Opal::Rand(1u << 30), ref.NextInt(1u << 30));
    // Full int range: no overflow.
    for (int i = 0; i < 100; ++i)
        Opal::RandRange(INT_MIN, INT_MAX);

    for (int i = 0; i < 500; ++i) {
        const float f = Opal::RandRange(4.0f, -2.0f);
        ASSERT_GE(f, -2.0f);
        ASSERT_LE(f, 4.0f);
        const float s = Opal::RandSign();
        ASSERT_TRUE(s == 1.0f || s == -1.0f);
    }
}

}  // namespace
