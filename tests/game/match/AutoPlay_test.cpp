// Whole levels played by the computer player without graphics: a level file
// made by our writer is read through the level roots, the level driver runs
// 10 ms logic steps with auto-play on until the level is won or its limit
// is reached, and the listener trace must agree with the statistics; from a
// fixed seed the play must match, step for step, a digest recorded from an
// earlier run. The effect-layer double ends each swap effect at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "engine/files/KPathRules.h"
#include "engine/math/Random.h"
#include "game/board/MatchBoard.h"
#include "game/level/LevelFile.h"
#include "game/match/GameMatch.h"
#include "tests/support/game/GameMatchDoubles.h"
#include "tests/support/game/MatchDoubles.h"
#include "tests/support/temp/TempFolder.h"

namespace {

struct PlayResult {
    std::vector<std::string> events;
    BoardStats stats;
    int steps = 0;
    int landed = 0;
    bool complete = false;
    bool limit = false;
    std::string board;
    // Every step's full board state (bricks with their motion, cells,
    // grounds), the board's flags, the possible-move count and the trace,
    // folded into one value.
    uint64_t digest = 0;
};

// FNV-1a over 32-bit values.
class Digest {
public:
    void Add(uint32_t v)
    {
        for (int i = 0; i < 4; ++i) {
            m_value ^= (v >> (8 * i)) & 0xffu;
            m_value *= 0x100000001b3ull;
        }
    }
    void Add(int32_t v) { Add(uint32_t(v)); }
    void Add(bool v) { Add(uint32_t(v)); }
    void Add(float v) { Add(std::bit_cast<uint32_t>(v)); }
    void Add(const std::string& text)
    {
        Add(uint32_t(text.size()));
        for (char c : text)
            Add(uint32_t(uint8_t(c)));
    }
    uint64_t Value() const { return m_value; }

private:
    uint64_t m_value = 0xcbf29ce484222325ull;
};

void AddStep(Digest& digest, const GameMatch& match)
{
    const MatchBoard& board = match.GetBoard();
    digest.Add(board.IsBusy());
    digest.Add(board.HasLanded());
    digest.Add(int32_t(match.GetPossibleMoveCount()));
    for (int r = 0; r < board.GetRows(); ++r) {
        for (int c = 0; c < board.GetColumns(); ++c) {
            const BoardCell& bc = board.GetBoardCell(c, r);
            const MatchBrick& b = *bc.brick;
            digest.Add(b.GetKind(true));
            digest.Add(b.GetFlags());
            digest.Add(b.GetSack());
            digest.Add(int32_t(b.GetState()));
            digest.Add(int32_t(b.GetPreviousState()));
            digest.Add(b.GetAnimations());
            digest.Add(b.IsAtRest());
            digest.Add(b.GetPosition(false).x);
            digest.Add(b.GetPosition(false).y);
            digest.Add(b.GetFadeProgress());
            digest.Add(b.GetStretch());
            digest.Add(b.GetWaitTime());
            digest.Add(bc.cell.GetLevel());
            digest.Add(bc.cell.GetFlags());
            digest.Add(bc.cell.GetAnimations());
            digest.Add(bc.cell.GetTeleportIn());
            digest.Add(bc.cell.GetTeleportOut());
            digest.Add(bc.ground.GetLevel(true));
            digest.Add(bc.ground.GetLevel(false));
            digest.Add(bc.ground.GetFlags());
        }
    }
}

// Plays the level to its end (or `maxSteps` steps) with the global random
// generator seeded with `seed`.
PlayResult Play(LevelMap map, const LevelInfo& info, int seed, int maxSteps = 60000)
{
    testsupport::EffectLayerDouble effects;
    testsupport::GameMatchListenerDouble listener;
    GameMatch match;
    match.Init(&effects);
    match.AddListener(&listener);
    Opal::SeedRand(seed);
    PlayResult r;
    if (!match.StartLevel(map, info, {1, 2, 3, 4}, nullptr, 0, true))
        return r;
    match.SetMouseVisible(true);
    match.SetAutoPlay(true);
    Digest digest;
    for (; r.steps < maxSteps; ++r.steps) {
        effects.FinishAll();
        match.Update(0.01f);
        AddStep(digest, match);
        if (match.IsBusy(true))
            continue;
        r.complete = match.IsLevelComplete(true, true);
        r.limit = match.IsLimitReached();
        if (r.complete || r.limit)
            break;
    }
    for (const std::string& e : listener.events)
        digest.Add(e);
    r.digest = digest.Value();
    r.events = listener.events;
    r.landed = listener.landed;
    r.stats = match.GetStats();
    std::ostringstream board;
    for (int y = 0; y < GameMatch::kRows; ++y)
        for (int x = 0; x < GameMatch::kColumns; ++x)
            board << match.GetBoard().GetReportedKind(x, y) << ' ';
    r.board = board.str();
    return r;
}

int Count(const std::vector<std::string>& events, const std::string& name)
{
    int n = 0;
    for (const std::string& e : events)
        n += e.rfind(name + " ", 0) == 0;
    return n;
}

// The trace tells the same story as the counters.
void ExpectTraceMatchesStats(const PlayResult& r)
{
    ASSERT_FALSE(r.events.empty());
    EXPECT_EQ(r.events.front(), "started");
    EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "started"), 1);
    EXPECT_EQ(Count(r.events, "swap"), r.stats.GetParam(BoardStat::Moves));
    EXPECT_EQ(Count(r.events, "match"), r.stats.GetParam(BoardStat::Self));
    EXPECT_EQ(Count(r.events, "layer"), r.stats.GetParam(BoardStat::Cells));
    EXPECT_EQ(Count(r.events, "wrong"), 0) << "the computer plays only listed moves";
    EXPECT_EQ(r.stats.GetParam(BoardStat::WrongSwaps), 0);
    EXPECT_GE(Count(r.events, "collected"), r.stats.GetParam(BoardStat::Bricks));
    EXPECT_GT(r.landed, 0);
    EXPECT_GT(r.stats.GetMovesUsed(false), 0);
}

