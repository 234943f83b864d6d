// The gameplay screen in its world (GameplayWorld.h): a level started from
// its file or resumed from the profile, the start window, the level's end
// with its windows, rewards, continues and hearts, the exit rule, combos,
// and leaving the screen, also in the middle of a cascade.

#include "game/gameplay/GameplayScreen.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <limits>

#include "engine/analytics/KAnalytics.h"
#include "game/gameplay/BonusPanelButtons.h"
#include "game/storewindows/WindowNotEnough.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "tests/support/analytics/RecordingAnalytics.h"
#include "game/prices/GameplayPrices.h"
#include "game/gameplay/LevelOutcome.h"
#include "game/level/SavedGame.h"
#include "game/screens/AppSwitches.h"
#include "game/windows/Hints.h"
#include "game/windows/LevelWindows.h"
#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/var/OpalVar.h"
#include "sources/opal/var/UBJSON.h"
#include "tests/game/gameplay/GameplayWorld.h"
#include "tests/support/log/LogCapture.h"

using namespace gameplay_test;

namespace {

// Adds nothing of its own; it gives these tests their suite name on top of the shared world, where
// the screen, the store and the profile are set up.
class GameplayScreenTest : public GameplayWorld {};

// Reads the match's colours by saving its state and asking for that one output only. A failed save
// is reported as a test failure, but the caller still gets the vector.
std::vector<int32_t> Colours(GameMatch& match)
{
    std::vector<int32_t> colours;
    EXPECT_TRUE(match.SaveState(nullptr, nullptr, &colours));
    return colours;
}

// Appends one length-prefixed block: four bytes of length, lowest byte first, then the UBJSON
// bytes. A block of 300 bytes starts with 2C 01 00 00.
void PutBlock(std::string& out, const Opal::OpalVar& value)
{
    const Opal::Buffer block = Opal::OpalVarToUBJBuffer(value);
    const auto length = static_cast<uint32_t>(block.GetDataSize());
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(length >> (8 * i)));
    out.append(reinterpret_cast<const char*>(block.GetData()), block.GetDataSize());
}

// A level file whose move count is not a number, framed as the reader
// expects in every other way.
std::string LevelWithNaNMoves()
{
    using Opal::OpalVar;
    using Opal::OpalVarMap;
    std::string out{'\xFF', '\x01'};
    // The NaN is the only bad value. Everything around it has to be well formed, or the reader
    // would stop earlier with another message than the one the refusal test looks for.
    const OpalVarMap info{{"play_type", OpalVar(int32_t(0))},
                          {"moves", OpalVar(std::numeric_limits<float>::quiet_NaN())}};
    PutBlock(out, OpalVar(OpalVarMap{{"info", OpalVar(info)}}));
    out.push_back('\xFF');
    // The second block describes an empty board of 13 by 10, the size the other tests loop over.
    PutBlock(out, OpalVar(OpalVarMap{{"width", OpalVar(int32_t(13))},
                                     {"height", OpalVar(int32_t(10))},
                                     {"items", OpalVar(Opal::OpalVarArray{})}}));
    out.push_back('\xFF');
    return out;
}

}  // namespace

TEST_F(GameplayScreenTest, AFreshLevelStartsFromItsFileWithTheStartWindowAndItsMusic)
{
    // The profile's next level is 1 while level 3 is entered, so mixing up the two would show in
    // the checks below. The four asked for as BricksCount come back as four colours.
    WriteLevel(3, {{LevelParam::BricksCount, 4}});
    Enter(3);
    ASSERT_TRUE(InGameplay());
    ASSERT_NE(screen->GetMatch(), nullptr);
    EXPECT_EQ(screen->GetLevelNumber(), 3) << "the level handed, whatever the profile's next level";
    EXPECT_EQ(ProfileManager::GetGameLevel(), 1);
    EXPECT_FALSE(screen->IsResumed());
    EXPECT_EQ(Colours(Match()).size(), 4u);
    EXPECT_EQ(GameplayMusicList::Get().GetIndex(), 2) << "level 3 starts at the third track";
    EXPECT_NE(screen->GetBonusPanel(), nullptr);
    EXPECT_EQ(screen->GetBonusPanel()->GetButtons().size(), 2u);
    // One update short of the tick there must be no window; the two steps after it cross the
    // threshold.
    Steps(GameplayScreen::kStartWindowTick - 1);
    EXPECT_EQ(Window("WindowStart"), nullptr);
    Steps(2);
    EXPECT_NE(Window("WindowStart"), nullptr);
    ASSERT_TRUE(Press("WindowStart", "Play"));
    EXPECT_TRUE(InGameplay());
}

// A level handed while a level is played counts from the next entry on, and
// only for that entry: entered by name without one, the screen plays the
// profile's next level, as Play would.
TEST_F(GameplayScreenTest, TheLevelHandedIsReadOnEntry)
{
    // Neither level is won here, so the profile's next level stays what it was and the last entry
    // can be told from the one that plays level 2.
    WriteLevel(1, {});
    WriteLevel(2, {});
    Enter(1);
    screen->SetLevelNumber(2);
    EXPECT_EQ(screen->GetLevelNumber(), 1);
    Leave();
    // Entering by name hands over no level, so this entry uses up the pending 2 and the next one
    // falls back to the profile.
    ASSERT_TRUE(screens->ReplaceScreen("Gameplay"));
    EXPECT_EQ(screen->GetLevelNumber(), 2);
    Leave();
    ASSERT_TRUE(screens->ReplaceScreen("Gameplay"));
    EXPECT_EQ(screen->GetLevelNumber(), ProfileManager::GetGameLevel());
}

