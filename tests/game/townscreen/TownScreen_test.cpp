/*
 * Plays whole visits to the town screen and checks what the player sees against what the profile
 * and its file hold. A test sets the stars, coins or switches first, enters the town, buys through
 * the dock with Buy and lets time pass with Run or Step, because stages, windows and the reward
 * arrive only after delays. Log lines, analytics events and flights are caught by recorders local
 * to the test. Price libraries and flight factories are registered by address, so a test that
 * swaps one in takes it out again before the local object ends.
 */
#include "game/townscreen/TownScreen.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <string>

#include "engine/analytics/KAnalytics.h"
#include "game/effects/MeshEffects.h"
#include "game/effects/MeshGrid.h"
#include "game/storewindows/WindowBonusOffers.h"
#include "game/storewindows/WindowIslands.h"
#include "game/storewindows/WindowNotEnough.h"
#include "game/town/TownPrice.h"
#include "game/townscreen/TownProfile.h"
#include "game/windows/Hints.h"
#include "game/windows/WindowController.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/image/ImageBase.h"
#include "tests/support/analytics/RecordingAnalytics.h"
#include "tests/game/townscreen/TownScreenTestSupport.h"
#include "tests/support/game/FlightDoubles.h"
#include "tests/support/log/LogCapture.h"

using namespace townscreen_test;
namespace K = ProfileKeys;

namespace {

// The open window of that dialog on the screen, or none.
WindowController* OpenWindow(TownScreen* screen, const char* dialog)
{
    for (const OpalAnimation::ChildEntry& entry : screen->GetChildren()) {
        auto* window = dynamic_cast<WindowController*>(entry.child);
        // A window that is closing may still be a child of the screen, so it has to be passed over
        // here. CloseWindows would otherwise find the same window again and again.
        if (window != nullptr && window->GetDialog() != nullptr && window->GetName() == KString(dialog) &&
            !window->IsClosing())
            return window;
    }
    return nullptr;
}

// Closes every open window of that dialog; answers how many there were.
int CloseWindows(TownScreen* screen, const char* dialog)
{
    int closed = 0;
    // Each round looks from the start again, since closing a window may change the list of
    // children. The loop ends only because a closed window no longer counts as open.
    while (WindowController* window = OpenWindow(screen, dialog)) {
        EXPECT_TRUE(window->Close());
        ++closed;
    }
    return closed;
}

KString LabelText(WindowController* window, const char* path)
{
    auto* label = dynamic_cast<OpalAnimation::Label*>(window->GetDialog()->FindChild(path));
    // A missing label gives a text no test expects, so the comparison fails with a readable value
    // in place of a null pointer being followed.
    return label != nullptr ? label->GetText() : KString("<none>");
}

// The names of the recorded events with their "data", "island" or
// "island_element" values, in order.
std::vector<std::string> TownEvents(const testsupport::RecordingAnalytics& analytics)
{
    std::vector<std::string> events;
    for (const auto& event : analytics.events) {
        std::string text = event.name;
        // The keys form the outer loop, so the values come in this fixed order whatever order the
        // event recorded its parameters in. The expected strings of the tests rely on it.
        for (const char* key : {"data", "island", "island_element", "stars"})
            for (const auto& [name, value] : event.params)
                if (name == KString(key))
                    text += std::string(" ") + key + "=" + value.c_str();
        events.push_back(text);
    }
    return events;
}

// The offer of a stage without a price: the default price (one star, ten
// coins), naming the building and stage it sells.
TownPriceEntry DefaultOffer(int building, int stage)
{
    TownPriceEntry offer;
    offer.building = building;
    offer.stage = stage;
    return offer;
}

}  // namespace

TEST_F(TownScreenTest, AFreshProfileShowsEveryLotAndOffersEachBuildingsFirstStage)
{
    // One star is the price of each first stage in town 1, so all three offers count as affordable
    // and the first of them, item 0, is the one reported.
    ProfileManager::SetStars(1);
    EnterTown();
    EXPECT_EQ(screen->GetTownNumber(), 1);
    ASSERT_EQ(screen->GetBuildings().size(), 3u);
    ASSERT_EQ(screen->GetPreviews().size(), 3u);
    ASSERT_NE(screen->GetDock(), nullptr);
    EXPECT_EQ(screen->GetDock()->GetListener(), screen);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(Building(i), nullptr);
        // Stage 0 is the empty lot. The stage count of 2 leaves it out, which is why the town's
        // total is 6 for three buildings.
        EXPECT_EQ(Building(i)->GetStage(), 0);
        EXPECT_EQ(Building(i)->GetStageCount(), 2);
        DockItem* item = Item(i);
        EXPECT_EQ(item->GetIndex(), i);
        EXPECT_EQ(item->GetPrice().building, i);
        EXPECT_EQ(item->GetPrice().stage, 1);
        EXPECT_EQ(item->GetPrice().stars, 1);
        EXPECT_TRUE(item->visible);
        // The screen lists the previews by building, but each one hangs inside the dock item that
        // offers that building.
        EXPECT_EQ(screen->GetPreviews()[i]->GetParent(), item->FindChild("PreviewLayer"));
        EXPECT_TRUE(item->FindChild("SignNote")->visible) << "one star pays any first stage";
    }
    EXPECT_EQ(screen->FindAffordableItem(), 0);
    EXPECT_EQ(Building(0)->GetParent()->GetParent(), screen->FindChild("TownContent"));
    EXPECT_NE(screen->FindChildOfType("PanelStars"), nullptr);
}

