/*
 * Runs a PanelIsland beside a three-item carousel and checks the island number, the progress
 * percent, the lock and the window a click opens. The fixture puts the carousel on the screen
 * first, and the panel added later by Make finds it there without being handed it. Two positions
 * matter throughout: the town selected in ProfileManager and the item centred in the carousel.
 * They are independent unless a test links them, and several tests set them apart to show which
 * one the panel follows. The scroll tests move time by hand, updating the carousel before the
 * panel in each frame.
 */
#include "game/panels/PanelIsland.h"

#include <gtest/gtest.h>

#include <string>

#include "game/carousel/CarouselPanel.h"
#include "game/carousel/CarouselPanelListener.h"
#include "game/controls/LabelCounter.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "tests/game/panels/PanelsTestSupport.h"

using namespace panels_test;

namespace {

// Three islands in a carousel on the screen; island 2 is locked, island 1
// half built, island 3 finished.
class PanelIslandTest : public PanelsTest {
protected:
    PanelIslandTest()
    {
        ProfileManager::SetTownCount(3);
        ProfileManager::SetTownLocked(2, true);
        ProfileManager::SetTownLocked(3, false);
        ProfileManager::SetTownProgress(1, 3, 6);
        ProfileManager::SetTownProgress(3, 8, 8);
        ProfileManager::SetTownSelected(1);
        std::unique_ptr<OpalAnimation::DisplayObject> read = Read(
            "<CarouselPanel name='IslandsCarousel' size='600,200' looped='false'>"
            "<CarouselItem size='100,100'/><CarouselItem size='100,100'/><CarouselItem size='100,100'/>"
            "</CarouselPanel>");
        // The raw pointer is taken before the move, which leaves read empty; from then on the
        // screen owns the carousel.
        carousel = dynamic_cast<CarouselPanel*>(read.get());
        screen->AddChild(std::move(read));
        carousel->InitAll();
        // Items count from 0 and towns from 1, so item 0 matches the selected town 1. Without
        // animation the carousel starts at rest.
        carousel->ScrollToItem(0, false);
    }
    // Called by each test after its own profile set-up, because AddPanel initialises the panel at
    // once and the panel then shows the state it finds.
    PanelIsland* Make()
    {
        PanelIsland* panel = AddPanel<PanelIsland>(
            "<PanelIsland size='200,60'><LabelCounter name='islandProgress'/><Label name='islandCounter'/>"
            "<Sprite name='islandLock'/></PanelIsland>");
        progress = dynamic_cast<LabelCounter*>(panel->FindChild("islandProgress"));
        number = dynamic_cast<OpalAnimation::Label*>(panel->FindChild("islandCounter"));
        lock = panel->FindChild("islandLock");
        return panel;
    }