TEST_F(GameplayScreenTest, ClosingTheStartWindowLeavesAndForgetsTheLevel)
{
    WriteLevel(1, {});
    Enter();
    ASSERT_TRUE(Press("WindowStart", "Close"));
    EXPECT_FALSE(InGameplay());
    // With no stored game, the next entry cannot resume what was closed here.
    EXPECT_EQ(ProfileManager::GetGameSave(), nullptr);
}

TEST_F(GameplayScreenTest, RelaxedAssistsApplyOnlyWhileTheStoreIsInactive)
{
    WriteLevel(1, {{LevelParam::Moves, 25}, {LevelParam::Hardness, 5}});
    ProfileManager::SetRelaxedMode(1);
    Enter();
    // Relaxed mode 1 raises the limit from 25 to 42 while the store is off; with the store on, the
    // same mode leaves it at 25.
    EXPECT_EQ(Match().GetMovesLimit(), 25 + 12 + 5);
    // The second entry has to build the level afresh for the limit to change. No move was made,
    // unlike in the resume tests, which set a move count before they leave.
    Leave();
    store.SetActive(true);
    Enter();
    EXPECT_EQ(Match().GetMovesLimit(), 25);
}

TEST_F(GameplayScreenTest, AWinPaysCoinsAndAStarAndMovesOnAfterSixQuietUpdates)
{
    WriteLevel(1, {});
    ProfileManager::SetCoins(10);
    // Earlier failures are there to be cleared: the win must bring the count back to 0.
    ProfileManager::SetGameLevelFails(3);
    Enter();
    ASSERT_TRUE(Press("WindowStart", "Play"));
    // Sets the board's coin counter directly, so the win has a known amount to pay: 10 owned and
    // 35 earned give at least 45.
    Match().GetStats().SetParam(BoardStat::Coins, 35);
    ReachTargets();
    // Stops at the first change of state, so Detected is seen before the idle updates lead on to
    // WindowShown. The outcome is paused in between.
    ASSERT_TRUE(StepUntil([&] { return screen->GetOutcome().GetState() != LevelOutcomeState::Playing; }));
    EXPECT_EQ(screen->GetOutcome().GetState(), LevelOutcomeState::Detected);
    EXPECT_TRUE(screen->GetOutcome().IsPaused());
    ASSERT_TRUE(StepUntil([&] { return screen->GetOutcome().GetState() == LevelOutcomeState::WindowShown; }));
    EXPECT_GE(screen->GetOutcome().GetIdleUpdates(), LevelOutcome::kIdleUpdates);
    // The panel's finale may still pay coins on the board; the win paid what
    // the board counted then.
    EXPECT_GE(ProfileManager::GetCoins(), 10 + 35);
    EXPECT_EQ(ProfileManager::GetStars(), 1);
    EXPECT_EQ(ProfileManager::GetGameLevel(), 2);
    EXPECT_EQ(ProfileManager::GetGameLevelFails(), 0);
    // A won level must not be stored on leaving, or the next entry would resume a finished game.
    EXPECT_TRUE(screen->WillDiscardOnLeave());
    ASSERT_TRUE(Press("WindowCompleted", "Next"));
    EXPECT_FALSE(InGameplay()) << "no town yet: the main menu";
    EXPECT_EQ(ProfileManager::GetGameSave(), nullptr);
}

