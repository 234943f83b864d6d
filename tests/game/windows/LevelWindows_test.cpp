/*
 * Checks the windows shown before, after a lost and after a won level against small dialogs
 * written as XML. The fixture puts those dialogs into the screen's library; each test then opens a
 * window on one of them, hands it level data or coins, and reads the result back from the dialog's
 * labels, counters and visibility. Coins, stars, used continues and continue prices are shared
 * state outside the window, so they are set before the window that shows them is opened. Time
 * moves only through the step helpers, so a click is followed by enough steps for the close to end
 * before the result is read.
 */
#include "game/windows/LevelWindows.h"

#include <gtest/gtest.h>

#include <climits>

#include "engine/files/KPathRules.h"
#include "game/controls/LabelBuy.h"
#include "game/controls/LabelCounter.h"
#include "game/effects/GfxLayer.h"
#include "game/level/BoardStats.h"
#include "game/level/LevelInfo.h"
#include "game/match/LevelTargets.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/image/ImageBase.h"
#include "tests/game/windows/WindowsTestSupport.h"

using namespace windows_test;

namespace {

// Two alternative boxes: target1 has room for one target, target2 for two. A target is a picture,
// a count and a check mark, numbered within its box. The start and the failed dialog share this
// text, so a change here reaches both.
const char* const kTargets =
    "<DisplayObject name='target1'><Sprite name='image1'/><Label name='text1'/><DisplayObject "
    "name='check1'/></DisplayObject>"
    "<DisplayObject name='target2'><Sprite name='image1'/><Label name='text1'/><DisplayObject name='check1'/>"
    "<Sprite name='image2'/><Label name='text2'/><DisplayObject name='check2'/></DisplayObject>";

// A level built from its parameters, with its targets over its own counters.
struct FakeLevel {
    // The parameters go into info before the targets are built over it. The counters may still
    // change afterwards: the failed window's test adds to stats once the level exists and sees the
    // new count.
    explicit FakeLevel(std::initializer_list<std::pair<int, int>> params)
    {
        for (const auto& [index, value] : params)
            info.SetParam(index, value);
        targets = std::make_unique<LevelTargets>(info, std::vector<int32_t>{3, 5}, stats);
    }
    // Hands out plain pointers into this object, so the level has to outlive the window's use of
    // them.
    LevelWindowData Data() const { return {&info, targets.get()}; }

    // Declared before targets, as stats is, so that both are still alive when targets, which was
    // built over them, is destroyed.
    LevelInfo info;
    BoardStats stats;
    std::unique_ptr<LevelTargets> targets;
};

class LevelWindowsTest : public WindowsTest {
protected:
    // Fills the library and the app's properties before the test body runs, so a test only has to
    // open a dialog by its name.
    LevelWindowsTest()
    {
        AddDialogXml("WindowStart",
                     std::string("<DialogData><Label name='Caption'/><DisplayObject name='WindowBackground'/>"
                                 "<DisplayObject name='WindowPanel'/>") +
                         kTargets + "</DialogData>");
        AddDialogXml("WindowFailed",
                     std::string("<DialogData><DisplayObject name='CaptionMove'/><DisplayObject name='CaptionTime'/>") +
                         kTargets +
                         "<DisplayObject name='bonus1'><Label name='bonusPlusText'/><DisplayObject name='iconMoves'/>"
                         "<DisplayObject name='iconSeconds'/></DisplayObject>"
                         "<DisplayObject name='bonus2'><Label name='bonusPlusText'/><DisplayObject name='iconMoves'/>"
                         "<DisplayObject name='iconSeconds'/></DisplayObject>"
                         "<DisplayObject name='bonus3'><Label name='bonusPlusText'/><DisplayObject name='iconMoves'/>"
                         "<DisplayObject name='iconSeconds'/></DisplayObject>"
                         "<LabelBuy name='price'/><DisplayObject name='Heart'/><DisplayObject "
                         "name='StatPanels_Failed'/></DialogData>");
        AddDialogXml("WindowCompleted",
                     "<DialogData><Label name='coinsNumber'/><LabelCounter name='coinsCounter'/>"
                     "<LabelCounter name='starsCounter'/></DialogData>");
        // The rows count from 1 and all their values differ, so a wrong row or unit shows in the
        // text: row 2 costs 200 and gives 7 moves or 20 seconds.
        for (int i = 1; i <= 4; ++i) {
            app->GetProperties()->SetInteger(("Continue_Price" + std::to_string(i)).c_str(), 100 * i);
            app->GetProperties()->SetInteger(("Continue_Moves" + std::to_string(i)).c_str(), 5 + i);
            app->GetProperties()->SetInteger(("Continue_Seconds" + std::to_string(i)).c_str(), 10 * i);
        }
    }
    // Answers "(none)" both for a missing child and for one that is not a label, so that neither
    // can pass for a label with empty text. The root itself must not be null.
    std::string Text(OpalAnimation::DisplayObject* root, const char* path)
    {
        auto* label = dynamic_cast<OpalAnimation::Label*>(root->FindChild(path));
        return label != nullptr ? label->GetText().c_str() : "(none)";
    }
    // Reads the object's own flag and not its parents', so a child of a hidden box can still count
    // as shown. A missing object counts as hidden, so a false answer alone does not prove that the
    // object exists.
    static bool Shown(OpalAnimation::DisplayObject* root, const char* path)
    {
        OpalAnimation::DisplayObject* o = root->FindChild(path);
        return o != nullptr && o->visible;
    }
};

}  // namespace