    // Borrowed pointers into the screen's objects; the three below stay null until Make has run.
    CarouselPanel* carousel = nullptr;
    LabelCounter* progress = nullptr;
    OpalAnimation::Label* number = nullptr;
    OpalAnimation::DisplayObject* lock = nullptr;
};

TEST_F(PanelIslandTest, InitShowsTheSelectedIslandsNumberPercentAndLock)
{
    PanelIsland* panel = Make();
    EXPECT_EQ(carousel, panel->GetCarousel());
    // Town 1 stands at 3 of 6, which is 50 percent.
    EXPECT_EQ(50, progress->GetCount());
    EXPECT_STREQ("1", number->GetText().c_str());
    EXPECT_FLOAT_EQ(0.0f, lock->GetAlpha());
    EXPECT_FLOAT_EQ(1.0f, progress->GetAlpha());

    ProfileManager::SetTownSelected(2);
    // The carousel still rests on item 0, so the full lock after this second initialisation comes
    // from the selected town 2, not from the centred item.
    panel->InitAll();
    EXPECT_FLOAT_EQ(1.0f, lock->GetAlpha());
    EXPECT_FLOAT_EQ(0.0f, progress->GetAlpha());
}

TEST_F(PanelIslandTest, FollowsTheCarouselAndCrossFadesTheLock)
{
    PanelIsland* panel = Make();
    carousel->ScrollToItem(1, true);
    bool sawFadedOut = false;
    bool sawLockHalf = false;
    while (carousel->GetMotion() != kMotionRest) {
        carousel->Update(0.01f);
        panel->Update(0.01f);
        const CarouselItem* leaving = carousel->GetItem(0);
        // The checks below use the fraction of item 0 while it leaves, so frames in any other
        // state are skipped.
        if (leaving->GetState() != kCarouselLeaving)
            continue;
        // The fraction runs down as the item leaves: at 0.7 the text is still 1 and the lock
        // hidden, at 0.3 the text is 2 and the lock is as visible as the number.
        const float f = leaving->GetStateFraction();
        // The number changes half way and is faded out there.
        EXPECT_STREQ(f > 0.5f ? "1" : "2", number->GetText().c_str()) << f;
        // Frames land near the middle rather than on it, so an alpha below 0.1 counts as faded
        // out. The two flags also fail the test if the loop never met a leaving frame.
        sawFadedOut = sawFadedOut || number->GetAlpha() < 0.1f;
        // Only island 2 is locked: its lock fades in once it is the nearer one.
        if (f < 0.5f) {
            EXPECT_NEAR(number->GetAlpha(), lock->GetAlpha(), 1e-5f);
            EXPECT_NEAR(1.0f - lock->GetAlpha(), progress->GetAlpha(), 1e-5f);
            sawLockHalf = sawLockHalf || (lock->GetAlpha() > 0.3f && lock->GetAlpha() < 0.7f);
        } else {
            EXPECT_FLOAT_EQ(0.0f, lock->GetAlpha());
        }
    }
    EXPECT_TRUE(sawFadedOut);
    EXPECT_TRUE(sawLockHalf);
    // The test left town 1 selected at 50 percent, so a count of 0 shows that the percent followed
    // the scroll.
    EXPECT_EQ(0, progress->GetCount()) << "island 2 has no progress";
}

TEST_F(PanelIslandTest, AtRestAfterEveryScrollShowsTheSelectedIslandsLockOrPercentAlone)
{
    // As the main menu does: the island centred is the one selected.
    struct SelectCentred : CarouselPanelListener {
        void OnItemCentered(CarouselPanel*, CarouselItem* item) override
        {
            // Item 1 is town 2, hence the added one.
            ProfileManager::SetTownSelected(item->GetIndex() + 1);
        }
    } selectCentred;
    carousel->SetListener(&selectCentred);
    PanelIsland* panel = Make();
    // Open, locked, open, locked, the open island on either side, at frame
    // times whose steps leave the cross-fade part way.
    const int islands[] = {2, 1, 2, 3, 2, 1};
    const float frame = 1.0f / 60.0f;
    for (int island : islands) {
        SCOPED_TRACE(testing::Message() << "scrolled to island " << island);
        carousel->ScrollToItem(island - 1, true);
        int steps = 0;
        // The cap, about 17 seconds of frames, turns a scroll that never ends into a failure
        // instead of a hang.
        for (; carousel->GetMotion() != kMotionRest && steps < 1000; ++steps) {
            carousel->Update(frame);
            panel->Update(frame);
        }
        ASSERT_LT(steps, 1000) << "the carousel never came to rest";
        // Another 100 frames, about 1.7 seconds, pass at rest, so a fade that was part way when
        // the scroll ended must finish by itself.
        for (int k = 0; k < 100; ++k) {
            carousel->Update(frame);
            panel->Update(frame);
        }
        ASSERT_EQ(island, ProfileManager::GetTownSelected());
        const bool locked = island == 2;
        // Compared exactly, unlike in the test above: a fade that stops just short of 0 or 1 has
        // to fail here.
        EXPECT_EQ(locked ? 1.0f : 0.0f, lock->GetAlpha());
        EXPECT_EQ(locked ? 0.0f : 1.0f, progress->GetAlpha());
        EXPECT_EQ(1.0f, number->GetAlpha());
        EXPECT_STREQ(std::to_string(island).c_str(), number->GetText().c_str());
    }
    // The listener is a local of this test and the carousel outlives it, so the carousel must let
    // go of it first.
    carousel->SetListener(nullptr);
}

TEST_F(PanelIslandTest, UpdateProgressAnimatedTakesTheLockOfTheCentredIsland)
{
    PanelIsland* panel = Make();
    carousel->ScrollToItem(1, false);  // island 2 (locked) in the middle, island 1 still selected
    ProfileManager::SetTownProgress(1, 6, 6);
    panel->UpdateProgress(true);
    // The percent is that of the selected town 1, now 6 of 6, while the lock is that of the
    // centred island 2.
    EXPECT_EQ(100, progress->GetCount());
    EXPECT_FLOAT_EQ(1.0f, lock->GetAlpha());
    // Without animation the lock follows the selected town as well, and town 1 is open.
    panel->UpdateProgress(false);
    EXPECT_FLOAT_EQ(0.0f, lock->GetAlpha());
}

TEST_F(PanelIslandTest, ClickOpensTheIslandsInfoOrTheClosedIsland)
{
    AddInfoDialog("WindowIslandsInfo",
                  "<Label name='textIslands'/><Label name='nameIslands'/><Sprite name='note_game'/>"
                  "<Sprite name='note_done'/>");
    AddInfoDialog("WindowIslandClosed", "");
    library()->SetString("island3_name", "Snow Peak");
    PanelIsland* panel = Make();
    // The labels are read from the library's own dialog object, which is where the opened window
    // writes its texts.
    OpalAnimation::DisplayObject* info = library()->GetDisplayObject("WindowIslandsInfo");
    struct Case {
        int town;
        const char* window;
        const char* text;
        bool done;
    };
    // An open island short of its total shows the fraction, a finished one 100% and the done note;
    // the locked one opens the other window.
    const Case cases[] = {{1, "WindowIslandsInfo", "3/6", false},
                          {2, "WindowIslandClosed", "", false},
                          {3, "WindowIslandsInfo", "100%", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.town);
        ProfileManager::SetTownSelected(c.town);
        panel->OnClick();
        EXPECT_EQ(c.window, OpenWindows());
        // Both sides would be plain pointers without the std::string, and the comparison would
        // test addresses instead of text.
        if (std::string(c.window) == "WindowIslandsInfo") {
            EXPECT_STREQ(c.text,
                         dynamic_cast<OpalAnimation::Label*>(info->FindChild("textIslands"))->GetText().c_str());
            EXPECT_EQ(!c.done, info->FindChild("note_game")->visible);
            EXPECT_EQ(c.done, info->FindChild("note_done")->visible);
        }
        // The next case expects exactly one window name, so this one is closed and given steps and
        // a frame to leave the screen.
        for (const OpalAnimation::ChildEntry& e : screen->GetChildren())
            if (auto* w = dynamic_cast<WindowController*>(e.child))
                (void)w->Close();
        Steps(2);
        Frame();
    }
    EXPECT_STREQ("Snow Peak", dynamic_cast<OpalAnimation::Label*>(info->FindChild("nameIslands"))->GetText().c_str());
    // A total of 0 has to read 0%, not 0/0.
    ProfileManager::SetTownProgress(1, 0, 0);
    ProfileManager::SetTownSelected(1);
    panel->OnClick();
    EXPECT_STREQ("0%", dynamic_cast<OpalAnimation::Label*>(info->FindChild("textIslands"))->GetText().c_str());
}

}  // namespace
