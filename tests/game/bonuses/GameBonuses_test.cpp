// The bonus classes on a headless level: a 13 x 10 board, a screen with the
// three effect layers, recording effects that do to the board what the real
// ones do, and logic steps of 10 ms until everything is quiet.

#include "game/bonuses/GameBonuses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/math/Random.h"
#include "game/bonuses/BonusArea.h"
#include "game/effects/GfxLayer.h"
#include "game/kinds/BrickKinds.h"
#include "game/level/LevelMap.h"
#include "game/match/BonusIds.h"
#include "game/match/GameMatch.h"
#include "tests/support/game/AsciiLevel.h"
#include "tests/support/game/GameMatchDoubles.h"
#include "tests/support/game/GfxDoubles.h"

namespace {

// Colours 2..5 without any line, then single characters at cells.
std::vector<std::string> Picture(const std::vector<std::tuple<int, int, char>>& marks = {})
{
    std::vector<std::string> rows(GameMatch::kRows, std::string(GameMatch::kColumns, '0'));
    // Along a row the colour steps by 1 and down a column by 2, modulo 4, so equal colours never
    // touch. The '0' fill only sets the size and is overwritten everywhere.
    for (int r = 0; r < GameMatch::kRows; ++r)
        for (int c = 0; c < GameMatch::kColumns; ++c)
            rows[size_t(r)][size_t(c)] = char('2' + (c + 2 * r) % 4);
    // A mark is written column first, while the picture is indexed row first.
    for (const auto& [c, r, ch] : marks)
        rows[size_t(r)][size_t(c)] = ch;
    return rows;
}

// Numbers of a log line after its name.
std::vector<float> Numbers(const std::string& line)
{
    // Reading stops at the first word that is not a number, so "collected 6 5 1" gives 6, 5, 1.
    std::istringstream in(line);
    std::string name;
    in >> name;
    std::vector<float> out;
    float v;
    while (in >> v)
        out.push_back(v);
    return out;
}

// Fixture that owns a whole small game. The screen owns the three layers and the map only points
// at them; the driver draws on GfxBoard, and the factory and the listener record what happens.
// Tests start a level, apply a bonus, then read the logs at once for what was scheduled or after
// stepping for what was done.
class BonusTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fixed seed makes the random choices of the bonuses the same in each run.
        Opal::SeedRand(5);
        screen.AddTypeName("ScreenWidget");
        for (const char* name : {"GfxBoard", "GfxWaves", "GfxTopmost"}) {
            auto l = std::make_unique<GfxLayer>();
            l->SetName(name);
            l->SetFactory(&factory);
            l->SetParticleLibrary(&particles);
            layers[name] = l.get();
            screen.AddChild(std::move(l));
        }
        for (auto& [name, l] : layers)
            l->Init();
        board = layers["GfxBoard"];
        match.Init(board);
        InstallBonuses(match, *board);
        match.AddListener(&listener);
    }
    void TearDown() override
    {
        // Effects still running call back into the driver: they go first.
        for (auto& [name, l] : layers)
            l->DeleteAllGfx();
    }

    bool Start(const std::vector<std::string>& rows, int gridType = 1, const std::vector<std::string>& overlay = {},
               std::initializer_list<std::pair<int, int>> params = {})
    {
        // The level lives in members, so map and info stay alive for as long as the driver runs.
        // Parameters given by the caller are set after the defaults and therefore win.
        map = testsupport::MakeLevelMap(rows, overlay);
        info = LevelInfo();
        info.SetParam(LevelParam::GridType, gridType);
        info.SetParam(LevelParam::PlayType, 0);
        info.SetParam(LevelParam::Moves, 20);
        info.SetParam(LevelParam::RandomSeed, 77);
        for (const auto& [index, value] : params)
            info.SetParam(index, value);
        const bool ok = match.StartLevel(map, info, {1, 2, 3, 4, 5}, nullptr, 0, true);
        match.SetMouseVisible(true);
        // The pictures have no moves: keep the driver's rescue out of the way.
        match.SetPaused(true, false);
        // True only if the level started and the board came to rest, so a test that asserts it
        // begins on a quiet board.
        return ok && Settle();
    }

    void Step(float dt = 0.01f)
    {
        // Layers go first, so a hit that falls due in this step is on the board before the driver
        // updates.
        for (auto& [name, l] : layers)
            l->OnUpdate(dt);
        match.Update(dt);
    }
    // Steps until the board, the timed bonuses and the effects are quiet.
    bool Settle(int maxSteps = 3000)
    {
        // Up to 3000 steps of 10 ms, which is 30 s of game time. At least one step is always made,
        // and a negative move count is taken as not settled yet. Running out returns false, which
        // the callers turn into a failed assertion instead of a hang.
        for (int i = 0; i < maxSteps; ++i) {
            Step();
            if (!match.IsBusy(true) && match.GetPossibleMoveCount() >= 0)
                return true;
        }
        return false;
    }
    GameBonus& Bonus(int id) { return *match.GetBonus(id); }
    MatchBoard& Board() { return match.GetBoard(); }
    Opal::Vector2 Centre(int c, int r) { return Board().GetCellCenter(c, r); }
    // The prefix must be followed by a space or be the whole line, so "BricksMagnet" does not pick
    // up "BricksMagnetFly". It may hold an argument as well, as in "PlaySample BONUS_MAGNET_END".
    std::vector<std::string> Log(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& l : factory.log)
            if (l.rfind(prefix + " ", 0) == 0 || l == prefix)
                out.push_back(l);
        return out;
    }
    std::vector<std::string> Particles(const char* layer)
    {
        // The cast holds only while the layers take their particle sets from the library double
        // given to them in SetUp.
        auto* set = static_cast<testsupport::ParticleSetDouble*>(layers[layer]->GetParticleSet());
        std::vector<std::string> out;
        for (const auto& p : set->instances)
            out.push_back(p->name);
        return out;
    }
    int Marks()
    {
        int n = 0;
        for (int c = 0; c < Board().GetColumns(); ++c)
            for (int r = 0; r < Board().GetRows(); ++r)
                n += (Board().GetCell(c, r).GetFlags() & CellFlag::Highlight) != 0;
        return n;
    }

    // Every bonus brick on the board gets the finale's mark, as the finale
    // gives it when it starts.
    void MarkBonusBricks()
    {
        for (int c = 0; c < Board().GetColumns(); ++c)
            for (int r = 0; r < Board().GetRows(); ++r)
                if (Board().IsBonusBrick(c, r))
                    Board().GetBrick(c, r).SetFinaleMark(true);
    }

    // Members are destroyed in reverse order, so the screen with its layers goes before the
    // driver, and the factory and particle library that the layers point to go last.
    testsupport::RecordingGfxFactory factory;
    testsupport::ParticleLibraryDouble particles;
    testsupport::GameMatchListenerDouble listener;
    LevelMap map;
    LevelInfo info;
    GameMatch match;
    OpalAnimation::DisplayObject screen;
    std::map<std::string, GfxLayer*> layers;
    GfxLayer* board = nullptr;
};

}  // namespace

