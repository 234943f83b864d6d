// The heads-up display on a real board in a screen: the screen holds the
// board's effect layer "GfxBoard", the screen layer "GfxScreen", the board
// object and the panel read from a layout; effects come from the recording
// factory with flights, which lands each flight after its time, so a test
// updates the screen until the panel has seen what it waits for.

#include "game/toppanel/TopPanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/math/Random.h"
#include "game/board/MatchBrick.h"
#include "game/effects/GfxLayer.h"
#include "game/kinds/BrickKinds.h"
#include "game/level/BoardStats.h"
#include "game/level/LevelInfo.h"
#include "game/level/LevelMap.h"
#include "game/match/GameMatch.h"
#include "game/matchview/GameMatchObject.h"
#include "game/matchview/GameMatchView.h"
#include "game/profile/ProfileManager.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "tests/support/game/AsciiLevel.h"
#include "tests/support/game/BoardTestImages.h"
#include "tests/support/game/FlightDoubles.h"
#include "tests/support/opal/RecordingGraphics.h"
#include "tests/support/opal/TestEventRegistry.h"
#include "tests/support/opal/TestLayoutServices.h"
#include "tests/support/temp/TempFolder.h"

namespace {

// The root of the test's object tree: a display object with the added type name "ScreenWidget", so
// a lookup by that type name ends here.
class Screen : public OpalAnimation::DisplayObject {
public:
    Screen() { AddTypeName("ScreenWidget"); }
};

// target1 has one image, text and check and serves a level with a single target; target2 has two
// such sets, told apart by the final 1 or 2, and serves a level with two. The tests find these
// children by path, as in "target2/text2", so the names must stay as they are.
const char* const kPanel = R"(<TopPanel name="TopPanel">
  <DisplayObject name="target1"><Sprite name="image1"/><Label name="text1"/><DisplayObject name="check1"/></DisplayObject>
  <DisplayObject name="target2"><Sprite name="image1"/><Label name="text1"/><DisplayObject name="check1"/>
    <Sprite name="image2" x="40"/><Label name="text2"/><DisplayObject name="check2"/></DisplayObject>
  <DisplayObject name="coins"><Label name="text"/><DisplayObject name="coin"/></DisplayObject>
  <DisplayObject name="TimerMoves"/><DisplayObject name="TimerTime"/><DisplayObject name="TimerZen"/>
  <Label name="Moves" x="500" y="20"/><Label name="Time"/><Label name="Level"/>
</TopPanel>)";

// A 13 x 10 picture of colours 2..5 without any line.
std::vector<std::string> Picture()
{
    std::vector<std::string> rows(10, std::string(13, '0'));
    // Side by side, colours differ by 1, and one above the other by 2, modulo 4, so no two
    // neighbours match: row 0 starts 2345, row 1 starts 4523, row 2 is row 0 again.
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 13; ++c)
            rows[size_t(r)][size_t(c)] = char('2' + (c + 2 * r) % 4);
    return rows;
}

std::string Text(OpalAnimation::DisplayObject* object)
{
    auto* label = dynamic_cast<OpalAnimation::Label*>(object);
    return label != nullptr ? std::string(label->GetText().c_str()) : std::string("<none>");
}