// A win's coins and star and the cheat button's thousand coins stop at the
// largest count.
TEST_F(GameplayScreenTest, AWinAndTheCoinsCheatStopAtTheLargestCount)
{
    app->GetProperties()->SetString("cheat_keys", "true");
    // The switches are read once and remembered, so a changed property has no effect until that
    // memory is dropped.
    ForgetOnceReadSwitches();
    WriteLevel(1, {});
    Enter();
    // Each row starts 10 below the largest count, so every amount added here would overflow a
    // plain sum. Stars show who pays them: a win adds one unless the count is full, the button
    // adds none.
    const struct {
        const char* name;
        int stars;
        int starsAfter;
        std::function<void()> add;
    } cases[] = {
        {"a win", INT_MAX, INT_MAX, [] { GameplayScreen::RecordWin(1, 1000); }},
        {"a win of the largest amount", 7, 8, [] { GameplayScreen::RecordWin(1, INT_MAX); }},
        {"the Coins button", 7, 7, [this] { screen->OnButtonClickedByName("Coins"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileManager::SetCoins(INT_MAX - 10);
        ProfileManager::SetStars(c.stars);
        c.add();
        EXPECT_EQ(ProfileManager::GetCoins(), INT_MAX);
        EXPECT_EQ(ProfileManager::GetStars(), c.starsAfter);
    }
    // Puts the switch back and drops the remembered value again; otherwise the cheats would stay
    // on for the tests that follow in this process.
    app->GetProperties()->SetString("cheat_keys", "false");
    ForgetOnceReadSwitches();
}

TEST_F(GameplayScreenTest, AnOpenHintHoldsTheLevelsEnd)
{
    WriteLevel(1, {});
    bool hint = true;
    // The query refers to the local flag, so the test closes the hint later simply by setting it
    // to false.
    screen->SetHintQuery([&hint] { return hint; });
    Enter();
    Steps(100);
    ReachTargets();
    // Waiting for more than twice the idle updates shows that quiet alone is not enough: the state
    // must still be Detected while the hint is open.
    ASSERT_TRUE(
        StepUntil([&] { return screen->GetOutcome().GetIdleUpdates() > 2 * LevelOutcome::kIdleUpdates; }, 20000));
    EXPECT_EQ(screen->GetOutcome().GetState(), LevelOutcomeState::Detected);
    hint = false;
    ASSERT_TRUE(StepUntil([&] { return screen->GetOutcome().GetState() == LevelOutcomeState::WindowShown; }));
}

TEST_F(GameplayScreenTest, AFailureWithoutCoinsAndWithoutTheStoreIsFinalAndCountsOnce)
{
    WriteLevel(1, {{LevelParam::Moves, 5}});
    // With the store off, 50 coins do not bring up the continue offer, so the failure goes
    // straight to the final window.
    ProfileManager::SetCoins(50);
    Enter();
    ASSERT_TRUE(Press("WindowStart", "Play"));
    UseAllMoves();
    ASSERT_TRUE(StepUntil([&] { return Window("WindowFailed") != nullptr; }));
    EXPECT_EQ(Window("WindowFailedBonus"), nullptr);
    // The window is filled for a moves level: its caption says so.
    ASSERT_NE(dynamic_cast<WindowLevelFailed*>(Window("WindowFailed")), nullptr);
    EXPECT_TRUE(Window("WindowFailed")->GetDialog()->FindChild("CaptionMove")->visible);
    EXPECT_FALSE(Window("WindowFailed")->GetDialog()->FindChild("CaptionTime")->visible);
    EXPECT_TRUE(screen->GetOutcome().IsFinalFailure());
    EXPECT_EQ(ProfileManager::GetGameLevelFails(), 1);
    EXPECT_EQ(ProfileManager::GetHearts(false), 5) << "no heart is lost while the store is inactive";
    // This mark travels with the board's stats and goes with the single count above: closing the
    // window below leaves the failures at 1.
    EXPECT_EQ(Match().GetStats().GetParam(BoardStat::FailureCounted), 1);
    ASSERT_TRUE(Press("WindowFailed", "Close"));
    EXPECT_FALSE(InGameplay());
    EXPECT_EQ(ProfileManager::GetGameLevelFails(), 1);
    EXPECT_EQ(ProfileManager::GetGameSave(), nullptr);
}

TEST_F(GameplayScreenTest, AContinueIsPricedByHowManyWereBoughtAndAddsMoves)
{
    app->GetProperties()->SetInteger("Continue_Price2", 250);
    app->GetProperties()->SetInteger("Continue_Moves2", 7);
    WriteLevel(1, {{LevelParam::Moves, 5}});
    ProfileManager::SetCoins(1000);
    // One continue is already bought, so this one uses the second step: 1000 coins less 250 leave
    // 750, and the limit of 5 moves grows by 7 to 12.
    ProfileManager::SetGameLevelContinues(1);
    Enter();
    ASSERT_TRUE(Press("WindowStart", "Play"));
    UseAllMoves();
    ASSERT_TRUE(StepUntil([&] { return Window("WindowFailedBonus") != nullptr; }));
    ASSERT_NE(dynamic_cast<WindowLevelFailed*>(Window("WindowFailedBonus")), nullptr);
    EXPECT_FALSE(Window("WindowFailedBonus")->GetDialog()->FindChild("CaptionTime")->visible);
    ASSERT_TRUE(Press("WindowFailedBonus", "Continue"));
    EXPECT_EQ(ProfileManager::GetCoins(), 750);
    EXPECT_EQ(Match().GetMovesLimit(), 5 + 7);
    EXPECT_EQ(ProfileManager::GetGameLevelContinues(), 2);
    EXPECT_EQ(screen->GetOutcome().GetState(), LevelOutcomeState::Playing);
    EXPECT_FALSE(screen->GetOutcome().IsPaused());
    // The mark is cleared with the continue, so running out of moves again can count as a new
    // failure.
    EXPECT_EQ(Match().GetStats().GetParam(BoardStat::FailureCounted), 0);
    // The hammer may arrive some updates after the button, so the test steps until it is there.
    ASSERT_TRUE(StepUntil([&] { return ProfileManager::GetBonusCount("BonusHammer") >= 1; }))
        << "the second continue gives a hammer";
}

TEST_F(GameplayScreenTest, DecliningTheContinueLeadsToTheFinalWindow)
{
    WriteLevel(1, {{LevelParam::Moves, 5}});
    ProfileManager::SetCoins(1000);
    // With the store active and enough coins the offer comes first; declining it is what makes the
    // failure final and takes the heart, from 5 to 4.
    store.SetActive(true);
    Enter();
    ASSERT_TRUE(Press("WindowStart", "Play"));
    UseAllMoves();
    ASSERT_TRUE(Press("WindowFailedBonus", "Close"));
    ASSERT_TRUE(StepUntil([&] { return Window("WindowFailed") != nullptr; }));
    EXPECT_EQ(ProfileManager::GetHearts(false), 4) << "the final window costs a heart with the store";
    EXPECT_EQ(ProfileManager::GetGameLevelFails(), 1);
}

TEST_F(GameplayScreenTest, AReplayKeepsTheColoursAndSkipsTheStartWindow)
{
    WriteLevel(1, {{LevelParam::Moves, 5}});
    // A replay is a new attempt, so these two continues must be back at 0 afterwards and the price
    // starts again at the first step.
    ProfileManager::SetGameLevelContinues(2);
    Enter();
    ASSERT_TRUE(Press("WindowStart", "Play"));
    // Taken before the moves are used up, to compare with the board that the replay builds.
    const std::vector<int32_t> colours = Colours(Match());
    UseAllMoves();
    ASSERT_TRUE(Press("WindowFailed", "Replay"));
    EXPECT_TRUE(InGameplay());
    EXPECT_EQ(Colours(Match()), colours);
    EXPECT_EQ(Match().GetStats().GetMovesUsed(true), 0);
    // The replay begins at a later tick instead of 0; together with the hundred steps below this
    // shows that the start window's moment has been passed over.
    EXPECT_GE(screen->tick_count, GameplayScreen::kReplayTick);
    EXPECT_EQ(ProfileManager::GetGameLevelContinues(), 0);
    EXPECT_FALSE(screen->GetOutcome().IsPaused());
    Steps(100);
    EXPECT_EQ(Window("WindowStart"), nullptr);
}

// Only the combination of a move made and an active store costs a heart, and only then does the
// exit ask first. Each row enters a new level and leaves it through the exit button.
TEST_F(GameplayScreenTest, ExitCostsAHeartOnlyAfterAMoveAndAsksWithTheStore)
{
    struct Case {
        const char* name;
        bool store;
        bool moved;
        int hearts;
    };
    for (const Case& c :
         {Case{"before a move", true, false, 5}, Case{"store off", false, true, 5}, Case{"store on", true, true, 4}}) {
        SCOPED_TRACE(c.name);
        WriteLevel(1, {});
        // The hearts are set again in every round, so one row's loss cannot show up in the next.
        ProfileManager::SetHeartNumber(5);
        store.SetActive(c.store);
        Enter();
        ASSERT_TRUE(Press("WindowStart", "Play"));
        // The move is written into the stats instead of being played; the exit rule looks at the
        // count.
        if (c.moved)
            Match().GetStats().SetParam(BoardStat::Moves, 1);
        screen->OnButtonClickedByName("exit");
        if (c.store && c.moved) {
            ASSERT_TRUE(Press("WindowExitLife", "Break"));
        }
        Steps(5);
        EXPECT_FALSE(InGameplay());
        EXPECT_EQ(ProfileManager::GetHearts(false), c.hearts);
        EXPECT_EQ(ProfileManager::GetGameSave(), nullptr) << "an exit discards the game";
    }
}

TEST_F(GameplayScreenTest, LeavingMidLevelStoresTheGameAndTheNextEntryResumesIt)
{
    WriteLevel(1, {});
    Enter();
    ASSERT_TRUE(Press("WindowStart", "Play"));
    // Waits for a board at rest with its possible moves counted. Bricks still falling could change
    // between the reading below and the leaving.
    ASSERT_TRUE(StepUntil([&] { return !Match().IsBusy(true) && Match().GetPossibleMoveCount() >= 0; }));
    Match().GetStats().SetParam(BoardStat::Moves, 2);
    std::vector<int32_t> kinds;
    // Rows run outside and columns inside, while GetReportedKind takes the column first; the
    // second loop must use the same order or the two lists would not match.
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 13; ++c)
            kinds.push_back(Match().GetBoard().GetReportedKind(c, r));
    Leave();
    ASSERT_NE(ProfileManager::GetGameSave(), nullptr);

    Enter();
    EXPECT_TRUE(screen->IsResumed());
    // The moves were set to 2 before leaving; a fresh start would show 0.
    EXPECT_EQ(Match().GetStats().GetParam(BoardStat::Moves), 2);
    std::vector<int32_t> again;
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 13; ++c)
            again.push_back(Match().GetBoard().GetReportedKind(c, r));
    EXPECT_EQ(again, kinds) << "the same bricks";
    Steps(100);
    EXPECT_EQ(Window("WindowStart"), nullptr) << "a resumed game shows no start window";
    EXPECT_NE(ProfileManager::GetGameSave(), nullptr) << "kept until the screen is left";
}

TEST_F(GameplayScreenTest, AStoredGameThatDoesNotCheckOutStartsTheLevelAfreshAndIsKept)
{
    WriteLevel(1, {});
    SavedGame game;
    // Builds a full board whose kinds run 2, 3, 4 along each row and column, so equal bricks never
    // touch side by side. The game is sound except for one cell.
    game.map.Resize(13, 10);
    game.map.SetSaved(true);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 13; ++c)
            game.map.SetCell(c, r, LevelCell{2 + (c + r) % 3, 1});
    // The single bad value. The log must name this very cell, which shows that the refusal comes
    // from here and not from some other part of the stored game.
    game.map.CellAt(3, 3)->teleportOut = 77;
    game.info.SetParam(LevelParam::GridType, 1);
    game.info.SetParam(LevelParam::Moves, 20);
    game.stats.SetParam(BoardStat::Moves, 4);
    game.colours = {1, 2, 3, 4};
    Opal::Buffer blob;
    game.Write(blob);
    ProfileManager::SetGameSave(&blob);
    // The capture has to exist before Enter, because the refusal is logged during the entry.
    testsupport::LogCapture log;
    Enter();
    EXPECT_FALSE(screen->IsResumed());
    // The stored game had 4 moves, so 0 proves that nothing of it was taken over.
    EXPECT_EQ(Match().GetStats().GetParam(BoardStat::Moves), 0);
    EXPECT_TRUE(log.contains("GAME: stored game refused: cell 3,3"));
    EXPECT_TRUE(log.contains("the level starts afresh"));
    // The refused game stays in the profile. Its size is compared with the blob written above.
    ASSERT_NE(ProfileManager::GetGameSave(), nullptr);
    EXPECT_EQ(ProfileManager::GetGameSave()->GetDataSize(), blob.GetDataSize());
}