TEST_F(BonusTest, ABombBreaksItsAreaFromTheCentreOutwards)
{
    ASSERT_TRUE(Start(Picture()));
    ASSERT_TRUE(Bonus(BonusId::Bomb1).Apply(6, 5));
    std::vector<float> delays;
    for (const std::string& l : Log("Delay"))
        delays.push_back(Numbers(l)[0]);
    // Sorted because only the times matter here, not the order in which the effects were added.
    std::sort(delays.begin(), delays.end());
    ASSERT_EQ(delays.size(), 5u);
    EXPECT_FLOAT_EQ(delays[0], 0.0f);
    for (int i = 1; i < 5; ++i)
        EXPECT_NEAR(delays[size_t(i)], 0.2f, 1e-5f);
    EXPECT_EQ(Particles("GfxTopmost"), std::vector<std::string>{"bomb_explode1"});
    EXPECT_EQ(Particles("GfxWaves"), std::vector<std::string>{"wave_distortion1"});
    EXPECT_EQ(factory.sounds, std::vector<std::string>{"BONUS_BOMB1"});
    EXPECT_EQ(Log("ExplodeBonus").size(), 1u);
    // The first number is the brick kind; the row test below compares the same field with
    // BrickKind::Row.
    EXPECT_EQ(Numbers(Log("ExplodeBonus")[0])[0], 20.0f);

    // The centre goes on the layers' next update, the ring 0.2 s later.
    Step();
    EXPECT_EQ(listener.Count("collected 6 5"), 1);
    EXPECT_EQ(listener.Count("collected 6 4"), 0);
    ASSERT_TRUE(Settle());
    // Exactly one event for each cell of the ring shows that none is hit twice. The cell (4, 5) is
    // two away and must not be touched.
    for (const char* cell : {"6 4", "5 5", "7 5", "6 6"})
        EXPECT_EQ(listener.Count(std::string("collected ") + cell), 1) << cell;
    EXPECT_EQ(listener.Count("collected 4 5"), 0);
}

TEST_F(BonusTest, ABombOnAMissingCellOrGroundIsRefusedAndItsAreaSkipsMissingCells)
{
    // Two holes with different jobs: (0, 0) is the refused target and (7, 5) lies within the area
    // of the bomb applied at (6, 5).
    ASSERT_TRUE(Start(Picture({{0, 0, '.'}, {7, 5, '.'}})));
    EXPECT_FALSE(Bonus(BonusId::Bomb4).Apply(0, 0));
    EXPECT_FALSE(Bonus(BonusId::Bomb4).Apply(-1, 3));
    // A refusal has to come before any effect is made, so the log is still empty.
    EXPECT_TRUE(factory.log.empty());
    ASSERT_TRUE(Bonus(BonusId::Bomb1).Apply(6, 5));
    EXPECT_EQ(Log("Delay").size(), 4u);
}