// Every test gets a new object tree under the widget manager. The raw pointers below point into
// that tree, so a test that deletes one of the objects also has to null its pointer.
class TopPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterGameEffects();
        RegisterGfxFactory(&factory);
        // The panel reads the player's relaxed mode and failures.
        ProfileManager::SetProfileFolderOverride(profiles / "profiles");
        // The folder override has to be set before the slot is activated, or the test would work
        // on the profiles in the ordinary folder.
        ASSERT_TRUE(ProfileManager::GetInstance()->ActivateSlot(0));
        manager = std::make_unique<Opal::WidgetManager>();
        manager->width = 1280;
        manager->height = 1024;
        screen = new Screen();
        manager->AddChild(screen, true);
        auto* board = new GfxLayer();
        board->SetName("GfxBoard");
        screen->AddChild(board, true);
        holder = Read<GameMatchObject>("<GameMatchObject/>");
        screen->AddChild(holder, true);
        layer = new GfxLayer();
        layer->SetName("GfxScreen");
        screen->AddChild(layer, true);
        panel = Read<TopPanel>(kPanel);
        screen->AddChild(panel, true);
        // The tree is complete before this call, because the panel looks up its board and its
        // effect layer when it is initialised.
        screen->InitAll();
    }
    void TearDown() override
    {
        // The tree goes first, while the effect factory and the profile manager that its objects
        // use still exist.
        manager.reset();
        // The registration holds the address of a fixture member, so it has to end before that
        // member does.
        RegisterGfxFactory(nullptr);
        // Destroyed while the override still holds, so that the next test starts with a new
        // instance for its own folder.
        ProfileManager::DestroyInstance();
        ProfileManager::SetProfileFolderOverride("");
    }

    template <typename T>
    T* Read(const std::string& xml)
    {
        auto object = OpalAnimation::ReadDisplayObjectBytes(reinterpret_cast<const unsigned char*>(xml.data()),
                                                            xml.size(), 0, &library);
        auto* typed = dynamic_cast<T*>(object.get());
        EXPECT_NE(typed, nullptr) << xml;
        // Ownership passes to the caller only when the type fits; otherwise the unique_ptr deletes
        // the object here and the caller gets null.
        return typed != nullptr ? static_cast<T*>(object.release()) : nullptr;
    }

    // Needs a living holder: a test that has deleted the board object can call neither this nor
    // Match().
    GameMatchView& Board() { return *holder->GetBoard(); }
    GameMatch& Match() { return Board().GetMatch(); }

    // Starts a level on the same board, so a test may call it again for its next case. The params
    // are set after the defaults and replace them: {Moves, 25} overrides the 20. No target is set
    // by default, and a level without targets goes on to its finale as soon as the screen is
    // updated; a test that wants the level to stay open has to give a target. With stats the level
    // resumes from those counts.
    bool Start(std::initializer_list<std::pair<int, int>> params, std::vector<int32_t> colours = {1, 2, 3, 4, 5},
               const BoardStats* stats = nullptr)
    {
        map = testsupport::MakeLevelMap(Picture());
        info = LevelInfo();
        info.SetParam(LevelParam::Number, 7);
        info.SetParam(LevelParam::GridType, 1);
        info.SetParam(LevelParam::PlayType, 0);
        info.SetParam(LevelParam::Moves, 20);
        info.SetParam(LevelParam::RandomSeed, 77);
        for (const auto& [index, value] : params)
            info.SetParam(index, value);
        const bool ok = Board().StartLevel(map, info, colours, stats, 0, true);
        Board().SetMouseVisible(true);
        return ok;
    }

    // Screen updates of 10 ms until `done` holds; false when it never does.
    template <typename F>
    bool RunUntil(F done, int maxSteps = 5000)
    {
        // The condition is tested before each update, so one that holds already costs no time, and
        // once more after the last. 5000 steps of 10 ms are 50 seconds of screen time. As it runs
        // once per update, the condition may also sample or drive the board.
        for (int i = 0; i < maxSteps; ++i) {
            if (done())
                return true;
            screen->Update(0.01f);
        }
        return done();
    }
    bool RunUntilQuiet()
    {
        // A board that is not busy is not enough: a negative count of possible moves keeps the
        // wait going too.
        return RunUntil([&] { return !Match().IsBusy(true) && Match().GetPossibleMoveCount() >= 0; });
    }
    // The limit less the moves used, so the value follows both a changed limit and moves counted
    // as spent.
    int MovesLeft() { return Match().GetMovesLimit() - Match().GetStats().GetMovesUsed(false); }
    OpalAnimation::DisplayObject* Child(const char* path) { return panel->FindChild(path); }

    TempFolder profiles{"toppanel"};
    testsupport::TestLayoutServices layout;
    testsupport::TestEventRegistry registry;
    testsupport::RecordingGraphics recorder;
    // Takes the address of recorder.device, so recorder has to stay declared above it.
    testsupport::BoardTestImages library{&recorder.device};
    testsupport::RecordingFlightFactory factory;
    std::unique_ptr<Opal::WidgetManager> manager;
    Screen* screen = nullptr;
    GameMatchObject* holder = nullptr;
    GfxLayer* layer = nullptr;
    TopPanel* panel = nullptr;
    LevelMap map;
    LevelInfo info;
};

}  // namespace

