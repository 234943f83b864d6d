// Every level the game ships is won by the computer player, headless, within
// its limit: the levels of content/levels read through the level roots and
// played in the program's configuration (tests/support/game/LevelPlayer.h)
// with five seeds of the player's choices each. One test per level, so that
// the levels run side by side under ctest. And together, with the same five
// seeds, the levels make the driver fire each of its board effects at least
// once (the fluids' ribbons on their mesh strips among them): most of them in
// the computer's play, the rest when a person does on a shipped level what the
// computer player never does.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/files/KPathRules.h"
#include "game/kinds/BrickKinds.h"
#include "game/level/LevelFile.h"
#include "game/match/BonusIds.h"
#include "tests/support/game/ShippedLevels.h"
#include "tests/support/game/LevelPlayer.h"

namespace {

class LevelSet : public testing::TestWithParam<int> {
protected:
    void SetUp() override { KPathRules::setGameFolder((std::string(VELTRA_SOURCE_DIR) + "/content").c_str()); }
    void TearDown() override { KPathRules::setGameFolder(""); }
};

}  // namespace

TEST_P(LevelSet, TheComputerWinsWithinItsLimit)
{
    const int level = GetParam();
    LevelMap map;
    LevelInfo info;
    ASSERT_TRUE(LevelFile::Read(&map, info, level, "")) << level;
    const bool timed = info.GetParam(LevelParam::PlayType) == 1;
    for (int seed = 1; seed <= 5; ++seed) {
        SCOPED_TRACE(testing::Message() << "level " << level << " seed " << seed);
        testsupport::LevelPlayer player;
        const testsupport::LevelPlay r = player.Play(map, info, seed);
        ASSERT_TRUE(r.started);
        EXPECT_EQ(r.emptyAtStart, 0) << "a level starts with every open cell dealt a brick, not " << r.firstEmpty.column
                                     << "," << r.firstEmpty.row;
        EXPECT_TRUE(r.won) << "limit " << r.limit << " after " << r.steps << " steps, " << r.butterfliesEscaped
                           << " butterflies escaped";
        std::printf("level %d seed %d: %s, %d of %d %s\n", level, seed, r.won ? "won" : "LOST",
                    timed ? r.seconds : r.movesUsed, r.allowed, timed ? "seconds" : "moves");
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, LevelSet, testing::ValuesIn(testsupport::ListShippedLevels()),
                         [](const testing::TestParamInfo<int>& p) {
                             char name[16];
                             std::snprintf(name, sizeof(name), "Level%04d", p.param);
                             return std::string(name);
                         });

namespace {

class LevelSetEffects : public testing::Test {
protected:
    void SetUp() override { KPathRules::setGameFolder((std::string(VELTRA_SOURCE_DIR) + "/content").c_str()); }
    void TearDown() override { KPathRules::setGameFolder(""); }
};

// The board effects the level driver and its board rules make, by the name
// of the factory's entry (game/effects/GfxFactory.h). Not among them: the
// plain change of a brick's kind, which nothing in the game makes.
const char* const kDriverEffects[] = {
    "BricksSwap",     "MatchCollapse", "BricksFluid",     "BricksMagnet",      "BricksMagnetFly",
    "BricksRowCol",   "LightningLine", "ExplodeBonus",    "ExplodeBombDebris", "DoubleBombExplode",
    "BricksTeleport", "BricksPath",    "ChangeButterfly", "ExplodeSack",       "ExplodeGround",
    "ExplodeLocker",  "ExplodeBox",    "ExplodeIce",      "ExplodeChain",      "ExplodeBrickStone",
    "ExplodeBrick",   "ExplodeCell",   "ExplodeLocked",   "ExplodeBamboo",     "MatchLazer",
    "ExplodeStatue",  "HintsBrick",    "DoubleExplode",   "ExplodeDelay",      "BricksExchange",
    "FlyChain",
};

void Collect(const testsupport::LevelPlayer& player, std::set<std::string>& seen)
{
    for (const std::string& line : player.factory.log)
        seen.insert(line.substr(0, line.find(' ')));
    seen.insert(player.factory.unmade.begin(), player.factory.unmade.end());
}

// Whether the player's factory was asked for the effect (made or not).
bool Shows(const testsupport::LevelPlayer& player, const char* effect)
{
    const std::vector<std::string>& unmade = player.factory.unmade;
    return player.factory.Count(effect) > 0 || std::find(unmade.begin(), unmade.end(), effect) != unmade.end();
}

bool ReadShipped(int level, LevelMap& map, LevelInfo& info)
{
    const bool read = LevelFile::Read(&map, info, level, "");
    EXPECT_TRUE(read) << "level " << level << " does not read";
    return read;
}

// Two neighbouring bonus bricks that set off the field explosion when swapped
// together (two bombs of the fourth size or two magnets); false without.
bool FindFieldExplosionPair(const MatchBoard& board, GridCell& a, GridCell& b)
{
    for (int row = 0; row < board.GetRows(); ++row) {
        for (int column = 0; column < board.GetColumns(); ++column) {
            const int32_t kind = board.GetBrick(column, row).GetKind(true);
            if (kind != BrickKind::Bomb4 && kind != BrickKind::Magnet)
                continue;
            for (const GridCell n : {GridCell{column + 1, row}, GridCell{column, row + 1},
                                     GridCell{column + 1, row + 1}, GridCell{column - 1, row + 1}}) {
                if (n.column < 0 || n.column >= board.GetColumns() || n.row >= board.GetRows() ||
                    !board.AreNeighbours({column, row}, n, false) ||
                    board.GetBrick(n.column, n.row).GetKind(true) != kind)
                    continue;
                a = {column, row};
                b = n;
                return true;
            }
        }
    }
    return false;
}

// What a person does on the shipped levels and the computer player never
// does: waits for the hint, swaps two big bonus bricks together and drops
// the mixer from the bonus panel. The flying chain is the gameplay screen's
// answer to a run of refused swaps, which the screen asks of the driver
// (GameMatch::ChainRandomBrick); the driver alone never flies one.
void PlayAsAPerson(std::set<std::string>& seen)
{
    const std::vector<int> levels = testsupport::ListShippedLevels();
    ASSERT_FALSE(levels.empty());
    constexpr int kSeed = 1;
    {
        SCOPED_TRACE("a person who waits on the first level is shown a move");
        LevelMap map;
        LevelInfo info;
        ASSERT_TRUE(ReadShipped(levels.front(), map, info));
        testsupport::LevelPlayer player;
        ASSERT_TRUE(player.Start(map, info, kSeed).started);
        EXPECT_TRUE(player.StepUntil([&] { return Shows(player, "HintsBrick"); }, 3 * GameMatch::kHintTicks));
        Collect(player, seen);
    }
    {
        SCOPED_TRACE("a person swaps two big bonus bricks of a shipped level together");
        bool found = false;
        for (int level : levels) {
            LevelMap map;
            LevelInfo info;
            ASSERT_TRUE(ReadShipped(level, map, info));
            testsupport::LevelPlayer player;
            ASSERT_TRUE(player.Start(map, info, kSeed).started);
            GridCell a;
            GridCell b;
            if (!FindFieldExplosionPair(player.match.GetBoard(), a, b))
                continue;
            found = true;
            ASSERT_TRUE(player.StepUntil([&] { return !player.match.IsBusy(true); }, 1000));
            player.match.OnCellDown(a.column, a.row);
            player.match.OnCellDown(b.column, b.row);
            EXPECT_TRUE(player.StepUntil([&] { return Shows(player, "DoubleExplode"); }, 100)) << "level " << level;
            player.StepUntil([&] { return !player.match.IsBusy(true); }, 2000);
            Collect(player, seen);
            break;
        }
        EXPECT_TRUE(found) << "no shipped level has two bombs of the fourth size or two magnets side by side";
    }
    {
        SCOPED_TRACE("a person drops the mixer on the first level, then a chain flies onto a brick");
        LevelMap map;
        LevelInfo info;
        ASSERT_TRUE(ReadShipped(levels.front(), map, info));
        testsupport::LevelPlayer player;
        ASSERT_TRUE(player.Start(map, info, kSeed).started);
        ASSERT_TRUE(player.StepUntil([&] { return player.match.GetPossibleMoveCount() > 1; }, 1000));
        // Dropped from the panel onto the board's centre cell.
        const Opal::Vector2 centre = player.match.GetCellPosition(-1, -1);
        EXPECT_TRUE(player.match.ApplyBonusAtPoint(centre.x, centre.y, BonusId::Mixer));
        player.StepUntil([&] { return !player.match.IsBusy(true); }, 2000);
        ASSERT_TRUE(player.StepUntil([&] { return player.match.GetPossibleMoveCount() > 1; }, 1000));
        EXPECT_TRUE(player.match.ChainRandomBrick());
        player.StepUntil([&] { return !player.match.IsBusy(true); }, 1000);
        Collect(player, seen);
    }
}

}  // namespace

// The levels are played in order until every effect was seen, so the test's
// time does not grow with the set.
TEST_F(LevelSetEffects, TheShippedLevelsTogetherShowEveryBoardEffect)
{
    std::set<std::string> seen;
    PlayAsAPerson(seen);
    auto allSeen = [&seen] {
        return std::all_of(std::begin(kDriverEffects), std::end(kDriverEffects),
                           [&seen](const char* effect) { return seen.count(effect) == 1; });
    };
    for (int level : testsupport::ListShippedLevels()) {
        if (allSeen())
            break;
        LevelMap map;
        LevelInfo info;
        ASSERT_TRUE(ReadShipped(level, map, info));
        for (int seed = 1; seed <= 5; ++seed) {
            testsupport::LevelPlayer player;
            (void)player.Play(map, info, seed);
            Collect(player, seen);
        }
    }
    for (const char* effect : kDriverEffects)
        EXPECT_EQ(seen.count(effect), 1u) << effect << " is shown by no shipped level";
}