TEST_F(GameplayScreenTest, CombosShowPraiseAndQuickRefusalsChainABrick)
{
    WriteLevel(1, {});
    Enter();
    ASSERT_TRUE(Press("WindowStart", "Play"));
    // Drops what the level's start has created, so the counts below cover only the combo labels.
    factory.log.clear();
    // Five matches reach the combo and either of the two praise labels will do. The sixth match
    // must add none.
    for (int i = 0; i < 5; ++i)
        screen->OnMatch(4, 4, 2, 3);
    EXPECT_EQ(factory.Count("Object gfx_label_master") + factory.Count("Object gfx_label_fantastic"), 1);
    screen->OnMatch(4, 4, 2, 3);
    EXPECT_EQ(factory.Count("Object"), 1) << "only when the combo is reached";
    for (int i = 0; i < 3; ++i)
        screen->OnBonusFired(5, 5, 2);
    EXPECT_EQ(factory.Count("Object"), 1);
    // A run of bonuses has no fixed length, so its label waits until half a second passes without
    // another one.
    screen->GetComboManager().Update(0.5f);
    EXPECT_EQ(factory.Count("Object"), 2) << "the bonus run's label comes when it ends";
    // Refusals are tried only on a resting board with more than one possible move left.
    ASSERT_TRUE(StepUntil([&] { return !Match().IsBusy(true) && Match().GetPossibleMoveCount() > 1; }));
    factory.log.clear();
    for (int i = 0; i < 5; ++i)
        screen->OnWrongSwap(1, 1);
    EXPECT_EQ(factory.Count("FlyChain"), 1) << "the fifth quick refusal chains a brick";
    // The count is not started over after the fifth refusal: a sixth quick one chains another
    // brick at once.
    screen->OnWrongSwap(1, 1);
    EXPECT_EQ(factory.Count("FlyChain"), 2);
}