TEST_F(BonusTest, TwoSwappedBombsBreakBothWideAreasTimedFromTheirMidpointAfterTheirOwnBlast)
{
    ASSERT_TRUE(Start(Picture()));
    ASSERT_TRUE(Bonus(BonusId::Bomb1).ApplySwap(5, 5, 6, 5));
    std::vector<float> delays;
    for (const std::string& l : Log("Delay"))
        delays.push_back(Numbers(l)[0]);
    // Eighteen is the union of two radius 2 diamonds on neighbouring cells, in rows of 2, 4, 6, 4
    // and 2, so shared cells get a single delay. The last 0.1 in the sum below is half a cell at
    // the 0.2 s per cell of a plain bomb.
    ASSERT_EQ(delays.size(), 18u);
    // The two swapped cells lie half a cell from the midpoint.
    EXPECT_NEAR(*std::min_element(delays.begin(), delays.end()), 0.4f + 0.05f + 0.1f, 1e-5f);
    EXPECT_EQ(Log("DoubleBombExplode").size(), 1u);
    EXPECT_EQ(factory.sounds, std::vector<std::string>{"BONUS_DOUBLE_SWAP"});
    // Takes the clock to 0.41 s, just past the 0.4 s lead that is part of the delays above.
    for (int i = 0; i < 41; ++i)
        Step();
    EXPECT_EQ(Log("ExplodeBombDebris").size(), 1u);
    EXPECT_EQ(Numbers(Log("ExplodeBombDebris")[0]).back(), 2.0f);
    EXPECT_EQ(Particles("GfxTopmost"), std::vector<std::string>{"bomb_explode1"});
}

TEST_F(BonusTest, BambooWallsInsideTheBlastBreakWithIt)
{
    // Built by hand because Start has no argument for walls. Each entry is a column, a row and a
    // wall bit: two walls on the bomb's own cell and one far away as a control.
    map = testsupport::MakeLevelMap(Picture(), {}, {{6, 5, 8}, {6, 5, 16}, {0, 0, 8}});
    info = LevelInfo();
    info.SetParam(LevelParam::GridType, 1);
    info.SetParam(LevelParam::Moves, 20);
    ASSERT_TRUE(match.StartLevel(map, info, {1, 2, 3, 4, 5}, nullptr, 0, true));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Bonus(BonusId::Bomb1).Apply(6, 5));
    // These 0.3 s cover the whole blast, whose ring breaks at 0.2 s.
    for (int i = 0; i < 30; ++i)
        Step();
    // Walls are bits of one value, so both bits are tested together; each broken wall also logs
    // its own effect, which gives the two lines below.
    EXPECT_EQ(Board().GetBoardCell(6, 5).walls & (8 | 16), 0);
    EXPECT_EQ(Board().GetBoardCell(0, 0).walls & 8, 8);
    EXPECT_EQ(Log("ExplodeBamboo").size(), 2u);
}

TEST_F(BonusTest, HammerHitsOneCellAndMarksOnlyIt)
{
    ASSERT_TRUE(Start(Picture({{3, 3, 'H'}})));
    EXPECT_TRUE(match.PreviewBonusAtPoint(Centre(4, 4).x, Centre(4, 4).y, BonusId::Hammer, true));
    EXPECT_EQ(Marks(), 1);
    // A preview with id 0 and the last argument false takes the marks away again.
    EXPECT_TRUE(match.PreviewBonusAtPoint(0, 0, 0, false));
    EXPECT_EQ(Marks(), 0);
    EXPECT_FALSE(match.PreviewBonusAtPoint(-50, -50, BonusId::Hammer, true));

    ASSERT_TRUE(match.ApplyBonusAtPoint(Centre(4, 4).x, Centre(4, 4).y, BonusId::Hammer));
    EXPECT_EQ(listener.Count("collected 4 4"), 1);
    // The event holds the column, the row and the bonus id.
    EXPECT_EQ(listener.Count("bonus 4 4 1"), 1);
    EXPECT_EQ(factory.sounds, std::vector<std::string>{"BONUS_HAMER"});
    EXPECT_EQ(Particles("GfxTopmost"), std::vector<std::string>{"hamer_explode"});
    EXPECT_EQ(match.GetStats().GetParam(BoardStat::PanelHammer), 1);

    // A hammer brick struck by another bonus does nothing.
    ASSERT_TRUE(Settle());
    // The board must be quiet first, so that nothing left from the first hit can be mistaken for
    // an effect on this brick.
    ASSERT_TRUE(Bonus(BonusId::Hammer).Apply(3, 3));
    EXPECT_EQ(Board().GetReportedKind(3, 3), BrickKind::Hammer);
    EXPECT_EQ(listener.Count("bonus 3 3"), 0);
}