TEST_F(TopPanelTest, JoinsTheScreensBoardOnceAndShowsTheLevel)
{
    ASSERT_NE(holder->GetBoard(), nullptr);
    EXPECT_EQ(panel->GetMatch(), &Match());
    EXPECT_EQ(panel->GetEffectLayer(), layer);
    // InitAll has already initialised the panel. The second call must leave one entry in the
    // listener list, or each board event would reach the panel twice.
    panel->Init();
    EXPECT_EQ(std::count(Match().GetListeners().begin(), Match().GetListeners().end(), panel), 1);

    ASSERT_TRUE(Start({{LevelParam::Collect1, 6}, {LevelParam::Moves, 25}}));
    EXPECT_TRUE(panel->IsStarted());
    EXPECT_EQ(Text(Child("Level")), "7");
    EXPECT_EQ(Text(Child("Moves")), "25");
    EXPECT_TRUE(Child("TimerMoves")->visible);
    EXPECT_FALSE(Child("TimerTime")->visible);
    EXPECT_FALSE(Child("TimerZen")->visible);
    EXPECT_FALSE(Child("coins")->visible);
    EXPECT_TRUE(Child("target1")->visible);
    EXPECT_FALSE(Child("target2")->visible);
    EXPECT_EQ(Text(Child("target1/text1")), "6");
    EXPECT_FALSE(Child("target1/check1")->visible);
    // Targets are numbered from 1, and a number without a target answers an empty text.
    EXPECT_EQ(panel->GetTargetText(3), "");
}

TEST_F(TopPanelTest, WithoutTargetsBothViewsHideAndNothingCounts)
{
    ASSERT_TRUE(Start({}));
    EXPECT_FALSE(Child("target1")->visible);
    EXPECT_FALSE(Child("target2")->visible);
    // The events go straight to the panel and no update runs in this test, so the finale of this
    // level without targets cannot add flights of its own to the count.
    panel->OnBrickCollected(3, 3, 2);
    panel->OnCellLayerCleared(3, 3, 1);
    EXPECT_EQ(factory.Count("FlyItem") + factory.Count("FlyBonusFluid"), 0);
    EXPECT_EQ(panel->GetTarget(1).counted, 0);
    // -1 is the value of a target that is not in use.
    EXPECT_EQ(panel->GetTarget(2).stat, -1);
}

TEST_F(TopPanelTest, AResumedCompleteTargetShowsItsCheck)
{
    // The resumed counts against the goals: 9 cells less 2 leave 7, so the first text shows 7, and
    // 6 of 6 bricks leave nothing, so the second text gives way to its check.
    BoardStats stats;
    stats.SetParam(BoardStat::Target1, 6);
    stats.SetParam(BoardStat::Cells, 2);
    ASSERT_TRUE(Start({{LevelParam::Solidity, 9}, {LevelParam::Collect1, 6}}, {1, 2, 3, 4, 5}, &stats));
    EXPECT_TRUE(Child("target2")->visible);
    // Cells first (type order), then the colour.
    EXPECT_EQ(Text(Child("target2/text1")), "7");
    EXPECT_TRUE(Child("target2/text1")->visible);
    EXPECT_FALSE(Child("target2/check1")->visible);
    EXPECT_FALSE(Child("target2/text2")->visible);
    EXPECT_TRUE(Child("target2/check2")->visible);
    EXPECT_EQ(panel->GetTarget(2).shown, 6);
}

TEST_F(TopPanelTest, TwoTargetsOfOneKindFillTheFirstFirst)
{
    // Collect1 counts the first kind of the colour list and Collect2 the second, so the two
    // leading 2s give both targets the same kind.
    ASSERT_TRUE(Start({{LevelParam::Collect1, 2}, {LevelParam::Collect2, 3}}, {2, 2, 3, 4, 5}));
    ASSERT_EQ(panel->GetTarget(1).kind, 2);
    ASSERT_EQ(panel->GetTarget(2).kind, 2);
    // The goals are 2 and 3: the first two bricks fill target 1 and the other two go to target 2,
    // which still lacks 1. The level therefore stays open, and no finale adds flights to the
    // counts below.
    for (int i = 0; i < 4; ++i)
        panel->OnBrickCollected(i, 0, 2);
    EXPECT_EQ(panel->GetTarget(1).counted, 2);
    EXPECT_EQ(panel->GetTarget(2).counted, 2);
    EXPECT_EQ(panel->GetTarget(1).shown, 0) << "shown follows the landing";
    ASSERT_EQ(factory.flights.size(), 4u);
    EXPECT_EQ(factory.flights[1].target, Child("target2/image1"));
    EXPECT_EQ(factory.flights[2].target, Child("target2/image2"));
    // The bricks of target 2 left last, so those of target 1 are expected to have landed by then
    // too.
    EXPECT_TRUE(RunUntil([&] { return panel->GetTarget(2).shown == 2; }));
    EXPECT_EQ(panel->GetTarget(1).shown, 2);
    EXPECT_EQ(Text(Child("target2/text1")), "0");
    EXPECT_EQ(Text(Child("target2/text2")), "1");
    panel->OnBrickCollected(5, 0, 3);
    EXPECT_EQ(factory.flights.size(), 4u) << "a kind no target takes flies nowhere";
}