TEST_F(TownScreenTest, BuyingTakesThePriceShowsTheStageAndSavesTheRecord)
{
    ProfileManager::SetStars(5);
    ProfileManager::SetCoins(100);
    EnterTown();
    Buy(0);
    EXPECT_EQ(ProfileManager::GetStars(), 4);
    // The first stage costs one star and gives 20 coins, so 100 becomes 120.
    EXPECT_EQ(ProfileManager::GetCoins(), 120);
    EXPECT_EQ(Building(0)->GetStage(), 1);
    EXPECT_TRUE(Building(0)->GetStageObject(1)->visible);
    EXPECT_FALSE(Building(0)->GetStageObject(0)->visible);
    // OnDisk loads the slot's file into a new Profile, so these checks fail if the purchase
    // changed only the profile in memory.
    EXPECT_EQ(OnDisk(K::kStars, 0), 4) << "saved at once";
    EXPECT_EQ(OnDisk(K::TownCurrent(1), 0), 1);
    EXPECT_EQ(OnDisk(K::TownTotal(1), 0), 6);
    TownRecord saved;
    ASSERT_TRUE(ReadTownRecord(ProfileManager::GetTownData(1), saved));
    // The record names every building, also the two still at stage 0, not just the one that was
    // bought.
    EXPECT_EQ(saved.stages, (std::map<int, int>{{0, 1}, {1, 0}, {2, 0}}));
    EXPECT_EQ(saved.dockOrder, (std::vector<int>{1, 2, 0})) << "the bought offer went to the end";
    DockItem* returned = Item(2);
    EXPECT_EQ(returned->GetIndex(), 0);
    // The same item comes back with the building's next stage, which has its own price of two
    // stars.
    EXPECT_EQ(returned->GetPrice().stage, 2);
    EXPECT_EQ(returned->GetPrice().stars, 2);
    EXPECT_EQ(screen->GetPreviews()[0]->GetStage(), 1);
}

TEST_F(TownScreenTest, TooFewStarsChangeNothingAndOpenTheNoStarsWindow)
{
    ProfileManager::SetStars(0);
    EnterTown();
    // Buy only presses the buttons and waits; it does not check that anything was bought, so it
    // serves for the refused purchase too.
    Buy(1);
    EXPECT_EQ(ProfileManager::GetStars(), 0);
    EXPECT_EQ(Building(1)->GetStage(), 0);
    EXPECT_EQ(screen->GetDock()->GetZoomed(), nullptr) << "the offer zoomed back out";
    // A refused purchase writes no record, so a profile that had none still has none.
    EXPECT_EQ(ProfileManager::GetTownData(1), nullptr);
    WindowController* window = OpenWindow(screen, "WindowNoStars");
    ASSERT_NE(dynamic_cast<WindowNoStars*>(window), nullptr);
    EXPECT_EQ(LabelText(window, "textStars"), KString(NeededOfOwnedText(1, 0))) << "needed in red, then owned";
}

TEST_F(TownScreenTest, ReEnteringRestoresEveryStageAndTheDockOrder)
{
    ProfileManager::SetStars(10);
    EnterTown();
    // The dock starts as 0, 1, 2. Buying 1 gives 0, 2, 1 and buying 2 gives 0, 1, 2; the second
    // purchase of 2 finishes it at the end. The returning offer of 0 then goes in before the
    // finished one, which gives 1, 0, 2.
    for (int building : {1, 2, 2, 0})
        Buy(building);
    std::vector<int> before;
    for (DockItem* item : screen->GetDock()->GetItems())
        before.push_back(item->GetIndex());
    EXPECT_EQ(before, (std::vector<int>{1, 0, 2})) << "the finished building stays last";
    LeaveTown();
    EnterTown();
    EXPECT_EQ(Building(0)->GetStage(), 1);
    EXPECT_EQ(Building(1)->GetStage(), 1);
    EXPECT_EQ(Building(2)->GetStage(), 2);
    std::vector<int> after;
    for (DockItem* item : screen->GetDock()->GetItems())
        after.push_back(item->GetIndex());
    EXPECT_EQ(after, before);
    // A finished building keeps its item and its place in the dock but is hidden, so the saved
    // order still covers every building.
    EXPECT_FALSE(ItemFor(2)->visible) << "building 3 is finished";
    EXPECT_TRUE(ItemFor(0)->visible);
    EXPECT_EQ(ItemFor(1)->GetPrice().stage, 2);
    EXPECT_EQ(screen->GetPreviews()[1]->GetStage(), 1);
}

TEST_F(TownScreenTest, TheLastStagePaysTheRewardOnceAndOpensTheNextIsland)
{
    testsupport::RecordingAnalytics analytics;
    KAnalytics::init("veltra", 0, nullptr);
    // The six stages cost 1, 2, 1, 2, 1 and 1 stars, which is exactly 8, so the last purchase
    // empties the purse.
    ProfileManager::SetStars(8);
    ProfileManager::SetCoins(0);
    EnterTown();
    for (int building : {0, 0, 1, 1, 2})
        Buy(building);
    EXPECT_FALSE(ProfileManager::GetTownBonus(1));
    // Taken before the last purchase, so the later sums contain both that stage's 40 coins and the
    // 400 of the reward.
    const int coins = ProfileManager::GetCoins();
    Buy(2);
    EXPECT_EQ(ProfileManager::GetStars(), 0);
    // The last stage unlocks the magnet: its window comes first.
    Run(1.6f);
    // While the windows of the new tools are open, the reward's delay has not begun. It starts
    // only after all of them are closed.
    EXPECT_FALSE(screen->IsRewardPending());
    // The first of them came with building 1's second stage: the hammer.
    auto* hammer = dynamic_cast<WindowStoreBonus*>(OpenWindow(screen, "WindowNewBonus"));
    ASSERT_NE(hammer, nullptr);
    OpalAnimation::DisplayObject* picture = hammer->GetDialog()->FindChild("BonusHammer");
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->visible);
    EXPECT_FALSE(hammer->GetDialog()->FindChild("BonusMagnet")->visible) << "only the new tool shows";
    // The windows of earlier purchases were left open, so all three are closed here in one go.
    EXPECT_EQ(CloseWindows(screen, "WindowNewBonus"), 3) << "hammer, bomb and magnet were new";
    Run(0.5f);
    // Half a second after the last window closes the reward is waiting but not yet paid, which
    // shows that a delay lies between the two.
    EXPECT_TRUE(screen->IsRewardPending());
    EXPECT_FALSE(ProfileManager::GetTownBonus(1));
    Run(1.6f);
    EXPECT_TRUE(ProfileManager::GetTownBonus(1));
    EXPECT_EQ(ProfileManager::GetCoins(), coins + 40 + 400);
    EXPECT_FALSE(ProfileManager::IsTownLocked(2));
    EXPECT_EQ(OnDisk(K::TownBonus(1), 0), 1);
    EXPECT_EQ(OnDisk(K::kCoins, 0), coins + 40 + 400) << "the coins reached the file with the flag";
    WindowController* window = OpenWindow(screen, "WindowTownCompleted");
    ASSERT_NE(window, nullptr);
    Run(0.5f);
    // Paying has already unlocked island 2, but the selection moves only when the player closes
    // the window.
    EXPECT_EQ(ProfileManager::GetTownSelected(), 1) << "the island is selected when the window closes";
    ASSERT_TRUE(window->Close());
    EXPECT_EQ(ProfileManager::GetTownSelected(), 2);
    // The window of the new island also follows after a delay, so the test has to run on before it
    // looks for it.
    Run(1.2f);
    WindowController* opened = OpenWindow(screen, "WindowIslandOpened");
    ASSERT_NE(dynamic_cast<WindowNewIsland*>(opened), nullptr);
    EXPECT_EQ(LabelText(opened, "nameIslands"), KString("Sand Bay"));
    const std::vector<std::string> events = TownEvents(analytics);
    const std::vector<std::string> bought = {
        "IslandUnlockElement island=i:1 island_element=i:1 stars=i:1",
        "IslandUnlockElement island=i:1 island_element=i:1 stars=i:2",
        "IslandUnlockElement island=i:1 island_element=i:2 stars=i:1",
        "IslandUnlockElement island=i:1 island_element=i:2 stars=i:2",
        "IslandUnlockElement island=i:1 island_element=i:3 stars=i:1",
        "IslandUnlockElement island=i:1 island_element=i:3 stars=i:1",
    };
    std::vector<std::string> town;
    for (const std::string& event : events)
        if (event.rfind("Island", 0) == 0)
            town.push_back(event);
    std::vector<std::string> expected = bought;
    expected.push_back("IslandUnlocked data=s:2");
    EXPECT_EQ(town, expected);

    LeaveTown();
    // The selection has moved on to island 2, so town 1 has to be chosen again to show that a
    // finished town does not pay a second time.
    ProfileManager::SetTownSelected(1);
    EnterTown();
    Run(1.0f);
    EXPECT_EQ(ProfileManager::GetCoins(), coins + 40 + 400) << "paid once";
    EXPECT_TRUE(screen->FindChild("IslandCompleted")->visible);
}