TEST_F(BonusTest, ARowOrColumnWithASingleCellIsRefusedAndAFullOneBreaksEveryCell)
{
    std::vector<std::string> rows = Picture();
    // The top row keeps only (6, 0). This also opens a hole at (3, 0), which shortens the column
    // fired later.
    rows[0] = "......2......";
    ASSERT_TRUE(Start(rows));
    EXPECT_FALSE(Bonus(BonusId::Row).Apply(6, 0));
    // The preview is more lenient than the firing: it accepts the lone cell and marks it.
    EXPECT_TRUE(Bonus(BonusId::Row).Preview(6, 0));
    EXPECT_EQ(Marks(), 1);
    EXPECT_TRUE(factory.log.empty());

    ASSERT_TRUE(Bonus(BonusId::Row).Apply(3, 5));
    // After the target cell come the first and last index of the line and then 0 for a row or 1
    // for a column. The row spans 0 to 12; the column below starts at 1 because (3, 0) is missing.
    EXPECT_EQ(Log("BricksRowCol"), std::vector<std::string>{"BricksRowCol 3 5 0 12 0"});
    EXPECT_EQ(Particles("GfxTopmost"), std::vector<std::string>{"bonus_row_explode"});
    EXPECT_EQ(Numbers(Log("ExplodeBonus")[0])[0], float(BrickKind::Row));
    ASSERT_TRUE(Bonus(BonusId::Column).Apply(3, 5));
    EXPECT_EQ(Log("BricksRowCol").back(), "BricksRowCol 3 5 1 9 1");
    ASSERT_TRUE(Settle());
    int row5 = 0;
    int column3 = 0;
    for (const std::string& e : listener.events) {
        if (e.rfind("collected ", 0) != 0)
            continue;
        const std::vector<float> n = Numbers(e);
        // A comparison adds 1 when true. The cell (3, 5) lies on both lines and counts for each.
        row5 += n[1] == 5.0f;
        column3 += n[0] == 3.0f;
    }
    // Lower bounds, since the board goes on falling while it settles and may collect more on the
    // same cells.
    EXPECT_GE(row5, 13);
    EXPECT_GE(column3, 9);
}

TEST_F(BonusTest, FluidsHitAtMostFifteenCellsAndNeverOneNextToTheTarget)
{
    for (int seed : {1, 2, 3}) {
        SCOPED_TRACE(seed);
        // The log keeps growing over the levels of one test, so it is emptied before each round to
        // count that round alone.
        factory.log.clear();
        Opal::SeedRand(seed);
        ASSERT_TRUE(Start(Picture()));
        ASSERT_TRUE(Bonus(BonusId::Fluids).Apply(6, 5));
        const std::vector<std::string> flights = Log("BricksFluid");
        // The target makes the fifteenth cell; only the fourteen others get a flight.
        EXPECT_EQ(flights.size(), 14u);
        for (const std::string& f : flights) {
            const std::vector<float> n = Numbers(f);
            EXPECT_FALSE(std::abs(n[0] - 6) <= 1 && std::abs(n[1] - 5) <= 1) << f;
        }
        EXPECT_EQ(Log("PlaySample BONUS_LIGHTNING_START").size(), 14u);
        ASSERT_TRUE(Settle());
    }

    // A small board: as many as can be found within the attempts.
    std::vector<std::string> rows(GameMatch::kRows, std::string(GameMatch::kColumns, '.'));
    // Eight bricks in one row. The target (0, 0) and its neighbour (1, 0) are ruled out, which
    // leaves columns 2, 3, 9, 10, 11 and 12: six flights.
    rows[0] = "2345.....2345";
    factory.log.clear();
    ASSERT_TRUE(Start(rows));
    ASSERT_TRUE(Bonus(BonusId::Fluids).Apply(0, 0));
    EXPECT_EQ(Log("BricksFluid").size(), 6u);
}