TEST_F(GameplayScreenTest, ABonusWithNoneLeftOffersThreeOfItAndBuysThemWithCoins)
{
    app->GetProperties()->SetInteger("BonusHammer_Price", 300);
    WriteLevel(1, {});
    ProfileManager::SetCoins(1000);
    // A count of 0, not -1: the bonus is unlocked but used up, which is the case the offer is for.
    ProfileManager::SetInt("BonusHammer", 0);
    Enter();
    ASSERT_TRUE(Press("WindowStart", "Play"));
    screen->OnNoBonusLeft("BonusHammer");
    ASSERT_TRUE(StepUntil([&] { return Window("WindowStoreBonus") != nullptr; }));
    OpalAnimation::DisplayObject* shown = Window("WindowStoreBonus")->GetDialog()->FindChild("BonusHammer");
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->visible) << "the offer shows the bonus asked for";
    ASSERT_TRUE(Press("WindowStoreBonus", "Buy"));
    // The price is for the whole pack: 300 coins are taken once and three hammers are added.
    EXPECT_EQ(ProfileManager::GetCoins(), 700);
    EXPECT_EQ(ProfileManager::GetBonusCount("BonusHammer"), 3);
}

TEST_F(GameplayScreenTest, TooFewCoinsWithoutTheStoreShowTheMissingCoinsAndEveryOfferIsLogged)
{
    testsupport::RecordingAnalytics analytics;
    KAnalytics::init("veltra", 0, nullptr);
    app->GetProperties()->SetInteger("BonusHammer_Price", 300);
    WriteLevel(1, {});
    // The 100 coins do not cover the price of 300, and with the store off there is nowhere to buy
    // more, so the note about missing coins appears and nothing is bought.
    ProfileManager::SetCoins(100);
    ProfileManager::SetInt("BonusHammer", 0);
    Enter();
    ASSERT_TRUE(Press("WindowStart", "Play"));
    screen->OnNoBonusLeft("BonusHammer");
    ASSERT_TRUE(StepUntil([&] { return Window("WindowStoreBonus") != nullptr; }));
    ASSERT_TRUE(Press("WindowStoreBonus", "Buy"));
    ASSERT_TRUE(StepUntil([&] { return Window("WindowNoCoins") != nullptr; }));
    auto* note = dynamic_cast<WindowNoCoins*>(Window("WindowNoCoins"));
    ASSERT_NE(note, nullptr);
    auto* amount = dynamic_cast<OpalAnimation::Label*>(note->GetDialog()->FindChild("textCoins"));
    ASSERT_NE(amount, nullptr);
    // The expected text comes from the same helper as the price and the coins owned, so the test
    // does not depend on its wording.
    EXPECT_EQ(std::string(amount->GetText().c_str()), NeededOfOwnedText(300, 100).c_str());
    EXPECT_EQ(ProfileManager::GetCoins(), 100);
    EXPECT_EQ(ProfileManager::GetBonusCount("BonusHammer"), 0);
    ASSERT_TRUE(Press("WindowNoCoins", "Close"));

    screen->OpenBonusAdvice("BonusHammer", true);
    ASSERT_TRUE(StepUntil([&] { return Window("WindowBonusAdvice") != nullptr; }));
    ASSERT_TRUE(Press("WindowBonusAdvice", "Close"));
    Steps(20);
    std::vector<std::string> offers;
    // Searching backwards from position 0 is a prefix test. Only events with a data parameter are
    // collected, each as its name and value, so the order and the bonus are checked together.
    for (const auto& event : analytics.events)
        if (event.name.rfind("BonusBuy", 0) == 0)
            for (const auto& [key, value] : event.params)
                if (key == KString("data"))
                    offers.push_back(event.name + " " + value.c_str());
    EXPECT_EQ(offers, (std::vector<std::string>{"BonusBuy_Open s:BonusHammer", "BonusBuyAdvice_Open s:BonusHammer",
                                                "BonusBuyAdvice_Close s:BonusHammer"}));
}