TEST_F(LevelWindowsTest, TheStartWindowShowsTheCaptionAndOneOrTwoTargets)
{
    // The window puts the level number after this text, which gives "Hard level 9" for the second
    // case.
    library()->SetString("start_label_hardlevel", "Hard level");
    // The flag one picks the box that must be visible, and text2 is compared only when it is
    // false. The last field is the green shade expected on the panel.
    struct Case {
        const char* name;
        FakeLevel level;
        const char* caption;
        bool one;
        std::string text1;
        std::string text2;
        float green;
    };
    // The levels are built in place in the array. That matters because targets refers to the
    // counters inside the same FakeLevel, and a moved one would go on referring to the old
    // object's counters.
    const Case cases[] = {
        {"one target", FakeLevel({{LevelParam::Number, 7}, {LevelParam::Solidity, 12}}), "Level 7", true, "12", "",
         1.0f},
        {"two targets, hard",
         FakeLevel({{LevelParam::Number, 9},
                    {LevelParam::Collect1, 20},
                    {LevelParam::Collect2, 30},
                    {LevelParam::Hardness, 5}}),
         "Hard level 9", false, "20", "30", 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nobody deletes the window here: it removes itself once it has closed.
        auto* w = new WindowLevelStart(screen, nullptr);
        Opal::Dialog* d = w->Open("WindowStart");
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(w->Show());
        w->Setup(c.level.Data());
        EXPECT_EQ(Text(d, "Caption"), c.caption);
        EXPECT_EQ(Shown(d, "target1"), c.one);
        EXPECT_EQ(Shown(d, "target2"), !c.one);
        const char* box = c.one ? "target1" : "target2";
        EXPECT_EQ(Text(d->FindChild(box), "text1"), c.text1);
        if (!c.one) {
            EXPECT_EQ(Text(d->FindChild(box), "text2"), c.text2);
        }
        EXPECT_FLOAT_EQ(d->FindChild("WindowPanel")->GetGShade(), c.green);
        // Lets the show end first, because a window that is still busy ignores clicks.
        Steps(10);
        d->OnButtonClickedByName("Play");
        Steps(10);
        // Read before the Frame below, at which a closed window is deleted; w must not be used
        // after that.
        EXPECT_EQ(w->GetResult(), KString("Play"));
        Frame();
    }
}

TEST_F(LevelWindowsTest, TheFailedWindowOffersTheContinueForTheContinuesAlreadyUsed)
{
    // With PlayType 0 the offer is in moves, so the seconds icon and the time caption must stay
    // hidden. The first target stands at 3 of 10, the second at 4 of 4, which makes one open and
    // one reached target in the same box.
    FakeLevel level({{LevelParam::PlayType, 0}, {LevelParam::Collect1, 10}, {LevelParam::Collect2, 4}});
    level.stats.Add(BoardStat::Target1, 3);
    level.stats.Add(BoardStat::Target2, 4);
    struct Case {
        int used;
        const char* offer;
        int price;
        const char* plus;
    };
    // The box and the price follow the used count differently. After three continues the box is
    // back at bonus1, while price and moves go on to the fourth row, 400 and 5 + 4 = 9.
    const Case cases[] = {
        {0, "bonus1", 100, "+6"}, {1, "bonus2", 200, "+7"}, {2, "bonus3", 300, "+8"}, {3, "bonus1", 400, "+9"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.used);
        // Set before the window is made, since the offer depends on it.
        ProfileManager::SetGameLevelContinues(c.used);
        auto* w = new WindowLevelFailed(screen, nullptr);
        Opal::Dialog* d = w->Open("WindowFailed");
        ASSERT_NE(d, nullptr);
        w->Setup(level.Data());
        // Goes through all three boxes, so an offer left visible beside the right one fails as
        // well.
        for (const char* box : {"bonus1", "bonus2", "bonus3"})
            EXPECT_EQ(Shown(d, box), std::string(box) == c.offer) << box;
        EXPECT_EQ(dynamic_cast<LabelBuy*>(d->FindChild("price"))->GetNumber(), c.price);
        EXPECT_EQ(Text(d->FindChild(c.offer), "bonusPlusText"), c.plus);
        EXPECT_TRUE(Shown(d->FindChild(c.offer), "iconMoves"));
        EXPECT_FALSE(Shown(d->FindChild(c.offer), "iconSeconds"));
        EXPECT_TRUE(Shown(d, "CaptionMove"));
        EXPECT_FALSE(Shown(d, "CaptionTime"));
        // The 3 collected so far stand between colour marks, and the 10 needed follow plainly
        // after the slash.
        EXPECT_EQ(Text(d->FindChild("target2"), "text1"), "^FF3030^3^FFFFFF^/10");
        EXPECT_TRUE(Shown(d->FindChild("target2"), "text1"));
        EXPECT_FALSE(Shown(d->FindChild("target2"), "check1"));
        EXPECT_FALSE(Shown(d->FindChild("target2"), "text2")) << "a reached target hides its count";
        EXPECT_TRUE(Shown(d->FindChild("target2"), "check2"));
        EXPECT_FALSE(Shown(d, "Heart")) << "no store in this build";
        EXPECT_TRUE(Shown(d, "StatPanels_Failed"));
        // The window was never shown, yet it can be closed. The few steps and the Frame clear it
        // away before the next round opens the same dialog.
        EXPECT_TRUE(w->Close());
        Steps(3);
        Frame();
    }
}

TEST_F(LevelWindowsTest, TheCompletedWindowCountsFromThePreRewardValuesAndSwitchesTheBlurOffWithoutALayer)
{
    ProfileManager::SetCoins(250);
    ProfileManager::SetStars(4);
    // A plain object is enough here: the test only asks whether mutators were put on it, and it is
    // found by its name.
    auto* blur = new OpalAnimation::DisplayObject();
    blur->SetName("BlurShader");
    screen->AddChild(blur, true);
    AddWaitList("DisableBlurVFX", 5.0f);
    AddWaitList("EnableBlurVFX", 5.0f);
    auto* w = new WindowLevelCompleted(screen, nullptr);
    Opal::Dialog* d = w->Open("WindowCompleted");
    ASSERT_NE(d, nullptr);
    // The coins have to be known before the show, where the counters get their starting values:
    // 250 - 50 = 200 coins and 4 - 1 = 3 stars.
    w->SetCoins(50);
    EXPECT_EQ(Text(d, "coinsNumber"), "50");
    EXPECT_TRUE(w->Show());
    auto* coins = dynamic_cast<LabelCounter*>(d->FindChild("coinsCounter"));
    auto* stars = dynamic_cast<LabelCounter*>(d->FindChild("starsCounter"));
    EXPECT_EQ(coins->GetCount(), 200);
    EXPECT_EQ(stars->GetCount(), 3);
    Step();
    // Removes what the show may have put on the blur, so that mutators found after the click can
    // come only from the hide.
    blur->ClearMutators(false);
    d->OnButtonClickedByName("Next");
    EXPECT_TRUE(blur->HasMutators()) << "the blur is switched off at hide";
    Steps(20);
    EXPECT_EQ(w->GetResult(), KString("Next"));
}

// The counts the completed window starts from never wrap around: a win
// that took a count to the largest int, or a level's coins from a damaged
// stored game.
TEST_F(LevelWindowsTest, TheCompletedWindowsStartingCountsNeverWrap)
{
    // The second row takes 1000 from the largest int without trouble. In the third, 0 - INT_MIN
    // would be one more than an int can hold, so INT_MAX is shown, and no stars stay 0 instead of
    // becoming -1. In the last, both counts are already at the bottom and stay there.
    const struct {
        int coins;
        int won;
        int stars;
        int coinsShown;
        int starsShown;
    } cases[] = {
        {250, 50, 4, 200, 3},
        {INT_MAX, 1000, INT_MAX, INT_MAX - 1000, INT_MAX - 1},
        {0, INT_MIN, 0, INT_MAX, 0},
        {INT_MIN, 50, INT_MIN, INT_MIN, INT_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.coins << " coins, " << c.won << " won, " << c.stars << " stars");
        ProfileManager::SetCoins(c.coins);
        ProfileManager::SetStars(c.stars);
        auto* w = new WindowLevelCompleted(screen, nullptr);
        Opal::Dialog* d = w->Open("WindowCompleted");
        ASSERT_NE(d, nullptr);
        w->SetCoins(c.won);
        EXPECT_TRUE(w->Show());
        EXPECT_EQ(dynamic_cast<LabelCounter*>(d->FindChild("coinsCounter"))->GetCount(), c.coinsShown);
        EXPECT_EQ(dynamic_cast<LabelCounter*>(d->FindChild("starsCounter"))->GetCount(), c.starsShown);
        d->OnButtonClickedByName("Next");
        Steps(20);
    }
}

// The completed window with an effect layer, the parts its rewards fly
// between and the game's effects, hidden with 50 of the player's 250 coins
// and 1 of 4 stars won; the dialog as it closes.
class CompletedFlightsTest : public LevelWindowsTest {
protected:
    CompletedFlightsTest() { RegisterGameEffects(); }
    // The effect factory is registered globally, so it is taken back here and does not carry over
    // into later tests.
    ~CompletedFlightsTest() override { RegisterGfxFactory(nullptr); }

    // Returns right after the click, with the close begun and the rewards possibly still in
    // flight, so the caller decides how far to step. Answers null when the dialog did not open,
    // which callers must check first.
    Opal::Dialog* Close()
    {
        ProfileManager::SetCoins(250);
        ProfileManager::SetStars(4);
        AddDialogXml(
            "WindowCompletedFlights",
            "<DialogData><LabelCounter name='coinsCounter'/><LabelCounter name='starsCounter'/><GfxLayer/>"
            "<DisplayObject name='OneStar'/><DisplayObject name='PanelStarsImage'/><DisplayObject name='coinsImage'/>"
            "<DisplayObject name='PanelCoinsImage'/></DialogData>");
        window = new WindowLevelCompleted(screen, nullptr);
        Opal::Dialog* d = window->Open("WindowCompletedFlights");
        if (d == nullptr)
            return nullptr;
        window->SetCoins(50);
        EXPECT_TRUE(window->Show());
        // One step ends the show, as this dialog names no show list; without it the click would
        // meet a busy window.
        Step();
        d->OnButtonClickedByName("Next");
        return d;
    }
    static LabelCounter* Counter(Opal::Dialog* d, const char* name)
    {
        return dynamic_cast<LabelCounter*>(d->FindChild(name));
    }

    // Not owned. It stays usable while the tests only step, since a closed window goes at a Frame
    // and these tests call none.
    WindowLevelCompleted* window = nullptr;
};

TEST_F(CompletedFlightsTest, TheCountersEndAtTheProfileValuesWhenTheRewardsLand)
{
    // The star's and the coin's pictures.
    for (const char* name : {"UI_LABEL_LARGE_STAR", "UI_LABEL_COIN"})
        library()->SetImage(name, Opal::SharedItem<Opal::Image>(new Opal::ImageBase(nullptr), true));
    Opal::Dialog* d = Close();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->FindChild("OneStar")->visible) << "the star left its place";
    auto* layer = dynamic_cast<GfxLayer*>(d->FindChildOfType("GfxLayer"));
    ASSERT_NE(layer, nullptr);
    // One flight for the star, then a coin and a sound for each of the kCoinFlights coins.
    EXPECT_EQ(layer->GetEffectCount(), 1 + 2 * WindowLevelCompleted::kCoinFlights) << "a sound beside each coin";
    // Still flying: the counters wait for them.
    Steps(20);
    EXPECT_EQ(Counter(d, "starsCounter")->GetText(), KString("3"));
    EXPECT_EQ(Counter(d, "coinsCounter")->GetCount(), 200);
    // Long enough for the last coin to land, after which the layer is empty and the window has its
    // result.
    Steps(300);
    EXPECT_TRUE(layer->IsEmpty());
    EXPECT_EQ(Counter(d, "coinsCounter")->GetText(), KString("250"));
    EXPECT_EQ(Counter(d, "starsCounter")->GetText(), KString("4"));
    EXPECT_EQ(window->GetResult(), KString("Next"));
}