TEST_F(TopPanelTest, TheFinaleTurnsRemainingMovesIntoBombs)
{
    // batches holds the number of bombs launched in one update, in order: 13 moves leave together,
    // 14 leave as 7 and 7.
    struct Case {
        int moves;
        std::vector<int> batches;
    };
    for (const Case& c : {Case{13, {13}}, Case{14, {7, 7}}}) {
        SCOPED_TRACE(c.moves);
        // The launches are compared with this case's moves, so the 13 of the first case must not
        // count in the second.
        factory.log.clear();
        ASSERT_TRUE(Start({{LevelParam::Moves, c.moves}}));
        std::vector<int> batches;
        int seen = 0;
        ASSERT_TRUE(RunUntil(
            [&] {
                // Sampled once per update: whatever came on top of the last sample is one batch.
                // Two batches of 7 launched within the same update would read as one of 14 and
                // fail.
                const int made = factory.Count("FlyBonusFluid");
                if (panel->GetFinalePhase() == 3 && made > seen) {
                    batches.push_back(made - seen);
                    seen = made;
                }
                // Phase 3 alone is not the end: the board also has to be at rest, with no move
                // left and one bomb launched for each.
                return panel->GetFinalePhase() == 3 && !Match().IsBusy(true) && MovesLeft() == 0 &&
                       factory.Count("FlyBonusFluid") == c.moves;
            },
            20000));
        EXPECT_EQ(batches, c.batches);
        // Had the second Start kept the old count, the second case would read 13 + 14 = 27.
        EXPECT_EQ(panel->GetFinaleBombs(), c.moves) << "the bombs of this level's finale";
        EXPECT_GE(Match().GetStats().GetParam(BoardStat::Coins), 50) << "the completion reward";
        EXPECT_EQ(Match().GetStats().GetParam(BoardStat::CoinRewardGiven), 1);
        EXPECT_FALSE(panel->LaunchRemainingMoves()) << "nothing left";
    }
}

TEST_F(TopPanelTest, TheFinaleFiresTheBonusBricksItStartsWithAndItsBombsButNoneMadeLater)
{
    // The bombs' cells are drawn from the application's generator: seeded,
    // none of them lands next to the later bomb, whatever ran before.
    Opal::SeedRand(11);
    ASSERT_TRUE(Start({{LevelParam::Moves, 2}}));
    MatchBoard& board = Match().GetBoard();
    // Set before the first update, so the brick is there when the finale begins.
    board.GetBrick(2, 2).SetKind(BrickKind::Row);
    ASSERT_TRUE(board.IsBonusBrick(2, 2));
    ASSERT_TRUE(RunUntil([&] { return panel->GetFinalePhase() >= 1; }));
    // Made after the finale started, as the falls of its firing make them.
    board.GetBrick(0, 9).SetKind(BrickKind::Bomb1);
    ASSERT_TRUE(RunUntil(
        [&] {
            return panel->GetFinalePhase() == 3 && !Match().IsBusy(true) && MovesLeft() == 0 &&
                   factory.Count("FlyBonusFluid") == 2;
        },
        20000));
    // The falls may line up a bomb of their own; that one is left too.
    int marked = 0;
    // A bonus brick that still has its mark is one that the finale should have fired and did not.
    for (int c = 0; c < board.GetColumns(); ++c)
        for (int r = 0; r < board.GetRows(); ++r)
            marked += board.IsBonusBrick(c, r) && board.GetBrick(c, r).HasFinaleMark() ? 1 : 0;
    EXPECT_FALSE(board.IsBonusBrick(2, 2));
    EXPECT_EQ(marked, 0) << "the brick it started with and its two bombs fired";
    EXPECT_TRUE(board.IsBonusBrick(0, 9)) << "the later bomb is left";
}