TEST_F(GameplayScreenTest, AnOfferWithoutThatBonusIsNotShown)
{
    WriteLevel(1, {});
    ProfileManager::SetInt("BonusBomb1", 0);
    Enter();
    ASSERT_TRUE(Press("WindowStart", "Play"));
    testsupport::LogCapture log;
    // The test layout's dialogs have a child for the hammer but none for this bomb, so the window
    // would open empty; it is refused and the log says so.
    screen->OnNoBonusLeft("BonusBomb1");
    Steps(20);
    EXPECT_EQ(Window("WindowStoreBonus"), nullptr);
    EXPECT_TRUE(log.contains("the window \"WindowStoreBonus\" has nothing to show"));
    screen->OpenBonusAdvice("BonusBomb1", true);
    Steps(20);
    EXPECT_EQ(Window("WindowBonusAdvice"), nullptr);
    // The same window does open for a bonus it has a child for, so the refusals above come from
    // the missing child and not from the window itself.
    screen->OpenBonusAdvice("BonusHammer", false);
    ASSERT_TRUE(StepUntil([&] { return Window("WindowBonusAdvice") != nullptr; }));
    EXPECT_TRUE(Window("WindowBonusAdvice")->GetDialog()->FindChild("BonusHammer")->visible);
}

TEST_F(GameplayScreenTest, LeavingInTheMiddleOfACascadeTearsDownCleanly)
{
    // The target of 200 is above the 130 cells of the board, so the blasts do not simply finish
    // the level.
    WriteLevel(1, {{LevelParam::Collect1, 200}});
    Enter();
    ASSERT_TRUE(Press("WindowStart", "Play"));
    // Bombs going off leave effects on every layer and bricks falling.
    ASSERT_TRUE(Match().ApplyBonus(6, 5, 4, 0.0f));
    ASSERT_TRUE(Match().ApplyBonus(2, 2, 3, 0.2f));
    // A bonus in flight is one more moving object that the teardown has to deal with.
    screen->GiveBonusWithFly("BonusHammer", 1);
    Steps(3);
    // If the board had already settled, leaving would prove nothing about a cascade.
    ASSERT_TRUE(Match().IsBusy(true));
    Leave();
    // One more frame after leaving, so that anything still pointing at the removed objects would
    // be touched now.
    Frame();
    EXPECT_FALSE(InGameplay());
    // And the screen itself goes while entered, mid-cascade.
    Enter();
    ASSERT_TRUE(Match().ApplyBonus(6, 5, 4, 0.0f));
    Steps(3);
    // Destroys the screens without leaving first. From here on neither screen nor Match() may be
    // used.
    screens.reset();
    Frame();
}

TEST_F(GameplayScreenTest, InAnUnattendedRunTheComputerPlaysTheLevelToItsEnd)
{
    // Both switches are set before Enter, and the remembered values are dropped so that they are
    // read anew.
    app->GetProperties()->SetString("cheat_keys", "true");
    app->GetProperties()->SetString("autoplay", "true");
    ForgetOnceReadSwitches();
    WriteLevel(1, {{LevelParam::Collect1, 12}, {LevelParam::Moves, 30}});
    Enter();
    // A whole level is played here, hence the high limit on steps. The message reads the match
    // only if the wait fails, when the screen is still entered.
    ASSERT_TRUE(StepUntil([&] { return !InGameplay(); }, 60000))
        << "moves used " << Match().GetStats().GetMovesUsed(false) << " busy " << Match().IsBusy(true) << " possible "
        << Match().GetPossibleMoveCount() << " auto " << Match().IsAutoPlay();
    EXPECT_EQ(ProfileManager::GetGameLevel(), 2);
    EXPECT_EQ(ProfileManager::GetStars(), 1);
    EXPECT_GE(ProfileManager::GetCoins(), 50) << "the completion reward at least";
    app->GetProperties()->SetString("cheat_keys", "false");
    ForgetOnceReadSwitches();
}

