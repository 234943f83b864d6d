/*
 * Checks the notification window from the stored inbox to the player's counts. Messages are put in
 * through Inbox::Add or written as a profile blob, then the window is opened and builds one row
 * for each message whose type has a layout. Row parts carry the message id in their names, so a
 * test can press "button!1" to accept or "ignore!1" to dismiss, and then compare the inbox, the
 * row positions, and the coins or stars. The badge is tested without opening the window.
 */
#include "game/socialwindows/WindowNotifications.h"

#include <gtest/gtest.h>

#include <climits>

#include "game/profile/ProfileManager.h"
#include "game/socialwindows/RegisterSocialWindows.h"
#include "game/windows/WindowMakers.h"
#include "game/profile/ProfileBlobs.h"
#include "services/inbox/Inbox.h"
#include "services/social/SocialSettings.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/var/UBJSON.h"
#include "tests/support/game/MenuTestWorld.h"

namespace {

// Builds a row layout with the part names the window looks for; only the coin and star rows ask
// for the counter label, which shows the gift's size.
std::string RowXml(const char* name, bool counter)
{
    return std::string("<DisplayObject name='") + name +
           "' height='50' width='300'><Sprite name='picture'/><Label name='user_name'/>" +
           (counter ? "<Label name='counter'/>" : "") +
           "<Button name='button'/><Button name='ignore'/></DisplayObject>";
}

class WindowNotificationsTest : public testsupport::MenuTestWorld {
protected:
    WindowNotificationsTest()
    {
        RegisterSocialWindows();
        for (const auto& [name, counter] :
             {std::pair{"WindowNotificationsRow_LifeGet", false}, std::pair{"WindowNotificationsRow_LifeSend", false},
              std::pair{"WindowNotificationsRow_Sale", false}, std::pair{"WindowNotificationsRow_Coins", true},
              std::pair{"WindowNotificationsRow_Stars", true}})
            AddDialogXml(name, RowXml(name, counter));
        AddDialogXml("WindowNotifications",
                     "<DialogData size='600,500'><ScrollView name='view' size='400,300'>"
                     "<FlowPanel name='NotificationList' flow_dir='vertical' padding='10' width='300'/></ScrollView>"
                     "<Label name='no_any_news'/></DialogData>");
        AddDialogXml("WindowHeartsInfo", "<DialogData size='100,100'/>");
        // Reset here and in the destructor, because tests change the largest gift and that setting
        // outlives the fixture.
        SocialSettings::Reset();
    }
    ~WindowNotificationsTest() override { SocialSettings::Reset(); }

    // Fill the inbox before calling this: the tests expect the rows to be there once the window
    // has settled.
    WindowNotifications* Open()
    {
        window = dynamic_cast<WindowNotifications*>(MakeWindow("WindowNotifications", Screen()));
        EXPECT_NE(window, nullptr);
        EXPECT_NE(nullptr, window->Open("WindowNotifications"));
        EXPECT_TRUE(window->Show());
        Settle();
        return window;
    }
    OpalAnimation::DisplayObject* Part(const std::string& path) { return window->GetDialog()->FindChild(path); }
    OpalAnimation::DisplayObject* List() { return Part("NotificationList"); }
    int RowCount() { return static_cast<int>(List()->GetChildren().size()); }
    // Only for an id whose row is still in the list.
    float RowY(int id) { return List()->FindChild("message!" + std::to_string(id))->y; }

    WindowNotifications* window = nullptr;
};

TEST_F(WindowNotificationsTest, RowsAreNewestFirstAndNamedByTheirIds)
{
    // Ids follow the order of adding, starting at 1: the sale is 1, the coins 2 and the type
    // without a row 3. The newest message that has a row is therefore message 2, which must be the
    // first child.
    ASSERT_TRUE(Inbox::Add(kInboxSale, "", 0));
    ASSERT_TRUE(Inbox::Add(kInboxCoins, "", 7));
    ASSERT_TRUE(Inbox::Add(kInboxVideo + 10, "", 0));  // a type without a row
    Open();
    ASSERT_EQ(RowCount(), 2);
    EXPECT_EQ(List()->GetChildren()[0].child->GetName(), "message!2");
    EXPECT_NE(List()->FindChild("message!2/button!2"), nullptr);
    EXPECT_NE(List()->FindChild("message!2/ignore!2"), nullptr);
    EXPECT_EQ(dynamic_cast<OpalAnimation::Label*>(List()->FindChild("message!2/counter"))->GetText(), "7");
    EXPECT_FALSE(Part("no_any_news")->visible);
    // Opening the window marks the messages as read, including the one that got no row.
    EXPECT_FALSE(Inbox::HasUnread());
}

TEST_F(WindowNotificationsTest, DismissingTheTopRowMovesTheOthersUpAndTheBottomRowMovesNone)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Inbox::Add(kInboxSale, "", 0));
    Open();
    // The starting positions are taken before the first press. With three messages the order from
    // the top is 3, 2, 1, so dismissing 3 must lift both others by one row.
    const float y2 = RowY(2);
    const float y1 = RowY(1);
    PressButton("WindowNotifications", "ignore!3");
    // Gives the rows time to reach their final places before the positions are compared.
    Steps(40);
    EXPECT_FLOAT_EQ(RowY(2), y2 - 60.0f);  // row height 50 + padding 10
    EXPECT_FLOAT_EQ(RowY(1), y1 - 60.0f);
    EXPECT_EQ(Inbox::Count(), 2);
    // Message 1 is the bottom row, so row 2 keeps the place it reached after the first dismissal,
    // y2 - 60, and does not move by another 60.
    PressButton("WindowNotifications", "ignore!1");
    Steps(40);
    EXPECT_FLOAT_EQ(RowY(2), y2 - 60.0f);
    EXPECT_EQ(Inbox::Count(), 1);
}

