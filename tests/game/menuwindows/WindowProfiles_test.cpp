/*
 * Drives the profile window inside a menu test world and checks what its rows show and what a
 * press on a row does to the active slot, the saved values and the menu behind the window. The
 * fixture registers a dialog with three rows, so a test prepares slot files or profile values
 * first and then calls Open. Open keeps the window in a member that the row helpers read, so they
 * work only after it. Rows and their button names count from 1 while slots count from 0, so row 3
 * stands for slot 2.
 */
#include "game/menuwindows/WindowProfiles.h"

#include <gtest/gtest.h>

#include "game/carousel/CarouselPanel.h"
#include "game/profile/Profile.h"
#include "game/profile/ProfileManager.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "tests/support/game/MenuTestWorld.h"

namespace {

// A row with its level, three difficulty marks and a check.
std::string Row(const char* name)
{
    return std::string("<Button name='") + name +
           "' tags='profile'><Label name='level'/><DisplayObject name='difficulty'>"
           "<DisplayObject name='0'/><DisplayObject name='1'/><DisplayObject name='2'/></DisplayObject>"
           "<DisplayObject name='check'/></Button>";
}

class WindowProfilesTest : public testsupport::MenuTestWorld {
protected:
    WindowProfilesTest()
    {
        // These row names do not last: once the window is open the rows are called 1, 2 and 3, and
        // the tests press them by those names.
        AddDialogXml("WindowProfiles", "<DialogData size='600,400'><DisplayObject name='rows'>" + Row("first") +
                                           Row("b") + Row("c") + "</DisplayObject></DialogData>");
    }
    WindowProfiles* Open()
    {
        window = new WindowProfiles(Screen(), nullptr);
        EXPECT_NE(nullptr, window->Open("WindowProfiles"));
        EXPECT_TRUE(window->Show());
        Settle();
        return window;
    }
    // Rows count from 1, as their names do.
    OpalAnimation::DisplayObject* RowPart(int row, const std::string& path)
    {
        // Row 0 would wrap round to the largest size_t, so at() throws for it just as for a row
        // past the end.
        return window->GetRows().at(static_cast<std::size_t>(row - 1))->FindChild(path);
    }
    std::string Level(int row) { return dynamic_cast<OpalAnimation::Label*>(RowPart(row, "level"))->GetText().c_str(); }
    // Packs the row into one string, a digit per difficulty mark and then the check. "010" means
    // only the middle mark is visible and the row is not checked.
    std::string Marks(int row)
    {
        std::string out;
        for (int m = 0; m < 3; ++m)
            out += RowPart(row, "difficulty/" + std::to_string(m))->visible ? '1' : '0';
        return out + (RowPart(row, "check")->visible ? " checked" : "");
    }

    WindowProfiles* window = nullptr;
};

TEST_F(WindowProfilesTest, RowsAreNamedOneToNAndShowTheirSlots)
{
    // Slot 1 played to level 2 in relaxed mode 1; slot 2 has no file.
    Profile played;
    ASSERT_TRUE(played.SetInt("gameLevel", 2));
    ASSERT_TRUE(played.SetInt("relaxed_mode", 1));
    // The slot must be on disk before Open, as the window is expected to show what was saved. Slot
    // 1 appears in row 2.
    ASSERT_TRUE(played.Save(ProfileManager::GetSlotPath(1).c_str()));
    // The result is ignored because either outcome leaves slot 2 without a file.
    std::remove(ProfileManager::GetSlotPath(2).c_str());

    Open();
    ASSERT_EQ(3u, window->GetRows().size());
    for (int i = 0; i < 3; ++i)
        EXPECT_STREQ(std::to_string(i + 1).c_str(), window->GetRows()[i]->GetName().c_str());
    EXPECT_EQ("1", Level(1));
    EXPECT_EQ("000 checked", Marks(1)) << "an unplayed slot shows no mark";
    EXPECT_EQ("2", Level(2));
    // The stored relaxed_mode of 1 lights the mark named 1, and level 2 is enough for the slot to
    // count as played.
    EXPECT_EQ("010", Marks(2));
    EXPECT_EQ("1", Level(3)) << "a missing slot reads as a new game";
    EXPECT_EQ("000", Marks(3));
}

TEST_F(WindowProfilesTest, PressingAnotherSlotSwitchesAndRefreshesTheMenu)
{
    // Both values go to slot 0, which is active at the start. After the switch the town count must
    // still be 4, while level 9 must stay behind with slot 0.
    ProfileManager::SetTownCount(4);
    ProfileManager::SetGameLevel(9);
    // A menu with its profile button marks and a carousel of four islands.
    Screen()->AddChild(
        Read("<Button name='Profiles'><DisplayObject tags='profile'/><DisplayObject tags='profile'/>"
             "<DisplayObject tags='profile'/></Button>"));
    auto carousel = Read(
        "<CarouselPanel name='IslandsCarousel' size='600,200'><CarouselItem size='100,100'/>"
        "<CarouselItem size='100,100'/><CarouselItem size='100,100'/><CarouselItem size='100,100'/>"
        "</CarouselPanel>");
    // Taken before the move below, after which the panel can no longer be reached through
    // carousel.
    auto* islands = dynamic_cast<CarouselPanel*>(carousel.get());
    Screen()->AddChild(std::move(carousel));
    islands->InitAll();

    Open();
    PressButton("WindowProfiles", "1");  // the active slot: nothing happens
    EXPECT_EQ(0, profiles.Manager().GetActiveSlot());
    PressButton("WindowProfiles", "3");
    EXPECT_EQ(2, profiles.Manager().GetActiveSlot());
    EXPECT_EQ(1, ProfileManager::GetGameLevel());
    EXPECT_EQ(4, ProfileManager::GetTownCount()) << "the island count goes with the game, not the player";
    // The fallback passed here is 0, so reading 1 shows that the new profile really holds a value
    // for "video".
    EXPECT_EQ(1, ProfileManager::GetInt("video", 0));
    EXPECT_EQ("000 checked", Marks(3));
    EXPECT_EQ("100", Marks(1)) << "only the check moves; slot 0 is at level 9";
    EXPECT_EQ("WindowProfiles", OpenWindows()) << "the window stays open";
    // The children of the menu button follow the slots by index: the mark of slot 0 goes out and
    // that of slot 2 comes on.
    OpalAnimation::DisplayObject* button = Screen()->FindChild("Profiles");
    EXPECT_FALSE(button->GetChildAt(0)->visible);
    EXPECT_TRUE(button->GetChildAt(2)->visible);
    EXPECT_EQ(kMotionSeek, islands->GetMotion()) << "the carousel seeks the new profile's island";

    PressButton("WindowProfiles", "1");
    EXPECT_EQ(0, profiles.Manager().GetActiveSlot());
    // Level 9 comes back, so switching away did not lose the values of slot 0.
    EXPECT_EQ(9, ProfileManager::GetGameLevel());
    // None of these names a row: two are below 1, one is no number and 6 is past the third row.
    // The active slot must stay as it is.
    for (const char* other : {"0", "-1", "x", "6"}) {
        PressButton("WindowProfiles", other);
        EXPECT_EQ(0, profiles.Manager().GetActiveSlot()) << other;
    }
    PressButton("WindowProfiles", "close");
    Settle();
    EXPECT_EQ("", OpenWindows());
}

}  // namespace