TEST_F(TownScreenTest, LeavingDuringTheRewardsDelayPaysItOnceAtTheNextEntry)
{
    ProfileManager::SetStars(8);
    ProfileManager::SetCoins(0);
    EnterTown();
    for (int building : {0, 0, 1, 1, 2, 2})
        Buy(building);
    Run(1.6f);
    EXPECT_EQ(CloseWindows(screen, "WindowNewBonus"), 3);
    Run(0.5f);
    EXPECT_TRUE(screen->IsRewardPending());
    // Read after the last purchase, so from here only the 400 coins of the reward may be added.
    const int coins = ProfileManager::GetCoins();
    // Leaving while the reward waits must neither pay it nor lose it. The bonus flag stays unset,
    // and that lets the next entry see a finished town that is still owed its reward.
    LeaveTown();
    EXPECT_FALSE(ProfileManager::GetTownBonus(1));
    EnterTown();
    EXPECT_TRUE(screen->IsRewardPending());
    // The delay starts afresh at the entry: nothing is paid after 0.3 seconds, and the reward is
    // there after 0.7.
    Run(0.3f);
    EXPECT_FALSE(ProfileManager::GetTownBonus(1));
    Run(0.4f);
    EXPECT_TRUE(ProfileManager::GetTownBonus(1));
    EXPECT_EQ(ProfileManager::GetCoins(), coins + 400);
    LeaveTown();
    EnterTown();
    EXPECT_FALSE(screen->IsRewardPending());
    Run(1.0f);
    EXPECT_EQ(ProfileManager::GetCoins(), coins + 400);
}

TEST_F(TownScreenTest, ACompletedTownWhoseRewardWasPaidPaysNothing)
{
    // Starts at -1, which neither call answers with, so both the 2 of the first call and the 0 of
    // the second are seen to be written.
    int island = -1;
    ProfileManager::SetCoins(10);
    ASSERT_TRUE(TownProfile::PayCompletion(1, 400, island));
    EXPECT_EQ(island, 2);
    testsupport::LogCapture log;
    // The bonus flag set by the first call makes the second one refuse, so the coins stay at 10 +
    // 400 = 410.
    EXPECT_FALSE(TownProfile::PayCompletion(1, 400, island));
    EXPECT_EQ(island, 0);
    EXPECT_EQ(ProfileManager::GetCoins(), 410);
    EXPECT_TRUE(log.contains("was paid before"));
}

TEST_F(TownScreenTest, ANewBonusToolUnlocksWithOneAndAnOwnedOneGainsTheCount)
{
    TownPriceEntry price;
    price.stars = 2;
    price.bonusCoins = 30;
    price.bonusTool = "BonusMagnet";
    price.bonusCount = 3;
    ProfileManager::SetStars(5);
    // -1 stands for a tool that is not unlocked yet, which differs from a count of 0.
    EXPECT_EQ(ProfileManager::GetBonusCount("BonusMagnet"), -1);
    // Pay answers whether a tool was newly unlocked, not whether the price was paid. A first
    // unlock gives one piece whatever bonusCount says; the next purchase adds the full 3 and makes
    // 4.
    EXPECT_TRUE(TownProfile::Pay(1, price, TownRecord(), 1, 6));
    EXPECT_EQ(ProfileManager::GetBonusCount("BonusMagnet"), 1);
    EXPECT_FALSE(TownProfile::Pay(1, price, TownRecord(), 2, 6));
    EXPECT_EQ(ProfileManager::GetBonusCount("BonusMagnet"), 4);
    price.bonusTool = "NoSuchTool";
    // An unknown tool unlocks nothing, yet the stars are still taken: 5 - 2 - 2 leaves 1, and the
    // third charge of 2 stops at 0.
    EXPECT_FALSE(TownProfile::Pay(1, price, TownRecord(), 3, 6));
    EXPECT_EQ(ProfileManager::GetStars(), 0) << "charged, never below 0";
}