TEST_F(BonusTest, TheMagnetRunsAroundTheCentreFromItsOwnCellAndHitsWhenThePathCloses)
{
    // One brick of kind 1: no path, T = 0.4 s.
    ASSERT_TRUE(Start(Picture({{2, 2, '1'}})));
    // Both ends of the swap are the same cell, so the path has length 0 and the hit comes at 0.6 -
    // 0.2 = 0.4 s.
    ASSERT_TRUE(Bonus(BonusId::Magnet).ApplySwap(2, 2, 2, 2));
    EXPECT_EQ(Log("BricksMagnet"), std::vector<std::string>{"BricksMagnet 2 2 0 0.4"});
    EXPECT_EQ(Log("PlaySample BONUS_MAGNET_END"), std::vector<std::string>{"PlaySample BONUS_MAGNET_END 0 0.4 0.1"});
    ASSERT_TRUE(Settle());
    EXPECT_EQ(listener.Count("collected 2 2 1"), 1);

    // A magnet at (6, 5) swapped onto a brick of kind 1 among three more.
    factory.log.clear();
    ASSERT_TRUE(Start(Picture({{6, 5, 'M'}, {7, 5, '1'}, {1, 1, '1'}, {11, 1, '1'}, {1, 8, '1'}})));
    ASSERT_TRUE(Bonus(BonusId::Magnet).ApplySwap(6, 5, 7, 5));
    const std::vector<std::string> lines = Log("LightningLine");
    // Four bricks and the magnet make a closed loop of five lines: from the magnet to the swapped
    // brick, on through the other three and back to the magnet.
    ASSERT_EQ(lines.size(), 5u);
    const Opal::Vector2 magnet = Centre(6, 5);
    const Opal::Vector2 target = Centre(7, 5);
    EXPECT_EQ(Numbers(lines[0])[0], magnet.x);
    EXPECT_EQ(Numbers(lines[0])[2], target.x);
    EXPECT_EQ(Numbers(lines[4])[2], magnet.x);
    // The stops go round the centre in one direction.
    const float cx = float(Board().GetGrid()->GetWidth()) / 2 - 5;
    const float cy = float(Board().GetGrid()->GetHeight()) / 2 - 5;
    std::vector<float> turns;
    // Only the three lines between bricks are measured; the first and the last touch the magnet,
    // which need not lie on the way round.
    for (size_t i = 1; i < 4; ++i) {
        const std::vector<float> n = Numbers(lines[i]);
        const float a = std::atan2(n[0] - cx, n[1] - cy);
        const float b = std::atan2(n[2] - cx, n[3] - cy);
        // The remainder brings the difference of two angles into half a turn either way, so
        // crossing the jump of atan2 does not flip the sign.
        turns.push_back(std::remainder(b - a, 6.2831853f));
    }
    // Either direction will do, as long as all three turns share it.
    EXPECT_TRUE(std::all_of(turns.begin(), turns.end(), [](float t) { return t > 0; }) ||
                std::all_of(turns.begin(), turns.end(), [](float t) { return t < 0; }));
    // Lines start one after the other and all stay until the end; the hit
    // time is the total less 0.2 s.
    float path = 0.0f;
    // A line starts when a point moving at 1800 units per second would have covered the lines
    // before it, so the first starts at 0 and each later one after the summed length.
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::vector<float> n = Numbers(lines[i]);
        EXPECT_NEAR(n[5], path / 1800.0f, 1e-4f);
        path += std::hypot(n[2] - n[0], n[3] - n[1]);
    }
    const float total = 0.6f + path / 1800.0f;
    EXPECT_NEAR(Numbers(lines[0])[6], total, 1e-4f);
    // One pull for each brick of kind 1, the swapped one included. The magnet gets none and is
    // already being removed.
    EXPECT_EQ(Log("BricksMagnet").size(), 4u);
    EXPECT_NEAR(Numbers(Log("BricksMagnet")[0])[3], total - 0.2f, 1e-4f);
    EXPECT_TRUE(Board().GetBrick(6, 5).IsBeingRemoved());
    ASSERT_TRUE(Settle());
    for (const char* cell : {"7 5 1", "1 1 1", "11 1 1", "1 8 1"})
        EXPECT_EQ(listener.Count(std::string("collected ") + cell), 1) << cell;
}

TEST_F(BonusTest, TheMagnetPreviewMarksEveryBrickOfTheKindAndRefusesMagnetsAndFallers)
{
    ASSERT_TRUE(Start(Picture({{6, 5, 'M'}, {7, 5, '1'}, {1, 1, '1'}, {2, 2, 'Q'}})));
    EXPECT_TRUE(Bonus(BonusId::Magnet).Preview(7, 5));
    // The two bricks of kind 1, at (7, 5) and (1, 1); the magnet itself stays unmarked.
    EXPECT_EQ(Marks(), 2);
    EXPECT_FALSE(Bonus(BonusId::Magnet).Preview(6, 5));
    EXPECT_FALSE(Bonus(BonusId::Magnet).Preview(2, 2));
    EXPECT_FALSE(Bonus(BonusId::Magnet).Apply(2, 2));
}

TEST_F(BonusTest, AMagnetBrickWithoutAFreePlainBrickActsOnTheMagnets)
{
    // The whole board is filled with bricks that the magnet cannot choose as a plain target, so
    // only the three magnets are left.
    std::vector<std::string> rows(GameMatch::kRows, std::string(GameMatch::kColumns, 'S'));
    rows[0][0] = 'M';
    rows[0][5] = 'M';
    rows[9][12] = 'M';
    ASSERT_TRUE(Start(rows));
    ASSERT_TRUE(Bonus(BonusId::Magnet).Apply(0, 0));
    EXPECT_TRUE(Log("BricksMagnetFly").empty());
    // All three magnets are pulled, the fired one at (0, 0) included, and with no target there is
    // no flight.
    EXPECT_EQ(Log("BricksMagnet").size(), 3u);
}

