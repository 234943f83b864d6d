// Town 01 with two stages built, drawn by the running game on the OpenGL
// back end and compared with its committed golden image (solid regions
// exact, edges within 2; VELTRA_UPDATE_GOLDEN=1 writes it again).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/effects/MeshEffects.h"
#include "game/effects/MeshGrid.h"
#include "game/town/TownRecord.h"
#include "game/windows/Hints.h"
#include "sources/opal/buffer/Buffer.h"
#include "tests/game/townscreen/gl/TownAppWorld.h"
#include "tests/support/render/GoldenImage.h"

using namespace townapp_test;

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

class TownGolden : public TownAppWorld {
protected:
    // Town 01 with its first two buildings at their first stage, no stars,
    // its hints seen; entered when the game has loaded.
    bool EnterTownOne()
    {
        if (!GameLoaded())
            return false;
        ProfileManager::SetStars(0);
        ProfileManager::SetCoins(50);
        ProfileManager::SetTownCount(2);
        ProfileManager::SetTownSelected(1);
        Hints::SetShown(TownScreen::kHintBuilding, true);
        Hints::SetShown(TownScreen::kHintBuilding2, true);
        TownRecord record;
        record.stages = {{0, 1}, {1, 1}, {2, 0}};
        record.dockOrder = {2, 0, 1};
        Opal::Buffer blob;
        WriteTownRecord(record, blob);
        ProfileManager::SetTownData(1, &blob);
        ProfileManager::SetTownProgress(1, 2, 6);
        return Screens()->ReplaceScreen("Town");
    }
    // The mesh grids that move with the clock (the whirlpool, the glitter,
    // the pennants and the lantern flames) are hidden once the town shows,
    // and the sea's swell is sent away from wherever the display's pointer
    // put it: the frame is compared pixel by pixel, and the grids' clocks
    // start anywhere.
    bool HideMovingGrids()
    {
        if (!TownShown(0.0f))
            return false;
        auto* sea = dynamic_cast<MeshGrid*>(Town()->FindChild("Water"));
        if (sea == nullptr || sea->GetEffect() == nullptr)
            return false;
        sea->GetEffect()->Touch(-100000, -100000);
        for (const char* name : {"Whirlpool", "Glitter", "PennantLeft", "PennantRight", "FlameLeft", "FlameRight"}) {
            OpalAnimation::DisplayObject* grid = Town()->FindChild(name);
            if (grid == nullptr)
                return false;
            grid->SetVisible(false);
        }
        return true;
    }
};

}  // namespace

TEST_F(TownGolden, TownOneWithTwoStagesMatchesItsGoldenImage)
{
    std::vector<uint32_t> frame;
    auto& s = app->script;
    s.push_back({"the game loads", [this] { return EnterTownOne(); }});
    s.push_back({"the town shows", [this] { return HideMovingGrids(); }});
    s.push_back({"the town settles", [this, &frame] {
                     if (!TownShown(2.5f))
                         return false;
                     frame = testsupport::ReadFrame(kWidth, kHeight, kHeight);
                     return true;
                 }});
    ASSERT_TRUE(Run());
    ASSERT_EQ(app->failed, "") << "stopped at step " << app->next;
    ASSERT_EQ(frame.size(), static_cast<std::size_t>(kWidth * kHeight));
    EXPECT_TRUE(testsupport::MatchesGolden(frame, kWidth, kHeight,
                                           std::string(VELTRA_FIXTURES) + "/game/townscreen/town01_golden.png"));
}

// An offer zoomed open: the popup stands inside the window, and the price's
// star sits between "Build for" and the number at the label's font scale.
TEST_F(TownGolden, AnOpenOfferMatchesItsGoldenImage)
{
    std::vector<uint32_t> frame;
    auto& s = app->script;
    s.push_back({"the game loads", [this] { return EnterTownOne(); }});
    s.push_back({"the town shows", [this] { return HideMovingGrids(); }});
    s.push_back({"the town settles and an offer opens", [this] {
                     if (!TownShown(2.5f))
                         return false;
                     DockItem* offer = Offer(2);
                     if (offer == nullptr)
                         return false;
                     Town()->GetDock()->ZoomIn(offer);
                     return true;
                 }});
    s.push_back({"the offer is open", [this, &frame] {
                     DockItem* offer = Town()->GetDock()->GetZoomed();
                     if (offer == nullptr || offer->GetZoom() < 1.0f || !TownShown(4.0f))
                         return false;
                     frame = testsupport::ReadFrame(kWidth, kHeight, kHeight);
                     return true;
                 }});
    ASSERT_TRUE(Run());
    ASSERT_EQ(app->failed, "") << "stopped at step " << app->next;
    ASSERT_EQ(frame.size(), static_cast<std::size_t>(kWidth * kHeight));
    EXPECT_TRUE(testsupport::MatchesGolden(frame, kWidth, kHeight,
                                           std::string(VELTRA_FIXTURES) + "/game/townscreen/town01_offer_golden.png"));
}