TEST_F(TownScreenTest, ATownWithoutContentFallsBackToTownOne)
{
    // Damaged data: every island of the carousel has its town, so only a
    // profile that names an island the game lacks meets the fallback.
    ProfileManager::SetTownSelected(7);
    EnterTown();
    EXPECT_EQ(screen->GetTownNumber(), 1);
    // The fallback is also written to the profile, so the selection and the town on the screen
    // agree again.
    EXPECT_EQ(ProfileManager::GetTownSelected(), 1);
    EXPECT_EQ(screen->GetBuildings().size(), 3u);
}

TEST_F(TownScreenTest, TheSecondTownHasItsOwnBuildingsAndPrices)
{
    ProfileManager::SetTownSelected(2);
    EnterTown();
    EXPECT_EQ(screen->GetTownNumber(), 2);
    // The first town's first stages each cost one star.
    EXPECT_EQ(Item(0)->GetPrice().stars, 2);
    EXPECT_EQ(Item(1)->GetPrice().stars, 1);
}

TEST_F(TownScreenTest, EveryIslandOfTheCarouselShowsItsOwnTownWhoseOffersSellForStars)
{
    // The main menu's carousel shows six islands (the content test checks
    // that each has its town and its price table).
    constexpr int kIslands = 6;
    // The fixture sets a count of two towns, so the count is raised before the higher islands are
    // selected.
    ProfileManager::SetTownCount(kIslands);
    for (int town = 1; town <= kIslands; ++town) {
        SCOPED_TRACE(town);
        const TownPrice* prices = TownPrice::Find(&appLibrary, TownPriceName(town));
        ASSERT_NE(prices, nullptr);
        // Lookup counts buildings from 0 and stages from 1, so this is the first offer a fresh
        // town shows.
        const TownPriceEntry first = prices->Lookup(0, 1);
        ASSERT_EQ(first.building, 0) << "the table sells the first building's first stage";
        ProfileManager::SetTownSelected(town);
        // Refilled for every town, so the check after the purchase can subtract that one price
        // from 100.
        ProfileManager::SetStars(100);
        testsupport::LogCapture log;
        EnterTown();
        EXPECT_FALSE(log.contains("has no content"));
        EXPECT_EQ(screen->GetTownNumber(), town);
        EXPECT_EQ(ProfileManager::GetTownSelected(), town) << "the island stays selected";
        ASSERT_EQ(screen->GetBuildings().size(), 3u);
        ASSERT_NE(ItemFor(0), nullptr);
        EXPECT_EQ(ItemFor(0)->GetPrice(), first);
        Buy(0);
        EXPECT_EQ(ProfileManager::GetStars(), 100 - first.stars);
        EXPECT_EQ(Building(0)->GetStage(), 1);
        EXPECT_EQ(OnDisk(K::TownCurrent(town), 0), 1) << "the purchase is saved under the island's own number";
        LeaveTown();
    }
}

TEST_F(TownScreenTest, PlayAndExitLieApartFromEveryOfferOfTheDock)
{
    // At the narrowest game width the layouts see: wider windows only move
    // the offers further from the corners.
    EnterTown();
    ASSERT_FLOAT_EQ(screen->GetWidth(), 1024.0f);
    ASSERT_NE(screen->GetDock(), nullptr);
    ASSERT_FALSE(screen->GetDock()->GetItems().empty());
    // A button grows by 6% under the pointer; it must stay clear then too.
    constexpr float kGap = 16.0f;
    // The buttons and the pictures they draw (a scaled picture shrinks about
    // its middle).
    for (const char* name : {"Play", "Play/Face", "Play/label", "Exit", "Exit/Face"}) {
        SCOPED_TRACE(name);
        OpalAnimation::DisplayObject* button = screen->FindChild(name);
        ASSERT_NE(button, nullptr);
        // Two opposite corners are taken to global coordinates, so the scale and position of every
        // parent are included before the rectangles are compared.
        const Opal::PointF b0 = button->LocalToGlobal(Opal::PointF(0.0f, 0.0f));
        const Opal::PointF b1 = button->LocalToGlobal(Opal::PointF(button->GetWidth(), button->GetHeight()));
        for (DockItem* item : screen->GetDock()->GetItems()) {
            SCOPED_TRACE(item->GetName().c_str());
            OpalAnimation::DisplayObject* dock = item->GetParent();
            // The resting rectangle is used, not the present one, so a zoomed or moving offer does
            // not change the result. It is measured in the item's parent, hence the parent's
            // conversion.
            const Opal::PointF i0 = dock->LocalToGlobal(Opal::PointF(item->restX, item->restY));
            const Opal::PointF i1 =
                dock->LocalToGlobal(Opal::PointF(item->restX + item->restWidth, item->restY + item->restHeight));
            // Being apart on one side is enough. A button that ends at x 100 clears an offer that
            // starts at 116, but not one at 115 unless they are apart vertically.
            const bool apart = b1.x + kGap <= i0.x || i1.x + kGap <= b0.x || b1.y + kGap <= i0.y || i1.y + kGap <= b0.y;
            EXPECT_TRUE(apart) << "button " << b0.x << "," << b0.y << " to " << b1.x << "," << b1.y << "; offer "
                               << i0.x << "," << i0.y << " to " << i1.x << "," << i1.y;
        }
    }
}

TEST_F(TownScreenTest, AMissingPriceTableDefaultsWithOneLogLine)
{
    Opal::Library noPrices;
    Opal::SetAppObjectLibrary(&noPrices);
    testsupport::LogCapture log;
    EnterTown();
    // Put back as soon as the offers have their prices, because noPrices ends with this test and
    // the application must not keep its address.
    Opal::SetAppObjectLibrary(&appLibrary);
    EXPECT_EQ(log.count("TownPrice01"), 1) << "one line says it";
    EXPECT_EQ(log.count("every stage sells for 1 star"), 1);
    // The whole entry is compared, so the default also has to name the building and stage it
    // sells, not just its price.
    EXPECT_EQ(Item(0)->GetPrice(), DefaultOffer(0, 1));
    EXPECT_TRUE(Item(0)->visible);
}