TEST_F(GameplayScreenTest, TheFirstLevelTeachesTheSwapThenOffersTheRelaxedModes)
{
    WriteLevel(1, {{LevelParam::Moves, 25}});
    // Makes the player a new one, so that the first hints are due again on this entry.
    Hints::Reset();
    Enter();
    ASSERT_TRUE(StepUntil([&] { return Window("WindowTutorialSwap") != nullptr; }, 200));
    EXPECT_EQ(Window("WindowStart"), nullptr) << "the hints come first";
    ASSERT_TRUE(Press("WindowTutorialSwap", "Close"));
    // The Zen button stores mode 2, and the later entry shows its effect: 25 moves become 50025.
    ASSERT_TRUE(Press("WindowRelaxedMode", "Zen"));
    EXPECT_EQ(ProfileManager::GetRelaxedMode(), 2);
    EXPECT_TRUE(Hints::WasShown(1));
    EXPECT_TRUE(Hints::WasShown(2));
    ASSERT_TRUE(Press("WindowStart", "Play"));
    // From the next start on the level takes the zen assist.
    Leave();
    Enter();
    EXPECT_EQ(Match().GetMovesLimit(), 25 + 50000);
}

TEST_F(GameplayScreenTest, PlayingFromTheStartWindowOffersTheBonusPanelsFirstHint)
{
    WriteLevel(3, {{LevelParam::Moves, 25}});
    ProfileManager::SetGameLevel(3);
    Hints::Reset();
    // With the other bonuses locked and two of bomb 1 owned, only the use hint of bomb 1, number
    // 24, can apply.
    for (const char* bonus : {"BonusHammer", "BonusBomb2", "BonusBomb3"})
        ProfileManager::SetInt(bonus, -1);
    ProfileManager::SetInt("BonusBomb1", 2);
    Enter();
    // A new player's first hints come before the start window.
    ASSERT_TRUE(Press("WindowTutorialSwap", "Close"));
    ASSERT_TRUE(Press("WindowRelaxedMode", "Normal"));
    ASSERT_TRUE(Press("WindowStart", "Play"));
    // The test layout has no hint dialogs: a hint whose dialog is missing
    // counts as shown at once.
    ASSERT_TRUE(StepUntil([] { return Hints::WasShown(24); }, 600));
    // One start offers one hint. All the others must still be unshown, so that later starts can
    // bring them.
    for (int id : {23, 25, 26, 28, 29, 30, 31})
        EXPECT_FALSE(Hints::WasShown(id)) << id;
}

// The start window's Play slides the panels in; the log says the level is
// ready once, when they have come to rest, and not while they move
// (scripts/screenshots.py takes the level's picture on that line).
TEST_F(GameplayScreenTest, TheLevelIsReadyOnceItsPanelsHaveSlidIn)
{
    std::string layout = testsupport::kGameplayTestLayout;
    const std::string scene = R"(<MutatorList export="ShowOnStart">)";
    const std::size_t list = layout.find(scene);
    // Fails here if the test layout no longer has this list, instead of inserting at a wrong
    // place.
    ASSERT_NE(list, std::string::npos);
    // The two entries with time 0 put the panels off the screen at once; the other two slide them
    // in. The back easing runs past its end value and returns, so a panel that first reaches 6 or
    // 8 is not yet at rest.
    layout.insert(list + scene.size(), R"(
      <mutProperty target="TopPanel" property="y" value="-110" time="0"/>
      <mutProperty target="BonusPanel" property="x" value="-140" time="0"/>
      <mutProperty target="TopPanel" property="y" value="6" time="0.35" ease_func="back" ease_type="out"/>
      <mutProperty target="BonusPanel" property="x" value="8" time="0.35" ease_func="back" ease_type="out"/>)");
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the screen is entered.
    std::ofstream(temp / "game/screens/gameplay/layout.xml") << layout;
    WriteLevel(1, {});
    Enter();
    ASSERT_TRUE(StepUntil([&] { return Window("WindowStart") != nullptr && !Window("WindowStart")->IsBusy(); }, 600));
    testsupport::LogCapture log;
    const std::string ready = "GAME: level 1 ready: its panels are in";
    // Calls the window's handler directly, so the loop below watches the updates from the click
    // on.
    Window("WindowStart")->OnDialogButton("WindowStart", "Play");
    auto* top = screen->FindChild("TopPanel");
    auto* bonus = screen->FindChild("BonusPanel");
    ASSERT_NE(top, nullptr);
    ASSERT_NE(bonus, nullptr);
    bool offScreen = false;
    ASSERT_TRUE(StepUntil(
        [&] {
            // The line is looked for first, so the loop ends on the update that wrote it and the
            // positions read afterwards belong to that moment.
            if (log.contains(ready))
                return true;
            offScreen = offScreen || (top->GetPosition(false).y < 0.0f && bonus->GetPosition(false).x < 0.0f);
            return false;
        },
        600));
    EXPECT_TRUE(offScreen) << "the panels were off the screen before the line";
    const float topY = top->GetPosition(false).y;
    const float bonusX = bonus->GetPosition(false).x;
    EXPECT_NEAR(topY, 6.0f, 0.01f) << "the top panel is at the list's end";
    EXPECT_NEAR(bonusX, 8.0f, 0.01f) << "the bonus panel is at the list's end";
    Steps(100);
    // Compared exactly, without the tolerance above: after the line not even a small rest of the
    // movement is allowed.
    EXPECT_EQ(top->GetPosition(false).y, topY) << "nothing moves the panels after the line";
    EXPECT_EQ(bonus->GetPosition(false).x, bonusX);
    EXPECT_EQ(log.count(ready), 1);
}