TEST_F(BonusTest, AMixerDroppedOffTheGridFiresAtTheTopLeftCellOrIsRefused)
{
    // Dropped off the grid, the mixer falls back to cell (0, 0). With that cell missing it is
    // refused, and no event is sent.
    ASSERT_TRUE(Start(Picture({{0, 0, '.'}})));
    EXPECT_FALSE(match.ApplyBonusAtPoint(-100, -100, BonusId::Mixer));
    EXPECT_EQ(listener.Count("bonus"), 0);

    ASSERT_TRUE(Start(Picture()));
    // Kinds are counted with their repeats: mixing may move bricks about but must not add, drop or
    // recolour any.
    std::multiset<int32_t> before;
    for (int c = 0; c < 13; ++c)
        for (int r = 0; r < 10; ++r)
            before.insert(Board().GetReportedKind(c, r));
    ASSERT_TRUE(match.ApplyBonusAtPoint(-100, -100, BonusId::Mixer));
    // The event keeps the -1, -1 of the drop, not the cell at which the mixer fired.
    EXPECT_EQ(listener.Count("bonus -1 -1 7"), 1);
    EXPECT_GT(Log("BricksExchange").size(), 10u);
    EXPECT_LE(Log("BricksExchange").size(), 32u);
    std::multiset<int32_t> after;
    int moved = 0;
    for (int c = 0; c < 13; ++c) {
        // Compared with the formula of Picture, so each cell whose colour changed counts as moved.
        // No step is needed first, as the kinds have changed by the time the call returns.
        for (int r = 0; r < 10; ++r) {
            after.insert(Board().GetReportedKind(c, r));
            moved += Board().GetReportedKind(c, r) != int32_t(2 + (c + 2 * r) % 4);
        }
    }
    EXPECT_EQ(before, after);
    EXPECT_GT(moved, 0);
    EXPECT_EQ(Particles("GfxTopmost"), (std::vector<std::string>{"shuffle_field", "bonus_mix_explode"}));
}

TEST_F(BonusTest, TheRemainingBonusBricksFireOneAtATimeEverySixTenthsOfASecond)
{
    ASSERT_TRUE(Start(Picture({{1, 1, 'R'}, {10, 8, 'C'}})));
    MarkBonusBricks();
    // Returns false although the first brick has already fired; the second waits as one pending
    // bonus.
    EXPECT_FALSE(match.ApplyBonus(-1, -1, BonusId::ExplodeBonuses, 0.0f));
    EXPECT_EQ(listener.Count("bonus"), 1);
    EXPECT_EQ(match.GetPendingBonusCount(), 1);
    // Nothing more before 0.6 s.
    for (int i = 0; i < 50; ++i)
        Step();
    // Fifty steps are 0.5 s, still short of the 0.6 s between two firings.
    EXPECT_EQ(listener.Count("bonus"), 1);
    ASSERT_TRUE(Settle());
    // Which brick goes first is random, so the two counts are added. The firing that drives them
    // reports no bonus of its own.
    EXPECT_EQ(listener.Count("bonus 1 1 9") + listener.Count("bonus 10 8 10"), 2);
    EXPECT_EQ(listener.Count("bonus -1 -1 13"), 0);

    // One left on a quiet board: it fires and nothing is queued.
    ASSERT_TRUE(Start(Picture({{4, 4, 'R'}})));
    // The new level has new bricks, so the marks have to be given again before the firing starts.
    MarkBonusBricks();
    listener.events.clear();
    EXPECT_FALSE(match.ApplyBonus(-1, -1, BonusId::ExplodeBonuses, 0.0f));
    EXPECT_EQ(listener.Count("bonus 4 4 9"), 1);
    EXPECT_EQ(match.GetPendingBonusCount(), 0);
}

namespace {

// Puts a new bomb on the board each time a bonus fires, as the falls of a
// firing make new bonus bricks on a busy board: at the next free place of a
// list of cells that no bonus of the test reaches.
class BombMaker : public GameMatchListener {
public:
    explicit BombMaker(MatchBoard& board) : m_board(board) {}
    void OnBonusFired(int, int, int) override
    {
        // With the list used up nothing more is made, so a firing that failed to end would not run
        // past the array.
        if (made.size() == kCells.size())
            return;
        // The number of bombs made so far is also the index of the next cell.
        const GridCell cell = kCells[made.size()];
        m_board.GetBrick(cell.column, cell.row).SetKind(BrickKind::Bomb1);
        made.push_back(cell);
    }
    std::vector<GridCell> made;

private:
    // None of these lies in row 1 or column 10, the two lines the test fires. Keep it so if the
    // cells are changed, or a bomb could be hit and not be found at the end.
    static constexpr std::array<GridCell, 5> kCells{{{0, 9}, {3, 9}, {6, 9}, {0, 6}, {3, 6}}};
    MatchBoard& m_board;
};

}  // namespace