// A price below 0 in the pack would pay the player for a purchase: it is
// left out with its line and the stage sells as a missing one does (one
// star, ten coins); the coins a purchase gives stop at the largest count.
TEST_F(TownScreenTest, ADamagedPriceIsLeftOutAndNeverPaysThePlayer)
{
    // In the user-data folder, where a library may read.
    const std::string path = profiles / "prices.xml";
    // The ids in the table count from 1 and the code's buildings from 0, so id 1 is building 0
    // below. The stream is a temporary and closes at the end of this statement, so the file is
    // complete before the library opens it.
    std::ofstream(path) << R"(<Library><TownPrice export="TownPrice01">
        <building id="1" stage="1" stars="-3"/>
        <building id="2" stage="1" stars="-2147483648" bonusCoins="5"/>
        <building id="3" stage="1" stars="1" bonusCoins="30"/>
    </TownPrice></Library>)";
    testsupport::LogCapture log;
    Opal::Library damaged;
    ASSERT_TRUE(damaged.OpenRepository(path.c_str()));
    Opal::SetAppObjectLibrary(&damaged);
    ProfileManager::SetStars(5);
    // The two default purchases give 10 coins each and reach INT_MAX - 5. The third gives 30,
    // which would overflow an int and has to stop at INT_MAX instead.
    ProfileManager::SetCoins(INT_MAX - 25);
    EnterTown();
    for (int building : {0, 1}) {
        SCOPED_TRACE(building);
        EXPECT_EQ(ItemFor(building)->GetPrice(), DefaultOffer(building, 1));
    }
    Buy(0);
    Buy(1);
    EXPECT_EQ(ProfileManager::GetStars(), 3) << "each bought at the missing entry's one star";
    EXPECT_EQ(ProfileManager::GetCoins(), INT_MAX - 5);
    Buy(2);
    Opal::SetAppObjectLibrary(&appLibrary);
    EXPECT_EQ(ProfileManager::GetStars(), 2);
    EXPECT_EQ(ProfileManager::GetCoins(), INT_MAX) << "the coins stop at the largest count";
    EXPECT_EQ(OnDisk(K::kCoins, 0), INT_MAX);
    // The line shows the entry as it was read, so the coins and tool count missing from the table
    // appear as their defaults, 10 and 1.
    EXPECT_EQ(log.count("prices.xml, TownPrice01, building 1 stage 1 (stars -3, coins 10, tool count 1): stars below "
                        "0; the entry is left out"),
              1)
        << log.text();
    EXPECT_EQ(log.count("prices.xml, TownPrice01, building 2 stage 1 (stars -2147483648, coins 5, tool count 1): "
                        "stars below 0; the entry is left out"),
              1)
        << log.text();
}

TEST_F(TownScreenTest, ADamagedRecordIsSkippedWithLogLines)
{
    TownRecord damaged;
    damaged.stages = {{0, 2}, {7, 1}};
    // Slot 0 keeps building 2. Slot 1 names a building that does not exist and slot 2 repeats
    // building 2, so both are refused and take the free buildings in order: 0, then 1.
    damaged.dockOrder = {2, 9, 2};
    Opal::Buffer blob;
    WriteTownRecord(damaged, blob);
    ProfileManager::SetTownData(1, &blob);
    testsupport::LogCapture log;
    EnterTown();
    // The valid part of a damaged record is still used: building 0 stands at its saved stage
    // although the entry for building 7 is dropped.
    EXPECT_EQ(Building(0)->GetStage(), 2);
    EXPECT_TRUE(log.contains("building 7 is for no building"));
    EXPECT_TRUE(log.contains("saved dock slot 1 names building 9"));
    EXPECT_TRUE(log.contains("saved dock slot 2 names building 2"));
    EXPECT_EQ(Item(0)->GetIndex(), 2);
    EXPECT_EQ(Item(1)->GetIndex(), 0);
    EXPECT_EQ(Item(2)->GetIndex(), 1);
    LeaveTown();
    TownRecord rewritten;
    ASSERT_TRUE(ReadTownRecord(ProfileManager::GetTownData(1), rewritten));
    EXPECT_EQ(rewritten.stages, (std::map<int, int>{{0, 2}, {1, 0}, {2, 0}})) << "only buildings that exist";
}

TEST_F(TownScreenTest, LeavingMidFlightClearsTheEffectsBeforeTheObjectsTheyReach)
{
    testsupport::RecordingFlightFactory factory;
    // The flight time applies to the coins as well as to the wave. Buy runs 1.2 seconds after the
    // click and the next Run 4 more, so at 5.2 seconds the wave has landed and the coins are still
    // on their way.
    factory.flightTime = 5.0f;
    RegisterGfxFactory(&factory);
    ProfileManager::SetStars(5);
    EnterTown();
    Buy(0);
    // The wave lands 5 s after the purchase, then the coins take off.
    Run(4.0f);
    auto* layer = dynamic_cast<GfxLayer*>(screen->FindChild("GfxLayer"));
    ASSERT_NE(layer, nullptr);
    EXPECT_GE(layer->GetEffectCount(), 5) << "the coins fly";
    // The coins still have targets in the town when it is left, so the effects have to go before
    // the objects they fly to.
    LeaveTown();
    EXPECT_EQ(screen->GetChildCount(), 0u);
    // The factory is a local object, so it is unregistered after the last flight is gone and
    // before the test returns.
    RegisterGfxFactory(nullptr);
}

TEST_F(TownScreenTest, APurchasesWaveFliesFromTheMiddleOntoTheNewStageWhichAppearsWhenItArrives)
{
    testsupport::RecordingFlightFactory factory;
    factory.flightTime = 0.5f;
    RegisterGfxFactory(&factory);
    ProfileManager::SetStars(5);
    EnterTown();
    DockItem* item = ItemFor(0);
    ASSERT_NE(item, nullptr);
    // The steps of Buy are written out here, because Buy would run on for 1.2 seconds and miss the
    // half second in which the wave flies.
    screen->GetDock()->OnButtonPressed(item);
    Run(0.6f);
    screen->GetDock()->OnButtonClicked(dynamic_cast<Opal::ButtonWidget*>(item->FindChild("Buy")));
    ASSERT_EQ(factory.Count("FlyWave"), 1) << "the wave effect, not a plain flight";
    ASSERT_FALSE(factory.flights.empty());
    const GfxFlight& wave = factory.flights.front();
    const Opal::RectF stage = Building(0)->GetStageRect(1);
    EXPECT_FLOAT_EQ(wave.from.x, screen->GetWidth() / 2.0f);
    EXPECT_FLOAT_EQ(wave.from.y, screen->GetHeight() / 2.0f);
    EXPECT_FLOAT_EQ(wave.to.x, stage.x + stage.width / 2.0f);
    EXPECT_FLOAT_EQ(wave.to.y, stage.y + stage.height / 2.0f);
    Run(0.3f);
    // The stage changes when the wave arrives, not when the offer is paid: it is still 0 at 0.3
    // seconds and 1 at 0.6.
    EXPECT_EQ(Building(0)->GetStage(), 0) << "still flying";
    Run(0.3f);
    EXPECT_EQ(Building(0)->GetStage(), 1);
    LeaveTown();
    RegisterGfxFactory(nullptr);
}