TEST_F(TopPanelTest, TheFinaleGoesOnWhileOrdinaryBricksKeepFalling)
{
    ASSERT_TRUE(Start({{LevelParam::Moves, 3}}));
    MatchBoard& board = Match().GetBoard();
    board.GetBrick(6, 2).SetKind(BrickKind::Row);
    // Column 0 never comes to rest, as on a board whose refills keep lining
    // up: its bottom brick goes whenever one lies there.
    bool everQuiet = false;
    // This condition also drives the board: at each update it removes the bottom brick of column 0
    // once that has settled, and the column falls again. The removal comes before the busy check,
    // so a brick that has just landed is not taken for a board at rest.
    auto finaleDone = [&] {
        MatchBrick& bottom = board.GetBrick(0, 9);
        if (bottom.IsSettled() && bottom.GetKind(false) != 0)
            board.RemoveBrick(0, 9, 0.0f);
        everQuiet = everQuiet || !Match().IsBusy(false);
        // Here marks count on every cell, whatever the brick's kind, so none may be left anywhere.
        int marked = 0;
        for (int c = 0; c < board.GetColumns(); ++c)
            for (int r = 0; r < board.GetRows(); ++r)
                marked += board.GetBrick(c, r).HasFinaleMark() ? 1 : 0;
        return panel->GetFinalePhase() == 3 && MovesLeft() == 0 && factory.Count("FlyBonusFluid") == 3 &&
               Match().GetPendingBonusCount() == 0 && marked == 0;
    };
    // 3000 updates are 30 seconds; a finale that waited for the whole board to rest would run into
    // this limit.
    EXPECT_TRUE(RunUntil(finaleDone, 3000))
        << "phase " << panel->GetFinalePhase() << ", " << factory.Count("FlyBonusFluid") << " bombs";
    EXPECT_FALSE(everQuiet) << "the board came to rest, so the test proves nothing";
    EXPECT_FALSE(board.IsBonusBrick(6, 2)) << "the bonus brick it started with fired";
    EXPECT_EQ(Match().GetStats().GetParam(BoardStat::CoinRewardGiven), 1);
}

TEST_F(TopPanelTest, AFinaleOnATimeLevelTakesFiveSecondsPerBomb)
{
    ASSERT_TRUE(Start({{LevelParam::PlayType, 1}, {LevelParam::Seconds, 7}}));
    EXPECT_TRUE(Child("TimerTime")->visible);
    EXPECT_EQ(Text(Child("Time")), "0:07");
    ASSERT_TRUE(RunUntil([&] { return panel->GetFinalePhase() >= 2 && factory.Count("FlyBonusFluid") == 2; }));
    // The first departure leaves 7 - 5 = 2, which is still above zero, so the wait ends with the
    // second at 2 - 5 = -3. The limit is not held at zero.
    ASSERT_TRUE(RunUntil([&] { return Match().GetSecondsLimit() <= 0; }));
    EXPECT_EQ(Match().GetSecondsLimit(), -3) << "two departures took five seconds each";
    EXPECT_EQ(factory.Count("FlyBonusFluid"), 2);
}

TEST_F(TopPanelTest, SkullsHalveOrDoubleWhatIsLeftAndAnEscapedButterflyTakesAll)
{
    // left is what remains of 9 moves: three skulls leave 5, the half rounded up, four leave 2 x 9
    // = 18, and the butterfly leaves 0.
    struct Case {
        const char* name;
        int32_t kind;
        int size;
        int left;
    };
    for (const Case& c : {Case{"three skulls", BrickKind::Skull, 3, 5}, Case{"four skulls", BrickKind::Skull, 4, 18},
                          Case{"butterfly", 12, 0, 0}}) {
        SCOPED_TRACE(c.name);
        // The target of 90 stays open, so no finale starts and uses up the moves that the case
        // measures.
        ASSERT_TRUE(Start({{LevelParam::Moves, 9}, {LevelParam::Collect1, 90}}));
        ASSERT_TRUE(RunUntilQuiet());
        ASSERT_EQ(MovesLeft(), 9);
        panel->OnMatchCollapsed(4, 4, c.kind, c.size, false);
        // A butterfly takes the moves when its brick is removed, so this case needs the second
        // event as well.
        if (c.kind != BrickKind::Skull)
            panel->OnBrickRemoved(4, 4, c.kind);
        ASSERT_TRUE(RunUntil([&] { return MovesLeft() != 9; }));
        EXPECT_EQ(MovesLeft(), c.left);
        EXPECT_EQ(Text(Child("Moves")), std::to_string(c.left));
    }
}

