/*
 * Drives a bubble emitter through Update with fixed time steps and checks where bubbles are born,
 * what removes them and that their records are reused. The fixture seeds the random generator and
 * registers the image before a document is read. Make then reads the emitter and runs InitAll, so
 * a test starts with one that is ready to update.
 */
#include "game/controls/BubbleEmitter.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/math/Random.h"
#include "tests/game/controls/ControlsTestSupport.h"

namespace {

class BubbleEmitterTest : public controls_test::GameControlsTest {
protected:
    BubbleEmitterTest()
    {
        Opal::SeedRand(7);
        AddImage("bubble", 8, 8);
    }

    std::unique_ptr<BubbleEmitter> Make(const std::string& attributes)
    {
        auto emitter = Read<BubbleEmitter>("<BubbleEmitter image='bubble' " + attributes + "/>");
        // A document that doesn't yield a BubbleEmitter gives null here, which is passed on for
        // the test to check.
        if (emitter != nullptr)
            emitter->InitAll();
        return emitter;
    }
};

TEST_F(BubbleEmitterTest, ReadsItsKeysAndBubblesRiseFromTheBottomCentreThenLeaveAtTheTop)
{
    // The upper-case BUBBLE_EMISSION still has to take effect, so key names match in either case.
    auto emitter = Make("width='100' height='50' BUBBLE_EMISSION='10' bubble_scale='2' bubble_age='0'");
    ASSERT_NE(emitter, nullptr);
    EXPECT_NE(emitter->GetImage(), nullptr);
    EXPECT_FLOAT_EQ(emitter->GetBubbleScale(), 2.0f);
    emitter->Update(1.0f);
    ASSERT_GE(emitter->GetBubbleCount(), 10);
    ASSERT_LE(emitter->GetBubbleCount(), 12);
    const BubbleEmitter::Bubble& first = emitter->GetBubble(0);
    // Half the width and the full height: bubbles born in an update aren't moved by that same
    // update, so the first one still sits at its birthplace.
    EXPECT_FLOAT_EQ(first.x, 50.0f);
    EXPECT_FLOAT_EQ(first.y, 50.0f);
    EXPECT_EQ(first.alpha, 0.0f) << "born transparent, fading in";
    const float size = first.size;
    // With a scale of 2 the two bands are 0.8 to 0.9 and 1.1 to 1.2 times the scale, so a size of
    // exactly 2 would fail.
    EXPECT_TRUE((size >= 1.6f && size <= 1.8f) || (size >= 2.2f && size <= 2.4f)) << size;

    emitter->Update(0.1f);
    EXPECT_LT(emitter->GetBubble(0).y, 50.0f);
    EXPECT_GT(emitter->GetBubble(0).alpha, 0.0f);

    auto quiet = Make("width='100' height='50' bubble_emission='0'");
    for (int i = 0; i < 20; ++i)
        quiet->Update(0.1f);
    EXPECT_EQ(quiet->GetBubbleCount(), 0) << "no emission, no bubbles";

    quiet->SpawnBubbles(50.0f, 50.0f, 3);
    for (int i = 0; i < 40; ++i)
        quiet->Update(0.1f);
    EXPECT_EQ(quiet->GetBubbleCount(), 0) << "bubbles above the top edge are gone";
}

TEST_F(BubbleEmitterTest, WithoutHeightOnlyTheAgeFadeRemovesBubbles)
{
    auto forever = Make("width='100' height='0' bubble_emission='0'");
    forever->SpawnBubbles(0.0f, 0.0f, 2);
    for (int i = 0; i < 50; ++i)
        forever->Update(0.1f);
    EXPECT_EQ(forever->GetBubbleCount(), 2);
    EXPECT_FLOAT_EQ(forever->GetBubble(0).alpha, 1.0f);

    auto ageing = Make("width='100' height='0' bubble_emission='0' bubble_age='1'");
    ageing->SpawnBubbles(0.0f, 0.0f, 2);
    // Ten steps reach about 1 second, the age itself, and the bubbles remain; at about 1.5 seconds
    // the fade has finished and they are gone.
    for (int i = 0; i < 10; ++i)
        ageing->Update(0.1f);
    EXPECT_EQ(ageing->GetBubbleCount(), 2) << "still young";
    for (int i = 0; i < 5; ++i)
        ageing->Update(0.1f);
    EXPECT_EQ(ageing->GetBubbleCount(), 0) << "faded out after the age";
}

TEST_F(BubbleEmitterTest, SteadyStreamReusesBubbleRecordsAndACopyStartsEmpty)
{
    auto emitter = Make("width='100' height='40' bubble_emission='20'");
    for (int i = 0; i < 200; ++i)
        emitter->Update(1.0f / 60.0f);
    // Holds the distinct addresses seen over 600 frames. Ten seconds at 20 per second bear about
    // 200 bubbles, so fewer than 60 addresses means records were used again.
    std::set<const BubbleEmitter::Bubble*> warm;
    for (int n = 0; n < 600; ++n) {
        emitter->Update(1.0f / 60.0f);
        for (int i = 0; i < emitter->GetBubbleCount(); ++i)
            warm.insert(&emitter->GetBubble(i));
    }
    EXPECT_LT(warm.size(), 60u) << "records come back from the spare list";

    const int live = emitter->GetBubbleCount();
    ASSERT_GT(live, 0);
    auto copy = emitter->Clone(false);
    auto* typed = dynamic_cast<BubbleEmitter*>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->GetBubbleCount(), 0);
    EXPECT_FLOAT_EQ(typed->GetBubbleEmission(), 20.0f);
    EXPECT_EQ(typed->GetImage(), emitter->GetImage());
    EXPECT_EQ(emitter->GetBubbleCount(), live) << "the source keeps its bubbles";
    typed->Update(0.5f);
    EXPECT_GT(typed->GetBubbleCount(), 0);
    EXPECT_GT(RenderDraws(*emitter), 0u);
}

}  // namespace
