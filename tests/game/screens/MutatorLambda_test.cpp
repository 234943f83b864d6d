/*
 * Drives display objects with timed updates to show when two mutators that carry functions run and
 * when the object lets go of them. One calls its function a single time; the other calls it again
 * until it returns false.
 */
#include "game/screens/MutatorLambda.h"

#include <gtest/gtest.h>

#include <memory>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"
#include "sources/opal/Animation/mutators/framework/MutatorWait.h"
#include "sources/opal/Animation/mutators/framework/RegisterMutators.h"

TEST(MutatorLambda, RunsOnceWhenTheWaitInFrontHasEnded)
{
    OpalAnimation::RegisterAnimationMutators();
    OpalAnimation::DisplayObject object;
    int runs = 0;
    object.AddMutator(std::make_unique<OpalAnimation::MutatorWait>(0.5f, true), false);
    object.AddMutator(std::make_unique<MutatorLambda>([&runs] { ++runs; }), false);
    object.Update(0.25f);
    EXPECT_EQ(runs, 0);
    // The first update reached 0.25 of the 0.5 second wait. These four bring the total to 1.25
    // seconds, and the function still runs once.
    for (int i = 0; i < 4; ++i)
        object.Update(0.25f);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(object.HasMutators());
    // No document can give it a function, so it is not registered by name;
    // a clone carries the function.
    EXPECT_EQ(OpalAnimation::CreateRegisteredMutator("mutLambda"), nullptr);
    MutatorLambda original([&runs] { runs += 10; });
    std::unique_ptr<OpalAnimation::Mutator> copy = original.Clone();
    // Start runs the function and returns false, as nothing is left to do: 1 + 10 gives 11.
    EXPECT_FALSE(copy->Start());
    EXPECT_EQ(runs, 11);
}

TEST(MutatorUpdateLambda, PollsUntilItsFunctionSaysDoneWithoutBlocking)
{
    OpalAnimation::RegisterAnimationMutators();
    OpalAnimation::DisplayObject object;
    int polls = 0;
    int behind = 0;
    // True asks for another poll: calls one and two return true, the third false.
    object.AddMutator(std::make_unique<MutatorUpdateLambda>([&polls] { return ++polls < 3; }), false);
    object.AddMutator(std::make_unique<MutatorLambda>([&behind] { ++behind; }), false);
    for (int i = 0; i < 5; ++i)
        object.Update(0.1f);
    EXPECT_EQ(polls, 3);
    EXPECT_EQ(behind, 1);
    EXPECT_FALSE(object.HasMutators());
    EXPECT_EQ(MutatorUpdateLambda([] { return true; }).GetTypeName(), KString("mutUpdateLambda"));
}