class LevelRoots : public testing::Test {
protected:
    void TearDown() override
    {
        KPathRules::setGameFolder("");
        KPathRules::setUserDataFolder("");
        KPathRules::setDeveloperMode(false);
    }
};

}  // namespace

TEST_F(LevelRoots, TheComputerWinsTheFirstSampleLevelReadFromItsFile)
{
    KPathRules::setGameFolder((std::string(VELTRA_SOURCE_DIR) + "/content").c_str());
    LevelMap map;
    LevelInfo info;
    ASSERT_TRUE(LevelFile::Read(&map, info, 1, ""));
    ASSERT_EQ(info.GetParam(LevelParam::PlayType), 0);
    ASSERT_EQ(info.GetParam(LevelParam::Moves), 30);

    const PlayResult r = Play(map, info, 42);
    EXPECT_TRUE(r.complete) << "after " << r.steps << " steps, moves used " << r.stats.GetMovesUsed(false);
    EXPECT_FALSE(r.limit);
    ExpectTraceMatchesStats(r);
    EXPECT_GE(r.stats.GetParam(BoardStat::Target1), info.GetParam(LevelParam::Collect1));
    EXPECT_GE(r.stats.GetParam(BoardStat::Cells), info.GetParam(LevelParam::Solidity));
    EXPECT_LE(r.stats.GetMovesUsed(false), info.GetParam(LevelParam::Moves));
    EXPECT_GT(r.stats.GetSeconds(), 0) << "seconds count once the first move is made";
}

TEST_F(LevelRoots, ALevelSavedByTheWriterPlaysToItsEndTheSameWayForTheSameSeed)
{
    // The second sample (a time level with stones, boxes and chains), saved
    // again by the writer as level 7 of a level set and read back from there.
    TempFolder temp("autoplay");
    KPathRules::setUserDataFolder((temp / "user").c_str());
    KPathRules::setGameFolder((std::string(VELTRA_SOURCE_DIR) + "/content").c_str());
    LevelMap sample;
    LevelInfo sampleInfo;
    ASSERT_TRUE(LevelFile::Read(&sample, sampleInfo, 2, ""));
    KPathRules::setGameFolder((temp / "game").c_str());
    ASSERT_TRUE(LevelFile::Write(sample, sampleInfo, 7, "trial"));
    EXPECT_EQ(LevelFile::FindPath(7, "trial"), temp / "user" + "/levels/trial/0007.lvl");

    LevelMap map;
    LevelInfo info;
    ASSERT_TRUE(LevelFile::Read(&map, info, 7, "trial"));
    EXPECT_EQ(info.GetParam(LevelParam::Number), 7);
    EXPECT_EQ(info.GetParam(LevelParam::PlayType), 1);
    EXPECT_TRUE(info.HasFieldType(LevelFieldType::Stone));

    const PlayResult first = Play(map, info, 9);
    EXPECT_TRUE(first.complete || first.limit) << "no end after " << first.steps << " steps";
    ExpectTraceMatchesStats(first);
    if (first.limit && !first.complete) {
        EXPECT_GE(first.stats.GetSeconds(), info.GetParam(LevelParam::Seconds));
    }

    const PlayResult again = Play(map, info, 9);
    EXPECT_EQ(again.events, first.events) << "the same seed replays the same moves";
    EXPECT_EQ(again.stats, first.stats);
    EXPECT_EQ(again.steps, first.steps);
    EXPECT_EQ(again.board, first.board);
}