TEST_F(TopPanelTest, BonusesPayCoinsOnlyDuringTheFinaleAndFromACell)
{
    // With its target open the level has no finale, and the same event that pays below pays
    // nothing.
    ASSERT_TRUE(Start({{LevelParam::Collect1, 90}}));
    panel->OnBonusFired(3, 3, 2);
    EXPECT_EQ(factory.Count("FlyCoin"), 0);
    ASSERT_TRUE(Start({}));
    ASSERT_TRUE(RunUntil([&] { return panel->GetFinalePhase() >= 1; }));
    // Coins may already be flying in the finale, so the checks compare with this count and not
    // with zero.
    const int before = factory.Count("FlyCoin");
    // Neither a bonus without a cell, given as -1, -1, nor one of kind 14 pays; the same call with
    // cell 3, 3 and kind 2 sends three coins.
    panel->OnBonusFired(-1, -1, 2);
    panel->OnBonusFired(3, 3, 14);
    EXPECT_EQ(factory.Count("FlyCoin"), before);
    panel->OnBonusFired(3, 3, 2);
    EXPECT_EQ(factory.Count("FlyCoin"), before + 3);
}

TEST_F(TopPanelTest, APanelLeavesItsBoardAndABoardGoneFirstIsNotTouched)
{
    // Moved to another screen with its own board: it leaves the first.
    Screen other;
    auto* otherBoard = new GfxLayer();
    otherBoard->SetName("GfxBoard");
    other.AddChild(otherBoard, true);
    auto* otherHolder = Read<GameMatchObject>("<GameMatchObject/>");
    other.AddChild(otherHolder, true);
    other.InitAll();
    // RemoveChild hands the panel back without deleting it, so it can join another tree or be
    // deleted by the test.
    screen->RemoveChild(panel);
    other.AddChild(panel, true);
    panel->Init();
    EXPECT_TRUE(Match().GetListeners().size() == 1u) << "only the board's own view listens";
    EXPECT_EQ(panel->GetMatch(), &otherHolder->GetBoard()->GetMatch());
    // Taken out again before the local screen ends, and joined to the first board once more, so
    // that the deletion below concerns a panel that had been listening there.
    other.RemoveChild(panel);
    screen->AddChild(panel, true);
    panel->Init();

    // Destroyed: the board tells nobody gone.
    screen->RemoveChild(panel);
    delete panel;
    panel = nullptr;
    // Starting a level sends events to the listeners; an entry left by the deleted panel would be
    // called here.
    ASSERT_TRUE(Start({{LevelParam::Collect1, 3}}));
    EXPECT_EQ(Match().GetListeners().size(), 1u);

    // The board goes first, then a panel that had joined it.
    panel = Read<TopPanel>(kPanel);
    screen->AddChild(panel, true);
    panel->Init();
    screen->RemoveChild(holder);
    delete holder;
    // From here on Board() and Match() can no longer be used.
    holder = nullptr;
    EXPECT_EQ(panel->GetMatch(), nullptr);
    // An update without a board has to return without using the match it once had.
    panel->OnUpdate(0.01f);
}

TEST_F(TopPanelTest, InZenModeLimitsNeverChangeAndNoBombsAreLaunched)
{
    // Set before Start, because the panel chooses its timer when the level starts.
    ProfileManager::SetRelaxedMode(2);
    ASSERT_TRUE(Start({{LevelParam::Moves, 9}, {LevelParam::Collect1, 90}}));
    EXPECT_TRUE(Child("TimerZen")->visible);
    EXPECT_FALSE(Child("TimerMoves")->visible);
    ASSERT_TRUE(RunUntilQuiet());
    panel->OnMatchCollapsed(4, 4, BrickKind::Skull, 3, false);
    // Flights still leave in this mode. Once the layer is empty they have all ended, so a limit
    // that changed on landing would show in the next check.
    ASSERT_TRUE(RunUntil([&] { return factory.Count("FlyBonusFluid") == 5 && layer->IsEmpty(); }));
    EXPECT_EQ(MovesLeft(), 9);
    // Nine moves are left, so the refusal comes from the mode and not from a lack of moves.
    EXPECT_FALSE(panel->LaunchRemainingMoves());
}

