/*
 * Checks how dust motes are created from attributes and how a mote that leaves the area fades out
 * and is born again. The fixture seeds the generator and registers the image, and the test then
 * overwrites one mote's fields to force it over the edge.
 */
#include "game/controls/FlyingDust.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/Random.h"
#include "tests/game/controls/ControlsTestSupport.h"

namespace {

class FlyingDustTest : public controls_test::GameControlsTest {
protected:
    FlyingDustTest()
    {
        Opal::SeedRand(11);
        AddImage("mote", 4, 4);
    }
};

TEST_F(FlyingDustTest, MotesNeedAnImageAndCountOnlyGrowsTheArray)
{
    EXPECT_TRUE(Read<FlyingDust>("<FlyingDust count='5'/>")->GetParticles().empty());
    EXPECT_TRUE(Read<FlyingDust>("<FlyingDust count='5' image='mote' image=''/>")->GetParticles().empty());
    EXPECT_EQ(Read<FlyingDust>("<FlyingDust image='mote'/>")->GetParticles().size(), 1u);
    EXPECT_EQ(Read<FlyingDust>("<FlyingDust image='mote' count='0'/>")->GetParticles().size(), 0u);
    EXPECT_EQ(Read<FlyingDust>("<FlyingDust image='mote' COUNT='-3'/>")->GetParticles().size(), 0u);
}

TEST_F(FlyingDustTest, MotesStartInsideTheirRangesAndAMoteLeavingFadesWhereItIsThenIsReborn)
{
    auto dust = Read<FlyingDust>(
        "<FlyingDust image='mote' count='20' width='200' height='100' particle_speed_min='2' particle_speed_max='3'"
        " particle_live_min='4' particle_live_max='5' particle_colorspeed_min='1' particle_colorspeed_max='2'/>");
    ASSERT_NE(dust, nullptr);
    dust->InitAll();
    for (const FlyingDust::Particle& p : dust->GetParticles()) {
        EXPECT_GE(p.x, 0.0f);
        EXPECT_LE(p.x, 200.0f);
        // Speeds can have either sign, so the range applies to their size.
        EXPECT_GE(std::fabs(p.speedX), 2.0f);
        EXPECT_LE(std::fabs(p.speedY), 3.0f);
        EXPECT_GE(p.life, 4.0f);
        EXPECT_LE(p.life, 5.0f);
        EXPECT_FALSE(p.dying);
    }

    // The reference stays in use across the rebirth, which therefore has to reuse the same array
    // element.
    FlyingDust::Particle& mote = dust->Particles()[0];
    mote.x = 199.9f;
    mote.speedX = 3.0f;
    mote.phase = 1.0f;
    // Plenty of life is left, so crossing the right edge at 200 is what starts the dying.
    mote.life = 4.0f;
    dust->Update(0.1f);
    EXPECT_TRUE(mote.dying);
    EXPECT_FLOAT_EQ(mote.colorSpeed, 6.0f) << "triple the top pulse speed";
    const float outsideAt = mote.x;
    EXPECT_GE(outsideAt, 200.0f);
    // The remaining life is the time the pulse needs to reach pi, where a sine is zero. From a
    // phase of 1.1 at speed 6 that is about 0.34 seconds.
    EXPECT_NEAR(mote.life, (3.1415925f - mote.phase) / 6.0f, 1e-5f);
    const float left = mote.life;
    dust->Update(left * 0.5f);
    EXPECT_TRUE(mote.dying) << "not moved back: it fades outside";
    dust->Update(left);
    // The two updates above cover one and a half times the remaining life; a zero step gives one
    // more pass without adding time.
    dust->Update(0.0f);
    EXPECT_FALSE(mote.dying) << "reborn";
    EXPECT_LT(mote.x, 200.0f);
    EXPECT_GT(mote.life, 0.0f);

    auto copy = dust->Clone(false);
    auto* typed = dynamic_cast<FlyingDust*>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->GetParticles().size(), 20u);
}

}  // namespace