TEST_F(BonusTest, TheRemainingBonusFiringTakesOnlyTheMarkedBricks)
{
    // The row and the column bonus have the finale's mark; a bomb on the
    // board without it and the bombs made while the firing runs stay.
    ASSERT_TRUE(Start(Picture({{1, 1, 'R'}, {10, 8, 'C'}, {6, 6, 'B'}})));
    MarkBonusBricks();
    // Marking covers all bonus bricks, so the mark is taken back from the one bomb that must stay.
    Board().GetBrick(6, 6).SetFinaleMark(false);
    BombMaker maker(Board());
    match.AddListener(&maker);
    listener.events.clear();
    EXPECT_FALSE(match.ApplyBonus(-1, -1, BonusId::ExplodeBonuses, 0.0f));
    ASSERT_TRUE(Settle());
    // The maker is a local object and the driver outlives it, so it must be taken off before the
    // test returns.
    match.RemoveListener(&maker);
    EXPECT_EQ(listener.Count("bonus 1 1 9"), 1);
    EXPECT_EQ(listener.Count("bonus 10 8 10"), 1);
    EXPECT_EQ(listener.Count("bonus"), 2) << "only the two marked bricks fire";
    EXPECT_EQ(match.GetPendingBonusCount(), 0) << "and the firing ends";
    // Two firings make two bombs, which also shows that the maker was really called.
    EXPECT_EQ(maker.made.size(), 2u);
    // The unmarked bomb joins the list so that one loop checks all three.
    maker.made.push_back({6, 6});
    for (const GridCell& cell : maker.made) {
        SCOPED_TRACE(testing::Message() << cell.column << "," << cell.row);
        EXPECT_TRUE(Board().IsBonusBrick(cell.column, cell.row));
    }
}

TEST_F(BonusTest, TheNoMovesLaserAndTheMadeBombHitAndTurnARandomPlainBrick)
{
    ASSERT_TRUE(Start(Picture({{4, 4, 'R'}})));
    ASSERT_TRUE(match.ApplyBonus(-1, -1, BonusId::NoMoves, 0.0f));
    ASSERT_EQ(Log("MatchLazer").size(), 1u);
    EXPECT_EQ(factory.sounds.back(), "BONUS_LAZER");
    const std::vector<float> cell = Numbers(Log("MatchLazer")[0]);
    // The laser picks its own target, and the only bonus brick on the board must not be chosen.
    EXPECT_FALSE(cell[0] == 4 && cell[1] == 4);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(listener.Count("collected " + std::to_string(int(cell[0])) + " " + std::to_string(int(cell[1]))), 1);

    // The offset counts up from the first bomb, so 2 gives the third. The cell is given here,
    // unlike the call with -1, -1 below, which picks one at random and has to be searched for.
    ASSERT_TRUE(match.ApplyBonus(2, 3, BonusId::MakeBonus20 + 2, 0.0f));
    EXPECT_EQ(Board().GetReportedKind(2, 3), BrickKind::Bomb3);
    ASSERT_TRUE(match.ApplyBonus(-1, -1, BonusId::MakeBonus23, 0.0f));
    int bombs = 0;
    for (int c = 0; c < 13; ++c)
        for (int r = 0; r < 10; ++r)
            bombs += Board().GetReportedKind(c, r) == BrickKind::Bomb4;
    EXPECT_EQ(bombs, 1);
    // One collapse effect and one wave for each of the two bombs made.
    EXPECT_EQ(Particles("GfxBoard").size(), 2u);
    EXPECT_EQ(Particles("GfxWaves"),
              (std::vector<std::string>{"match_collapse_distortion", "match_collapse_distortion"}));
}

TEST_F(BonusTest, TheFieldExplosionBreaksEveryCellLaterTheFartherFromTheFirstBrick)
{
    ASSERT_TRUE(Start(Picture({{0, 0, '.'}})));
    ASSERT_TRUE(Bonus(BonusId::ExplodeField).ApplySwap(3, 4, 4, 4));
    const std::vector<std::string> hits = Log("ExplodeDelay");
    // The board has 130 cells and one is missing.
    EXPECT_EQ(hits.size(), 129u);
    for (const std::string& h : hits) {
        const std::vector<float> n = Numbers(h);
        // Distances count from the first swapped cell: (3, 4) itself goes at 1 s, while (12, 9) is
        // about 10.3 cells away and goes at about 1.69 s.
        EXPECT_NEAR(n[2], std::hypot(n[0] - 3, n[1] - 4) / 15 + 1, 1e-5f) << h;
    }
    EXPECT_EQ(factory.sounds, std::vector<std::string>{"BONUS_EXPLOSION"});
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Particles("GfxTopmost"), std::vector<std::string>{"bomb_explode5"});
    EXPECT_GE(listener.Count("collected"), 129);
}

TEST_F(BonusTest, SwappingTwoBombFourBricksSetsOffTheFieldExplosionThroughTheDriver)
{
    ASSERT_TRUE(Start(Picture({{5, 5, 'B'}, {6, 5, 'B'}})));
    // Pressing two neighbouring cells one after the other makes the swap, so this goes through the
    // driver's own choice of bonus and not through a direct ApplySwap.
    match.OnCellDown(5, 5);
    match.OnCellDown(6, 5);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(match.GetStats().GetParam(BoardStat::BigExplosions), 1);
    EXPECT_EQ(Log("DoubleExplode").size(), 1u);
    // All 130 cells less the two bombs, which need not be reported as collected.
    EXPECT_GE(listener.Count("collected"), 128);
}