TEST_F(WindowNotificationsTest, ALifeWhileHeartsAreFullStaysAndOpensTheHeartsNote)
{
    // With hearts already full an accepted life would be lost, so the press has to leave both the
    // message and its row in place.
    ProfileManager::RefillHearts();
    Inbox::SetNameLookup(nullptr);
    ASSERT_TRUE(Inbox::Add(kInboxLifeShare, "f1", 0));
    Open();
    PressButton("WindowNotifications", "button!1");
    Settle();
    EXPECT_EQ(Inbox::Count(), 1);
    EXPECT_NE(List()->FindChild("message!1"), nullptr);
    // Searched for within the string rather than compared, since the notification window stays
    // open beside the note.
    EXPECT_NE(OpenWindows().find("WindowHeartsInfo"), std::string::npos);
}

TEST_F(WindowNotificationsTest, AcceptedCoinsAreAddedWithinTheLargestGift)
{
    // The stored gift is 2000000000 coins and the limit is 100, so accepting it adds exactly 100.
    // The message is used up even though most of its count is cut off.
    SocialSettings::SetMaxGift(100);
    Opal::OpalVarArray items;
    items.push_back(Opal::OpalVar(Opal::OpalVarMap{{"id", Opal::OpalVar(int32_t{1})},
                                                   {"type", Opal::OpalVar(int32_t{kInboxCoins})},
                                                   {"count", Opal::OpalVar(int32_t{2000000000})}}));
    const Opal::Buffer blob = Opal::OpalVarToUBJBuffer(
        Opal::OpalVar(Opal::OpalVarMap{{"version", Opal::OpalVar(int32_t{1})}, {"items", Opal::OpalVar(items)}}));
    // Written straight into the profile, so the oversized count arrives as saved data and does not
    // pass through Inbox::Add.
    SetProfileBlob(Inbox::kBlobKey, &blob);
    const int before = ProfileManager::GetCoins();
    Open();
    PressButton("WindowNotifications", "button!1");
    EXPECT_EQ(ProfileManager::GetCoins(), before + 100);
    EXPECT_EQ(Inbox::Count(), 0);
    // The last message has gone, so the label for an empty list appears without the window being
    // opened again.
    EXPECT_TRUE(Part("no_any_news")->visible);
}

// A gift of coins or stars to a player near the largest count stops there.
TEST_F(WindowNotificationsTest, AcceptedCoinsAndStarsStopAtTheLargestCount)
{
    // As large as the gifts themselves, so this limit cuts nothing and only the limit on the
    // player's total is tested.
    SocialSettings::SetMaxGift(1000);
    // INT_MAX - 10 plus 1000 does not fit an int; the sum has to stop at INT_MAX, not wrap to a
    // negative count.
    ProfileManager::SetCoins(INT_MAX - 10);
    ProfileManager::SetStars(INT_MAX - 10);
    ASSERT_TRUE(Inbox::Add(kInboxCoins, "", 1000));
    ASSERT_TRUE(Inbox::Add(kInboxStars, "", 1000));
    Open();
    for (const InboxMessage& message : Inbox::GetAll()) {
        SCOPED_TRACE(message.type);
        PressButton("WindowNotifications", "button!" + std::to_string(message.id));
    }
    EXPECT_EQ(Inbox::Count(), 0);
    EXPECT_EQ(ProfileManager::GetCoins(), INT_MAX);
    EXPECT_EQ(ProfileManager::GetStars(), INT_MAX);
}

TEST_F(WindowNotificationsTest, TheBadgeShowsAtMost99AndHidesWhenEmpty)
{
    auto badge = Read(
        "<DisplayObject name='Notifications'><DisplayObject name='NotificationCounter'>"
        "<Label name='Number'/></DisplayObject></DisplayObject>");
    // Fetched before the badge is moved to the screen; the move hands over ownership but the
    // object stays where it is, so the pointer remains valid.
    OpalAnimation::DisplayObject* counter = badge->FindChild("NotificationCounter");
    Screen()->AddChild(std::move(badge));
    // The inbox is still empty here, which must hide the counter.
    WindowNotifications::UpdateCounter(Screen());
    EXPECT_FALSE(counter->visible);
    Opal::OpalVarArray items;
    for (int i = 1; i <= 150; ++i)
        items.push_back(Opal::OpalVar(
            Opal::OpalVarMap{{"id", Opal::OpalVar(int32_t{i})}, {"type", Opal::OpalVar(int32_t{kInboxSale})}}));
    const Opal::Buffer blob = Opal::OpalVarToUBJBuffer(
        Opal::OpalVar(Opal::OpalVarMap{{"version", Opal::OpalVar(int32_t{1})}, {"items", Opal::OpalVar(items)}}));
    // Now 150 messages are stored, and the label must stop at "99".
    SetProfileBlob(Inbox::kBlobKey, &blob);
    WindowNotifications::UpdateCounter(Screen());
    EXPECT_TRUE(counter->visible);
    EXPECT_EQ(dynamic_cast<OpalAnimation::Label*>(counter->FindChild("Number"))->GetText(), "99");
}

}  // namespace