TEST_F(TownScreenTest, TheSeaFollowsThePointerAndTheShallowsWobbleFromPressesAndEachLandingStage)
{
    ProfileManager::SetStars(5);
    EnterTown();
    auto* water = dynamic_cast<MeshGrid*>(screen->FindChild("Water"));
    auto* shallows = dynamic_cast<MeshGrid*>(screen->FindChild("Shallows"));
    ASSERT_NE(water, nullptr);
    ASSERT_NE(shallows, nullptr);
    auto* lens = dynamic_cast<MeshEffectLens*>(water->GetEffect());
    auto* jello = dynamic_cast<MeshEffectJello*>(shallows->GetEffect());
    ASSERT_NE(lens, nullptr) << "the layout's sea";
    ASSERT_NE(jello, nullptr) << "the layout's shallows";
    EXPECT_LT(lens->centre.x, -1000.0f) << "the sea lies flat until the pointer moves";
    // The shallows take a touch only on their picture (none loads without a window).
    Opal::ImageBase picture(nullptr);
    Opal::CountedRef<uint32_t[]> bits;
    bits.Allocate(360u * 180u);
    // Every pixel is set to full opacity, so no press inside the picture can fall on a transparent
    // spot.
    std::fill_n(bits.Get(), 360u * 180u, 0xFFFFFFFFu);
    picture.SetBits(bits, 360, 180);
    shallows->SetImage(Opal::SharedItem<Opal::Image>(&picture, false));
    // Where a grid's effect is touched: the screen's point on the grid's own picture.
    const auto on = [this](MeshGrid* grid, float x, float y) {
        const Opal::PointF local = grid->GlobalToLocal(screen->LocalToGlobal(Opal::PointF(x, y)));
        // Rounded to whole pixels, so that the centres set by the pointer can be compared exactly.
        return Opal::Vector2(std::round(local.x), std::round(local.y));
    };

    screen->MouseMove(500, 700);
    EXPECT_EQ(lens->centre, on(water, 500.0f, 700.0f));
    EXPECT_FLOAT_EQ(jello->energy, 0.0f) << "a move leaves the shallows alone";

    // A press reaches both grids: the sea's lens moves as it does for a plain move, and the
    // shallows also receive energy.
    screen->MouseDown(200, 290, 1, 1);
    EXPECT_EQ(lens->centre, on(water, 200.0f, 290.0f));
    EXPECT_EQ(jello->centre, on(shallows, 200.0f, 290.0f));
    EXPECT_FLOAT_EQ(jello->energy, 1.0f);

    // The first stage lands: the shallows wobble from it.
    Buy(0);
    ASSERT_EQ(Building(0)->GetStage(), 1);
    const Opal::RectF stage = Building(0)->GetStageRect(1);
    // This point is not rounded like those above, so the centre is compared with a tolerance of
    // one pixel.
    const Opal::PointF landed =
        shallows->GlobalToLocal(Opal::PointF(stage.x + stage.width / 2.0f, stage.y + stage.height / 2.0f));
    EXPECT_NEAR(jello->centre.x, landed.x, 1.0f);
    EXPECT_NEAR(jello->centre.y, landed.y, 1.0f);
    // Buy runs on after the stage has landed, so only some remaining energy is asked for, not the
    // full 1.
    EXPECT_GT(jello->energy, 0.0f);
    // The shallows still refer to the picture on this function's stack, so the town has to be left
    // before that picture ends.
    LeaveTown();
}

TEST_F(TownScreenTest, PlayLeadsToTheLevelAndExitToTheMenu)
{
    ProfileManager::SetGameLevel(3);
    EnterTown();
    screen->OnButtonClickedByName("Play");
    EXPECT_EQ(screens->GetCurrentScreenName(), KString("Gameplay"));
    EXPECT_EQ(levelScreen->handed, 3) << "the gameplay screen is handed the profile's next level";
    // Play has replaced the town with the gameplay screen, so the town is entered again before
    // Exit can be tried.
    EnterTown();
    screen->OnButtonClickedByName("exit");
    EXPECT_EQ(screens->GetCurrentScreenName(), KString("MainMenu"));
}

TEST_F(TownScreenTest, ThePlayArrowShowsWhenNothingIsAffordableAndAPurchaseBringsItCloser)
{
    ProfileManager::SetStars(1);
    EnterTown();
    OpalAnimation::DisplayObject* arrow = screen->FindChild("ArrowPlay");
    ASSERT_NE(arrow, nullptr);
    Buy(1);
    EXPECT_EQ(ProfileManager::GetStars(), 0);
    // The arrow is due at tick 1000, so a jump to 700 leaves 300 ticks. The upper bound shows that
    // the arrow's tick has not passed during the rest of Buy.
    EXPECT_GE(screen->tick_count, 700) << "nothing left to buy: the arrow comes 300 ticks later";
    EXPECT_LT(screen->tick_count, 1000);
    // Set straight to the arrow's tick to save the wait; the short run after it gives the arrow
    // time to fade in.
    screen->tick_count = 1000;
    Run(0.3f);
    EXPECT_GT(arrow->GetAlpha(), 0.0f);
    EXPECT_FALSE(Item(0)->FindChild("SignNote")->IsVisibleInTree());
}