// Each attempt is entered once and left once: a replay leaves the failed
// attempt and enters a new one, a stored game is neither left nor entered
// again, and a failure counts once however often its windows reopen.
TEST_F(GameplayScreenTest, LevelEventsMarkEachAttemptOnce)
{
    testsupport::RecordingAnalytics analytics;
    KAnalytics::init("veltra", 0, nullptr);
    // Collects the names starting with Level in the order they were sent, from the beginning of
    // the test, so each check below lists the whole history.
    auto levelEvents = [&] {
        std::vector<std::string> names;
        for (const auto& event : analytics.events)
            if (event.name.rfind("Level", 0) == 0)
                names.push_back(event.name);
        return names;
    };
    using Names = std::vector<std::string>;
    WriteLevel(1, {{LevelParam::Moves, 5}});
    // Coins and an active store bring up the offer first, so this one failure goes through two
    // windows.
    ProfileManager::SetCoins(1000);
    store.SetActive(true);
    Enter();
    ASSERT_TRUE(Press("WindowStart", "Play"));
    EXPECT_EQ(levelEvents(), (Names{"LevelEnter"}));

    UseAllMoves();
    ASSERT_TRUE(Press("WindowFailedBonus", "Close"));
    ASSERT_TRUE(StepUntil([&] { return Window("WindowFailed") != nullptr; }));
    EXPECT_EQ(levelEvents(), (Names{"LevelEnter", "LevelFailed"})) << "the reopened window counts no second failure";

    ASSERT_TRUE(Press("WindowFailed", "Replay"));
    EXPECT_EQ(levelEvents(), (Names{"LevelEnter", "LevelFailed", "LevelExit", "LevelEnter"}));

    // A move on the count makes the game worth storing; leaving then keeps the attempt open
    // instead of ending it.
    Match().GetStats().SetParam(BoardStat::Moves, 1);
    Leave();
    ASSERT_NE(ProfileManager::GetGameSave(), nullptr);
    Enter();
    ASSERT_TRUE(screen->IsResumed());
    EXPECT_EQ(levelEvents().size(), 4u) << "storing and resuming go on with the same attempt";

    // With the store off the exit does not ask, so the attempt ends at once and the last LevelExit
    // follows.
    store.SetActive(false);
    screen->OnButtonClickedByName("Exit");
    Steps(5);
    ASSERT_FALSE(InGameplay());
    EXPECT_EQ(levelEvents(), (Names{"LevelEnter", "LevelFailed", "LevelExit", "LevelEnter", "LevelExit"}));
}

// A level file the reader refuses (or none at all) never shows an empty
// board: the board is hidden, the window says why, no start window or hint
// follows, and closing it goes back to the main menu with nothing stored.
TEST_F(GameplayScreenTest, ALevelFileTheReaderRefusesIsToldAndLeadsBackToTheMenu)
{
    WriteLevel(1, {});
    // The path is looked up while the file exists; the cases below remove and rewrite it there.
    const std::string path = LevelFile::FindPath(1, "");
    ASSERT_FALSE(path.empty());
    std::string good;
    {
        std::ifstream in(path, std::ios::binary);
        // Keeps the good bytes for the shortened case and for the last check. The braces close the
        // stream before the file is touched again.
        good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Makes sure that half of the file is still long enough to get past its beginning and break
    // off inside a block.
    ASSERT_GT(good.size(), 40u);
    struct Case {
        const char* name;
        std::string bytes;  // empty: the file is removed
        const char* readerSays;
    };
    const Case cases[] = {
        {"a NaN move count", LevelWithNaNMoves(), "the info block holds a number that is not finite"},
        {"cut short", good.substr(0, good.size() / 2), "runs past"},
        {"garbage", std::string(64, 'x'), "not a level file"},
        {"no file", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path);
        if (!c.bytes.empty())
            std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        // Makes the first hints due again in each round; otherwise the missing tutorial window
        // below would say nothing.
        Hints::Reset();
        testsupport::LogCapture log;
        Enter();
        ASSERT_TRUE(InGameplay());
        EXPECT_TRUE(screen->IsLevelRefused());
        EXPECT_TRUE(log.contains(c.readerSays)) << log.text();
        EXPECT_TRUE(log.contains("GAME: level 1 cannot start: its file is missing or refused")) << log.text();
        EXPECT_FALSE(screen->FindChild("GameMatchObject")->visible) << "no empty board";
        EXPECT_FALSE(screen->FindChild("TopPanel")->visible) << "no level's numbers";
        ASSERT_TRUE(StepUntil([&] { return Window(GameplayScreen::kLevelRefusedDialog) != nullptr; }, 10));
        // Goes well past the tick at which a normal level shows its start window.
        Steps(GameplayScreen::kStartWindowTick + 10);
        EXPECT_EQ(Window("WindowStart"), nullptr);
        EXPECT_EQ(Window("WindowTutorialSwap"), nullptr) << "no hint over the word";
        EXPECT_TRUE(InGameplay()) << "the player reads the window first";
        ASSERT_TRUE(Press(GameplayScreen::kLevelRefusedDialog, "Exit"));
        EXPECT_FALSE(InGameplay());
        EXPECT_EQ(ProfileManager::GetGameSave(), nullptr);
    }
    // A good file again plays as ever.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << good;
    // The refusal must not stick to the screen: the next entry clears the flag and shows the
    // hidden board again.
    Enter();
    EXPECT_FALSE(screen->IsLevelRefused());
    EXPECT_TRUE(screen->FindChild("GameMatchObject")->visible);
}
