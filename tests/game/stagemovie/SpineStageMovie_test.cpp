// A town stage that is a skeletal movie: the factory adapts movies only,
// plays and mixes reach the movie, and every completion reaches the stage's
// listener.

#include "game/stagemovie/SpineStageMovie.h"

#include <gtest/gtest.h>

#include "platform/skeletal/SkelAnimationState.h"
#include "platform/skeletal/SkelData.h"
#include "sources/opal/Animation/spine/SpineMovie.h"
#include "tests/sources/opal/Animation/spine/SpineTestWorld.h"

namespace {

// Counts completions and remembers which stage reported the last one, so a test can tell that the
// stage passes itself and not the movie underneath.
class CountingStageListener : public StageMovieListener {
public:
    void OnStageAnimationComplete(StageMovie* movie) override
    {
        ++completions;
        last = movie;
    }
    int completions = 0;
    StageMovie* last = nullptr;
};

class SpineStageMovieTest : public spine_test::SpineWorld {
protected:
    void TearDown() override
    {
        // The factory is global and would otherwise stay installed for later tests.
        SetStageMovieFactory(nullptr);
        SpineWorld::TearDown();
    }
};

TEST_F(SpineStageMovieTest, TheFactoryAdaptsSkeletalMoviesOnly)
{
    InstallSpineStageMovies();
    std::unique_ptr<OpalAnimation::SpineMovie> hero = ReadHero();
    OpalAnimation::DisplayObject plain;
    EXPECT_TRUE(MakeStageMovie(hero.get()));
    EXPECT_FALSE(MakeStageMovie(&plain));
    EXPECT_FALSE(MakeStageMovie(nullptr));
}

TEST_F(SpineStageMovieTest, PlaysReachTheMovieAndCompletionsReachTheListener)
{
    std::unique_ptr<OpalAnimation::SpineMovie> hero = ReadHero();
    SpineStageMovie stage(hero.get());
    CountingStageListener listener;
    stage.SetListener(&listener);
    // The stage puts itself in as the movie's listener; that is how completions get from the movie
    // to the stage's own listener.
    EXPECT_EQ(&stage, hero->GetListener());
    stage.SetLoop("walk", true);
    stage.SetDefaultMix(0.1f);
    // The pair's own mix wins over the default: walk to idle reads 0.3 while the default stays
    // 0.1.
    stage.SetMix("walk", "idle", 0.3f);
    const SkelSkeletonData* data = hero->GetSkeletonData();
    EXPECT_FLOAT_EQ(0.3f, hero->GetMixData()->getMix(data->findAnimation("walk"), data->findAnimation("idle")));
    EXPECT_FLOAT_EQ(0.1f, hero->GetMixData()->defaultMix);
    ASSERT_TRUE(stage.Play("walk"));
    // A play that cannot start answers false, and the walk can still be played afterwards.
    EXPECT_FALSE(stage.Play("fly"));
    ASSERT_TRUE(stage.Play("walk"));
    // After an update of zero, two halves add up to 1.0, which must report one completion and not
    // one for each update.
    hero->OnUpdate(0.0f);
    hero->OnUpdate(0.5f);
    hero->OnUpdate(0.5f);
    EXPECT_EQ(1, listener.completions);  // one pass of the looping walk
    EXPECT_EQ(&stage, listener.last);
    stage.ResetPose();
    EXPECT_GT(stage.GetSkeletonBounds().width, 0.0f);
    // Removing the stage's listener also detaches the stage from the movie.
    stage.SetListener(nullptr);
    EXPECT_EQ(nullptr, hero->GetListener());
}

}  // namespace