TEST_F(BonusTest, ANewLevelOrAHiddenBoardClearsTheEffectsWithoutCountingTheirHitsInTheNewLevel)
{
    ASSERT_TRUE(Start(Picture()));
    ASSERT_TRUE(Bonus(BonusId::Bomb2).Apply(6, 5));
    EXPECT_FALSE(board->IsIdle());
    // Starts the next level while the bomb's delayed hits are still waiting. They must be dropped,
    // or the new level's brick count would not be 0.
    ASSERT_TRUE(Start(Picture()));
    EXPECT_EQ(match.GetStats().GetParam(BoardStat::Bricks), 0);
    EXPECT_EQ(match.GetPendingBonusCount(), 0);

    ASSERT_TRUE(Bonus(BonusId::Row).Apply(3, 5));
    // An effect of 5 s on a second layer shows that hiding the board clears all the layers, not
    // just the one the row fires on.
    layers["GfxWaves"]->AddGfx(std::make_unique<testsupport::RecordingGfx>("wave", 5.0f));
    match.SetVisible(false);
    for (auto& [name, l] : layers)
        EXPECT_TRUE(l->IsEmpty()) << name;
}

TEST_F(BonusTest, ABlastPushesTheBricksAroundItOutsideItsAreaAndLightBricksEverywhere)
{
    // The overlay's sixth line puts a chain at column 7 of row 5, a cell inside the blast.
    map = testsupport::MakeLevelMap(Picture({{6, 3, 'Q'}}), {"", "", "", "", "", "       c"});
    info = LevelInfo();
    info.SetParam(LevelParam::GridType, 1);
    info.SetParam(LevelParam::Moves, 20);
    ASSERT_TRUE(match.StartLevel(map, info, {1, 2, 3, 4, 5}, nullptr, 0, true));
    match.SetPaused(true, false);
    ASSERT_TRUE(Settle());
    // The push is read right after this call, before any step, so it has to be set when the bomb
    // is applied and not when the bricks break.
    ASSERT_TRUE(Bonus(BonusId::Bomb1).Apply(6, 5));
    const auto pushed = [this](int c, int r) {
        return (Board().GetBrick(c, r).GetAnimations() & BrickAnim::Push) != 0;
    };
    // Radius 1 is the blast and radius 3 the push; a chained brick is pushed
    // inside the blast too.
    EXPECT_TRUE(pushed(6, 7));
    EXPECT_TRUE(pushed(8, 5));
    EXPECT_TRUE(pushed(6, 3));
    EXPECT_TRUE(pushed(7, 5));
    // A plain brick in the blast is going to break and is not pushed; (10, 5) is four cells away
    // and beyond the push.
    EXPECT_FALSE(pushed(6, 4));
    EXPECT_FALSE(pushed(10, 5));
}

TEST_F(BonusTest, AFiredMagnetBrickFliesToARandomPlainBrickAndPullsItsKind)
{
    ASSERT_TRUE(Start(Picture({{6, 5, 'M'}})));
    ASSERT_TRUE(Bonus(BonusId::Magnet).Apply(6, 5));
    ASSERT_EQ(Log("BricksMagnetFly").size(), 1u);
    EXPECT_TRUE(Log("BricksMagnet").empty());
    // Runs 0.31 s, enough for the flight to land. In the picture colours 3 and 5 have 30 bricks
    // each and 2 and 4 have 35, one of which the magnet replaced, so 30 is the least that any
    // target can give.
    for (int i = 0; i < 31; ++i)
        Step();
    // The kind on arrival: a quarter of the picture's 130 cells.
    EXPECT_GE(Log("BricksMagnet").size(), 30u);
    ASSERT_TRUE(Settle());
}

TEST_F(BonusTest, AChainFliesOntoARandomBrickOnlyWhileMoreThanOneMoveIsLeft)
{
    ASSERT_TRUE(Start(Picture()));
    EXPECT_FALSE(match.ChainRandomBrick());
    EXPECT_TRUE(Log("FlyChain").empty());

    // Two separate moves: dropping the brick at (2, 8) completes three in row 9, and lifting the
    // one at (12, 1) completes three in row 0.
    ASSERT_TRUE(Start(Picture({{0, 9, '1'}, {1, 9, '1'}, {2, 8, '1'}, {10, 0, '1'}, {11, 0, '1'}, {12, 1, '1'}})));
    ASSERT_GT(match.GetPossibleMoveCount(), 1);
    int found = 0;
    for (int i = 0; i < 20; ++i)
        found += match.ChainRandomBrick();
    // A call may fail to find a brick, so only more than half of the twenty must succeed; each
    // success adds exactly one flight.
    EXPECT_GT(found, 10);
    EXPECT_EQ(int(Log("FlyChain").size()), found);
    // Another 0.2 s so that chains have time to land before the cells are counted.
    for (int i = 0; i < 20; ++i)
        Step();
    int chained = 0;
    for (int c = 0; c < 13; ++c)
        for (int r = 0; r < 10; ++r)
            chained += Board().GetChainLevel(c, r) > 0;
    // This counts chained cells, not flights, so it is not compared with the number found.
    EXPECT_GT(chained, 0);
}