TEST_F(TownScreenTest, CheatButtonsRaiseBuildingsAndGiveStars)
{
    app->properties().SetBoolean("cheat_keys", true);
    // The switches are read once and then remembered, so a changed property has no effect until
    // they are forgotten. This has to come before the town is entered.
    ForgetOnceReadSwitches();
    ProfileManager::SetStars(0);
    EnterTown();
    ASSERT_NE(screen->FindChild("DebugButtons"), nullptr) << "kept with cheat keys";
    // The button names count from 1, so B2 raises building 1. It does so with no stars in the
    // profile, so nothing is paid.
    screen->OnButtonClickedByName("B2");
    Run(0.1f);
    EXPECT_EQ(Building(1)->GetStage(), 1);
    EXPECT_EQ(screen->GetPreviews()[1]->GetStage(), 1);
    screen->OnButtonClickedByName("Stars");
    EXPECT_EQ(ProfileManager::GetStars(), 10);
    // The key works as a toggle: the first press hides the dock and the second shows it again.
    screen->KeyDown(TownScreen::kKeyV);
    EXPECT_FALSE(screen->FindChild("DockPanel")->visible);
    screen->KeyDown(TownScreen::kKeyV);
    EXPECT_TRUE(screen->FindChild("DockPanel")->visible);
}

// The cheat's ten stars stop at the largest count.
TEST_F(TownScreenTest, TheCheatStarsStopAtTheLargestCount)
{
    app->properties().SetBoolean("cheat_keys", true);
    ForgetOnceReadSwitches();
    // Ten more would pass the largest int by 5, so the sum has to be limited before it overflows.
    ProfileManager::SetStars(INT_MAX - 5);
    EnterTown();
    screen->OnButtonClickedByName("Stars");
    EXPECT_EQ(ProfileManager::GetStars(), INT_MAX);
    // The remembered switches outlive this test's application, so the cheat is turned off and
    // forgotten for the tests that follow.
    app->properties().SetBoolean("cheat_keys", false);
    ForgetOnceReadSwitches();
}

// "town_buy" (with cheat keys) presses the first offer's "Buy" at its tick,
// having given the star the offer costs; without the switch nothing is
// bought.
TEST_F(TownScreenTest, TheScriptedPurchaseBuysTheFirstOfferAtItsTick)
{
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "town_buy" : "without town_buy");
        app->properties().SetBoolean("cheat_keys", true);
        app->properties().SetBoolean("town_buy", on);
        ForgetOnceReadSwitches();
        ProfileManager::SetStars(0);
        EnterTown();
        // Read anew in each round: the first purchase is saved and sends its offer to the end of
        // the dock, so the second round starts with a different building, still at stage 0.
        const int building = Item(0)->GetIndex();
        // A step acts on the count it finds, so the first Step handles the tick before the
        // purchase and the second one the purchase itself.
        screen->tick_count = TownScreen::kScriptedBuyTick - 1;
        Step();
        EXPECT_LT(Building(building)->GetTargetStage(), 1) << "nothing bought before the tick";
        Step();
        Run(1.2f);
        EXPECT_EQ(Building(building)->GetStage(), on ? 1 : 0);
        EXPECT_EQ(ProfileManager::GetStars(), 0) << "the star it cost given and paid";
        EXPECT_EQ(OpenWindow(screen, "WindowNoStars"), nullptr);
        LeaveTown();
    }
}

// "town_buy_shot_ms" asks for one screenshot that long after the scripted
// purchase starts, while its wave still flies (the stage appears when it
// lands); without it, or without "town_buy", none is asked for.
TEST_F(TownScreenTest, TheScriptedPurchaseAsksForItsScreenshotWhileTheWaveFlies)
{
    testsupport::RecordingFlightFactory factory;
    factory.flightTime = 0.25f;  // the wave's quarter second
    RegisterGfxFactory(&factory);
    struct Case {
        bool buy;
        const char* shotMs;
        bool shot;
    };
    // Each purchase sends its offer to the end of the dock, so the three rounds meet buildings 0,
    // 1 and 2, each still at stage 0.
    for (const Case& c : {Case{true, "120", true}, Case{true, nullptr, false}, Case{false, "120", false}}) {
        SCOPED_TRACE(testing::Message() << "town_buy " << c.buy << ", town_buy_shot_ms "
                                        << (c.shotMs ? c.shotMs : "-"));
        testsupport::LogCapture log;
        app->properties().SetBoolean("cheat_keys", true);
        app->properties().SetBoolean("town_buy", c.buy);
        app->properties().SetString("town_buy_shot_ms", c.shotMs != nullptr ? c.shotMs : "");
        ForgetOnceReadSwitches();
        ProfileManager::SetStars(0);
        EnterTown();
        const int building = Item(0)->GetIndex();
        screen->tick_count = TownScreen::kScriptedBuyTick - 1;
        Step();
        Step();
        const char* asked = "the purchase's screenshot, 120 ms after it started";
        // The checks fall at about 80 and 160 milliseconds. The first lies before the 120 asked
        // for, the second after it but before the wave lands at 250.
        Run(0.08f);
        EXPECT_EQ(log.count(asked), 0) << "not before its time";
        Run(0.08f);
        EXPECT_EQ(log.count(asked), c.shot ? 1 : 0);
        EXPECT_LT(Building(building)->GetStage(), 1) << "the wave has not landed yet";
        // Long enough for the wave to land and for a repeated request to show up, so the count
        // after it proves there was only one.
        Run(1.0f);
        EXPECT_EQ(log.count(asked), c.shot ? 1 : 0) << "once";
        EXPECT_EQ(Building(building)->GetStage(), c.buy ? 1 : 0);
        LeaveTown();
    }
    RegisterGfxFactory(nullptr);
}

TEST_F(TownScreenTest, TheBuildingHintShowsAtTickHundredWhenTheFirstOfferIsAffordable)
{
    // Hints remember which of them were shown, so an earlier test could otherwise keep this one
    // from appearing.
    Hints::Reset();
    ProfileManager::SetStars(1);
    EnterTown();
    screen->tick_count = 100;
    Step();
    EXPECT_TRUE(Hints::IsShowing());
    // Showing a hint does not yet mark it as shown; that happens at its close, and the hint is
    // still open here.
    EXPECT_FALSE(Hints::WasShown(TownScreen::kHintBuilding)) << "recorded when it closes";
}