TEST_F(LevelRoots, TheComputerPlaysHexagonalGridsToTheirEnd)
{
    KPathRules::setGameFolder((std::string(VELTRA_SOURCE_DIR) + "/content").c_str());
    LevelMap map;
    LevelInfo info;
    ASSERT_TRUE(LevelFile::Read(&map, info, 1, ""));
    for (int grid : {2, 3}) {
        SCOPED_TRACE(grid);
        info.SetParam(LevelParam::GridType, grid);
        const PlayResult r = Play(map, info, 5);
        EXPECT_TRUE(r.complete || r.limit) << "no end after " << r.steps << " steps";
        ExpectTraceMatchesStats(r);
    }
}

TEST_F(LevelRoots, TheComputerMovesOnlyWhileTheBoardAndTheEffectsAreQuiet)
{
    KPathRules::setGameFolder((std::string(VELTRA_SOURCE_DIR) + "/content").c_str());
    LevelMap map;
    LevelInfo info;
    ASSERT_TRUE(LevelFile::Read(&map, info, 1, ""));
    testsupport::EffectLayerDouble effects;
    GameMatch match;
    match.Init(&effects);
    ASSERT_TRUE(match.StartLevel(map, info, {1, 2, 3, 4}, nullptr, 0, true));
    match.SetMouseVisible(true);
    for (int i = 0; i < 3000 && (match.IsBusy(true) || match.GetPossibleMoveCount() < 0); ++i)
        match.Update(0.01f);
    ASSERT_GT(match.GetPossibleMoveCount(), 0);

    // Off: nothing happens on a quiet board.
    match.Update(0.01f);
    EXPECT_TRUE(effects.swaps.empty());

    // On: one move, whose swap effect then holds the next one back.
    Opal::SeedRand(1);
    match.SetAutoPlay(true);
    for (int i = 0; i < 50 && effects.swaps.empty(); ++i)
        match.Update(0.01f);
    ASSERT_EQ(effects.swaps.size(), 1u);
    for (int i = 0; i < 20; ++i)
        match.Update(0.01f);
    EXPECT_EQ(effects.swaps.size(), 1u) << "no move while the swap effect runs";
    effects.FinishAll();
    match.Update(0.01f);
    EXPECT_TRUE(match.IsBusy(false)) << "the finished swap lands and resolves";
    EXPECT_EQ(effects.swaps.size(), 1u) << "no move while the board falls";
}

TEST_F(LevelRoots, ShippedLevelsPlayStepForStepAsRecorded)
{
    // Each level played by the computer from a fixed seed, compared with
    // the digest recorded when the rules last changed on purpose: any change
    // to which bricks fall, spawn or match, in which order random values are
    // drawn, which moves are listed or how bricks move and animate shows
    // here. A change meant to alter play records the new digests.
    struct Case {
        int level;
        int gridType;  // 0: the level's own
        uint64_t digest;
    };
    const Case cases[] = {
        {1, 0, 0x1be856d69a8461c0},  {1, 3, 0x681d209a056b10f3},  {2, 0, 0x5656a1e4135b775c},
        {3, 0, 0xd975c8c2adae2394},  {15, 0, 0x97785a105df423f5}, {17, 0, 0x648ced475d1be087},
        {23, 0, 0xb7e5d8b9f2bbb8ea}, {24, 0, 0x02ef17e8f448a298}, {25, 0, 0xf4060f28cee58a8f},
        {28, 0, 0xd063f2ec922de4c6},
    };
    KPathRules::setGameFolder((std::string(VELTRA_SOURCE_DIR) + "/content").c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", grid " << c.gridType);
        LevelMap map;
        LevelInfo info;
        ASSERT_TRUE(LevelFile::Read(&map, info, c.level, ""));
        if (c.gridType != 0)
            info.SetParam(LevelParam::GridType, c.gridType);
        const PlayResult r = Play(map, info, 3, 4000);
        EXPECT_GT(r.landed, 0);
        EXPECT_EQ(r.digest, c.digest) << "0x" << std::hex << r.digest;
    }
}