TEST_F(CompletedFlightsTest, WithoutTheirPicturesTheRewardsLandAtOnce)
{
    Opal::Dialog* d = Close();
    ASSERT_NE(d, nullptr);
    // No step has run since the click, so the star was counted within the click itself. The coins
    // get some steps to reach their final count.
    EXPECT_EQ(Counter(d, "starsCounter")->GetText(), KString("4"));
    Steps(60);
    EXPECT_EQ(Counter(d, "coinsCounter")->GetText(), KString("250"));
    EXPECT_EQ(window->GetResult(), KString("Next"));
}

TEST_F(LevelWindowsTest, TheShippedDialogsOpenAndFill)
{
    // The content folder stands for the game folder, as the packs do.
    KPathRules::setGameFolder(VELTRA_SOURCE_DIR "/content");
    const bool read = library()->OpenRepository(VELTRA_SOURCE_DIR "/content/screens/windows/level_windows.xml") &&
                      library()->OpenRepository(VELTRA_SOURCE_DIR "/content/screens/windows/hint_windows.xml");
    // Reset before the assertion, so that a failed read cannot leave the changed folder to later
    // tests.
    KPathRules::setGameFolder("");
    ASSERT_TRUE(read);
    for (const char* name :
         {"WindowStart", "WindowCompleted", "WindowFailed", "WindowFailedBonus", "WindowLevelDamaged", "HintBoard"}) {
        SCOPED_TRACE(name);
        OpalAnimation::DisplayObject* dialog = library()->GetDisplayObject(name);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->IsA("DialogData"));
        // A non-empty show list means that the dialog has an opening animation.
        EXPECT_FALSE(static_cast<DialogData*>(dialog)->GetShowMutators().empty());
    }
    EXPECT_TRUE(library()->GetDisplayObject("HintBoard")->IsA("HintData"));
    EXPECT_NE(library()->GetDisplayObject("HintBoard")->FindChildOfType("FocusLayer"), nullptr);
    EXPECT_NE(library()->GetDisplayObject("WindowFailedBonus")->FindChildOfType("LabelBuy"), nullptr);
    // The gameplay screen closes it by its one button and leaves for the menu.
    EXPECT_NE(library()->GetDisplayObject("WindowLevelDamaged")->FindChild("Exit"), nullptr);
    EXPECT_NE(library()->GetMutatorList("EnableBlurVFX"), nullptr);

    FakeLevel level({{LevelParam::Number, 3}, {LevelParam::Solidity, 15}});
    auto* w = new WindowLevelStart(screen, nullptr);
    Opal::Dialog* d = w->Open("WindowStart");
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(w->Show());
    w->Setup(level.Data());
    EXPECT_EQ(Text(d, "Caption"), "Level 3");
    EXPECT_EQ(Text(d->FindChild("target1"), "text1"), "15");
    Steps(40);
    EXPECT_FLOAT_EQ(d->GetAlpha(), 1.0f) << "faded in";
    EXPECT_FALSE(w->IsBusy());
    // The fixture's own WindowStart has no Play button, so finding one shows that the shipped
    // dialog was opened in its place.
    EXPECT_NE(d->FindChild("Play"), nullptr);
    d->OnButtonClickedByName("Play");
    Steps(40);
    EXPECT_EQ(w->GetResult(), KString("Play"));
}