// "autoplay_town" (with autoplay): the computer player spends every star on
// the cheapest offers, shows none of the town's windows or hints, waits for
// the reward that opens the next island and presses "Play" (the hints and
// windows are WindowControllers on the screen); with autoplay alone the town
// waits for its player.
TEST_F(TownScreenTest, TheComputerPlayersVisitFinishesTheTownAndPlaysTheNextLevel)
{
    for (const bool town : {true, false}) {
        SCOPED_TRACE(town ? "autoplay_town" : "autoplay alone");
        testsupport::LogCapture log;
        app->properties().SetBoolean("cheat_keys", true);
        app->properties().SetBoolean("autoplay", true);
        app->properties().SetBoolean("autoplay_town", town);
        ForgetOnceReadSwitches();
        // Eight stars pay for exactly the six stages of town 1. The second round has town 2
        // selected, whose cheapest first offer costs one star, so two stars could buy something if
        // the computer player were at work.
        ProfileManager::SetStars(town ? 8 : 2);
        ProfileManager::SetGameLevel(4);
        EnterTown();
        bool windowShown = false;
        // The limit is 40 seconds of town time. The visit with autoplay_town ends earlier, when
        // Play changes the screen; the other round has to use it all to show that nothing happens.
        for (int k = 0; k < 400 && screens->GetCurrentScreenName() == KString("Town"); ++k) {
            Run(0.1f);
            for (const OpalAnimation::ChildEntry& entry : screen->GetChildren())
                windowShown = windowShown || dynamic_cast<WindowController*>(entry.child) != nullptr;
        }
        if (town) {
            EXPECT_EQ(screens->GetCurrentScreenName(), KString("Gameplay"));
            EXPECT_EQ(levelScreen->handed, 4);
            EXPECT_EQ(ProfileManager::GetStars(), 0);
            EXPECT_TRUE(ProfileManager::GetTownBonus(1)) << "the reward was paid before Play";
            EXPECT_FALSE(ProfileManager::IsTownLocked(2));
            EXPECT_EQ(ProfileManager::GetTownSelected(), 2) << "the win leads to the new island";
            EXPECT_FALSE(windowShown);
            EXPECT_EQ(log.count("the computer player buys stage"), 6);
            // The completed window is replaced by a log line, but what normally follows its close
            // still happens: the new island is selected.
            EXPECT_EQ(log.count("shows no \"WindowTownCompleted\""), 1);
        } else {
            EXPECT_EQ(screens->GetCurrentScreenName(), KString("Town"));
            EXPECT_EQ(ProfileManager::GetStars(), 2) << "nothing bought";
        }
        LeaveTown();
    }
}

// A stage whose price was left out sells at the default price, to a player
// and to the computer player alike: the visit buys it and finishes the town.
TEST_F(TownScreenTest, TheComputerPlayersVisitBuysAStageWithoutAPriceAndFinishesTheTown)
{
    // In the user-data folder, where a library may read: the first town's
    // table with the second stage of building 2 damaged (left out).
    const std::string path = profiles / "prices.xml";
    // With its price of -2 left out, the second stage of building 2 falls back to one star and ten
    // coins, and its bomb is lost with the entry.
    std::ofstream(path) << R"(<Library><TownPrice export="TownPrice01">
        <building id="1" stage="1" stars="1" bonusCoins="20"/>
        <building id="1" stage="2" stars="2" bonusCoins="30" bonusTool="BonusHammer;2"/>
        <building id="2" stage="1" stars="1" bonusCoins="20"/>
        <building id="2" stage="2" stars="-2" bonusCoins="30" bonusTool="BonusBomb1"/>
        <building id="3" stage="1" stars="1" bonusCoins="20"/>
        <building id="3" stage="2" stars="1" bonusCoins="40" bonusTool="BonusMagnet;2"/>
    </TownPrice></Library>)";
    Opal::Library damaged;
    ASSERT_TRUE(damaged.OpenRepository(path.c_str()));
    Opal::Library noPrices;
    struct Case {
        const char* name;
        Opal::Library* prices;
        int stars;  // what the town's six stages cost
        int coins;  // what they give, with the reward
    };
    const Case cases[] = {
        {"a stage left out", &damaged, 7, 20 + 30 + 20 + 10 + 20 + 40 + 400},
        {"no price table", &noPrices, 6, 6 * 10 + 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case finishes the town and takes its reward, so the progress is cleared for
        // the second one to start from empty lots.
        ASSERT_TRUE(ProfileManager::ResetProgress());
        app->properties().SetBoolean("cheat_keys", true);
        app->properties().SetBoolean("autoplay", true);
        app->properties().SetBoolean("autoplay_town", true);
        ForgetOnceReadSwitches();
        // Set before the town is entered, because the offers take their prices from the
        // application library at the entry.
        Opal::SetAppObjectLibrary(c.prices);
        ProfileManager::SetStars(c.stars);
        ProfileManager::SetCoins(0);
        ProfileManager::SetGameLevel(4);
        testsupport::LogCapture log;
        EnterTown();
        for (int k = 0; k < 400 && screens->GetCurrentScreenName() == KString("Town"); ++k)
            Run(0.1f);
        EXPECT_EQ(screens->GetCurrentScreenName(), KString("Gameplay"));
        EXPECT_EQ(log.count("the computer player buys stage"), 6) << log.text();
        TownRecord saved;
        ASSERT_TRUE(ReadTownRecord(ProfileManager::GetTownData(1), saved));
        EXPECT_EQ(saved.stages, (std::map<int, int>{{0, 2}, {1, 2}, {2, 2}})) << "every building is finished";
        // The stars given match the full cost exactly, so 0 left shows that each stage was sold at
        // the expected price.
        EXPECT_EQ(ProfileManager::GetStars(), 0);
        EXPECT_TRUE(ProfileManager::GetTownBonus(1)) << "the town is finished and its reward paid";
        EXPECT_EQ(ProfileManager::GetCoins(), c.coins);
        EXPECT_FALSE(ProfileManager::IsTownLocked(2));
        LeaveTown();
        // Both libraries are local to this test, so the fixture's own one is put back at the end
        // of each round.
        Opal::SetAppObjectLibrary(&appLibrary);
    }
}