// A butterfly leaving the board, into a target or away with the moves, beats
// its wings on from where its brick's clock stood.
TEST_F(TopPanelTest, AFlyingButterflyGoesOnWithItsBricksWingBeat)
{
    ASSERT_TRUE(Start({{LevelParam::CollectButterfly, 5}, {LevelParam::Moves, 9}}));
    ASSERT_TRUE(RunUntilQuiet());
    MatchBrick& brick = Match().GetBoard().GetBrick(4, 4);
    brick.SetKind(12);
    // A clock value that a newly made butterfly would not have, and one that a float holds
    // exactly.
    brick.GetWings().SetClock(7.25f);
    // The panel is called directly and the brick stays in its cell, so the second event below
    // reads the same clock.
    panel->OnBrickCollected(4, 4, 12);
    ASSERT_EQ(factory.wingClocks.size(), 1u) << "the butterfly target takes it";
    EXPECT_FLOAT_EQ(factory.wingClocks[0], 7.25f);
    panel->OnBrickRemoved(4, 4, 12);
    ASSERT_EQ(factory.wingClocks.size(), 2u);
    EXPECT_FLOAT_EQ(factory.wingClocks[1], 7.25f);
}

// Gold from a broken ground flies after half a second. Flights waiting at
// once each fly from their own cell (they wait in slots the panel reuses),
// a later one reuses a freed slot, and flights still waiting when the panel
// goes never fly.
TEST_F(TopPanelTest, GoldFliesAfterItsDelayFromItsOwnCellAndNotAfterThePanelWent)
{
    ASSERT_TRUE(Start({{LevelParam::CollectGold, 9}, {LevelParam::Moves, 20}}));
    ASSERT_TRUE(RunUntilQuiet());
    const size_t before = factory.flights.size();
    panel->OnGroundBroken(2, 3, 1, 0, 1);
    // The second ground breaks 0.2 seconds after the first, within its half second, so both
    // flights wait at once and need a slot each.
    screen->Update(0.2f);
    panel->OnGroundBroken(6, 5, 1, 0, 2);
    panel->OnGroundBroken(6, 6, 2, 0, 2);  // not its last level: no gold
    EXPECT_EQ(factory.flights.size(), before) << "nothing flies before its delay";
    ASSERT_TRUE(RunUntil([&] { return factory.flights.size() == before + 2; }, 200));
    // The cells are column 2, row 3 and column 6, row 5, so the first flight has to start further
    // left and higher up.
    const Opal::Vector2 first = factory.flights[before].from;
    const Opal::Vector2 second = factory.flights[before + 1].from;
    EXPECT_LT(first.x, second.x) << "each flight keeps the cell it was made for";
    EXPECT_LT(first.y, second.y);
    ASSERT_TRUE(RunUntil([&] { return panel->GetTarget(1).shown == 2; }));
    // The third ground, which still had a level left, is not counted.
    EXPECT_EQ(panel->GetTarget(1).counted, 2);

    // Column 4 lies between columns 2 and 6, so the new start has to lie between the two earlier
    // ones; a slot that kept its old cell would repeat one of them.
    panel->OnGroundBroken(4, 4, 1, 0, 1);
    ASSERT_TRUE(RunUntil([&] { return factory.flights.size() == before + 3; }, 200));
    EXPECT_GT(factory.flights[before + 2].from.x, first.x) << "the reused slot holds the new flight";
    EXPECT_LT(factory.flights[before + 2].from.x, second.x);

    panel->OnGroundBroken(5, 5, 1, 0, 1);
    screen->RemoveChild(panel);
    delete panel;
    panel = nullptr;
    // 100 updates are one second, twice the delay, so the flight would have left by now.
    for (int i = 0; i < 100; ++i)
        screen->Update(0.01f);
    EXPECT_EQ(factory.flights.size(), before + 3) << "a flight waiting for a gone panel stays on the ground";
}
