// A building whose stages are the skeletal movies of the shipped town
// skeleton (content/screens/town/building.json with town 01's atlas): the
// adaptor plays "appear", "idle" and "disappear", reports their ends, and
// the stage's rectangle follows what the movie drew.

#include "game/town/SpineStageMovie.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/town/BuildingControl.h"
#include "sources/opal/Animation/spine/SpineMovie.h"
#include "sources/opal/font/Font.h"
#include "tests/sources/opal/Animation/spine/SpineTestWorld.h"

namespace {

// Reads the game's own content folder, so the scene names and the times used below depend on the
// shipped skeleton and must be revisited when its scenes change.
class TownSkeletonTest : public spine_test::SpineWorld {
protected:
    void SetUp() override
    {
        SpineWorld::SetUp();
        KPathRules::setGameFolder((std::string(VELTRA_SOURCE_DIR) + "/content").c_str());
    }
    // A building of a lot and two skeletal stages, read, loaded and
    // initialised.
    std::unique_ptr<BuildingControl> ReadBuilding()
    {
        // Both stages share one atlas and one skeleton; they differ only in their name and in the
        // skin they set.
        const std::string stage =
            "tags='stage' size='128,128' atlas='screens/town/01/images/town.atlas' "
            "anim='screens/town/building'";
        std::unique_ptr<OpalAnimation::DisplayObject> object = ReadObject(
            "<BuildingControl name='Building_01' size='128,128'><DisplayObject name='0' tags='stage'/>"
            "<SpineMovie name='1' " +
            stage +
            "><SetSkin name='b1_1'/></SpineMovie>"
            "<SpineMovie name='2' " +
            stage + "><SetSkin name='b1_2'/></SpineMovie></BuildingControl>");
        auto* building = dynamic_cast<BuildingControl*>(object.get());
        if (building == nullptr)
            return nullptr;
        // Ownership is given up only once the cast has succeeded. On a failed cast the early
        // return leaves the object with the first pointer, which deletes it.
        object.release();
        library->Load(true);
        building->InitAll();
        return std::unique_ptr<BuildingControl>(building);
    }
    // Updates (and draws, as a frame does) for `seconds`.
    void Run(BuildingControl& building, float seconds)
    {
        // Drawing is needed as well as updating, because GetStageRect answers with what the movie
        // has drawn.
        for (float t = 0.0f; t < seconds; t += 0.02f) {
            building.Update(0.02f);
            Render(building);
        }
    }
};

}  // namespace

TEST_F(TownSkeletonTest, StagesSpringUpStandAndSinkAwayThroughTheirScenes)
{
    std::unique_ptr<BuildingControl> building = ReadBuilding();
    ASSERT_NE(building, nullptr);
    auto* one = dynamic_cast<OpalAnimation::SpineMovie*>(building->GetStageObject(1));
    auto* two = dynamic_cast<OpalAnimation::SpineMovie*>(building->GetStageObject(2));
    ASSERT_TRUE(one != nullptr && two != nullptr);
    ASSERT_NE(one->GetSkeleton(), nullptr) << log.text();
    EXPECT_FALSE(log.contains("ERROR: SpineMovie")) << log.text();

    building->SetStage(1, true);
    // 0.1 seconds is still inside "appear". By 0.8 seconds the scene has ended, its end has
    // emptied the queue, and the movie goes on playing.
    Run(*building, 0.1f);
    EXPECT_TRUE(one->visible);
    EXPECT_FALSE(building->GetQueue().empty()) << "\"appear\" still plays";
    Run(*building, 0.7f);
    EXPECT_TRUE(building->GetQueue().empty()) << "its end was reported";
    EXPECT_TRUE(one->IsPlaying());
    const Opal::RectF shown = building->GetStageRect(1);
    // The tolerance of 1 allows for a rectangle measured from the drawn skeleton. The undrawn
    // second stage below answers its size attribute exactly.
    EXPECT_NEAR(shown.width, 128.0f, 1.0f) << "the picture as drawn";
    EXPECT_NEAR(shown.height, 128.0f, 1.0f);
    EXPECT_NEAR(shown.x, 0.0f, 1.0f);
    EXPECT_NEAR(shown.y, 0.0f, 1.0f);

    const Opal::RectF notDrawn = building->GetStageRect(2);
    EXPECT_FLOAT_EQ(notDrawn.width, 128.0f) << "a movie that drew nothing yet answers its box";

    building->SetStage(2, true);
    Run(*building, 0.1f);
    EXPECT_TRUE(one->visible) << "\"disappear\" plays to its end first";
    EXPECT_FALSE(two->visible);
    // One more second covers both the rest of "disappear" and the new stage's entrance, as the
    // empty queue shows.
    Run(*building, 1.0f);
    EXPECT_FALSE(one->visible);
    EXPECT_TRUE(two->visible);
    EXPECT_TRUE(building->GetQueue().empty());
}

TEST_F(TownSkeletonTest, TheAdaptorLetsGoOfTheMovieAndIgnoresOtherMovies)
{
    std::unique_ptr<BuildingControl> building = ReadBuilding();
    ASSERT_NE(building, nullptr);
    auto* one = dynamic_cast<OpalAnimation::SpineMovie*>(building->GetStageObject(1));
    ASSERT_NE(one, nullptr);
    EXPECT_NE(one->GetListener(), nullptr) << "the building's adaptor listens";
    EXPECT_EQ(MakeStageMovie(building->GetStageObject(0)), nullptr) << "no movie, no adaptor";
    // Destroys the building together with its stage movies, so the pointer named one must not be
    // used after this.
    building.reset();

    std::unique_ptr<OpalAnimation::SpineMovie> movie =
        ReadMovie("<SpineMovie atlas='screens/town/01/images/town.atlas' anim='screens/town/building'/>");
    ASSERT_NE(movie, nullptr);
    {
        // The inner scope ends the adaptor before the movie. Its constructor makes it the movie's
        // listener, and its destructor has to undo that, or the movie would keep a pointer to a
        // dead object.
        SpineStageMovie adaptor(movie.get());
        EXPECT_EQ(movie->GetListener(), &adaptor);
        // Play reports through its result whether the skeleton has the scene.
        EXPECT_FALSE(adaptor.Play("no such scene"));
        EXPECT_TRUE(adaptor.Play("idle"));
    }
    EXPECT_EQ(movie->GetListener(), nullptr);
}
