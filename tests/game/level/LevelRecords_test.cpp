// Level parameters, cell map and statistics: their binary forms and counters.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/level/BoardStats.h"
#include "game/level/LevelInfo.h"
#include "game/level/LevelMap.h"
#include "sources/opal/buffer/Buffer.h"
#include "tests/support/game/AsciiLevel.h"
#include "tests/support/log/LogCapture.h"

namespace {

// Copies the written bytes out, from the data start up to the data size, so that two buffers can
// be compared by content alone, whatever their read positions.
std::vector<uint8_t> Bytes(const Opal::Buffer& b)
{
    return std::vector<uint8_t>(b.GetData(), b.GetData() + b.GetDataSize());
}

// Four columns by three rows, twelve cells, with at least one object for every counter the tests
// below ask about. The binary size checks depend on these dimensions, and the counter test depends
// on the exact letters, so a change here means new numbers there.
LevelMap SampleMap()
{
    LevelMap map = testsupport::MakeLevelMap({"12.3", "0SKQ", "P9Ya"}, {" L c", "G  N", "2I X"},
                                             {{0, 0, 1}, {1, 1, 16 | 2}}, {{2, 1, 3, 0}, {3, 2, 0, 3}});
    // The value 4 still counts as one in CountSacks, which goes by cells and not by the amount
    // stored in them.
    map.CellAt(1, 0)->sack = 4;
    map.CellAt(0, 0)->kind = -2;  // sign extension survives
    map.CellAt(3, 0)->groundFlags = 4;
    return map;
}

}  // namespace

TEST(LevelMap, BinaryFormRoundTripsByteForByte)
{
    // The saved flag is set so that the comparison of the two maps also covers a value outside the
    // cells.
    LevelMap map = SampleMap();
    map.SetSaved(true);
    Opal::Buffer first;
    map.Write(first);
    // Five header bytes (version, then width and height as 16-bit values), 20 bytes for each of
    // the 4 x 3 = 12 cells, and 3 closing bytes, the last two of which hold the end marker: 248 in
    // all.
    ASSERT_EQ(first.GetDataSize(), 5 + 20 * 12 + 3);
    LevelMap back;
    ASSERT_TRUE(back.Read(first));
    EXPECT_EQ(back, map);
    // Equality of the maps alone would miss a field that the comparison skips, so the map read
    // back is written once more and its bytes are compared too.
    Opal::Buffer second;
    back.Write(second);
    EXPECT_EQ(Bytes(first), Bytes(second));
}

TEST(LevelMap, PathFieldsAreNotStored)
{
    LevelMap map = SampleMap();
    // Both fields are given nonzero values before writing. The map read back must show 0 in them,
    // while the source map still reports 3 as its highest path index, which proves that the loss
    // happens in the binary form.
    map.CellAt(1, 1)->pathIndex = 3;
    map.CellAt(1, 1)->pathCode = 7;
    Opal::Buffer b;
    map.Write(b);
    LevelMap back;
    ASSERT_TRUE(back.Read(b));
    EXPECT_EQ(back.CellAt(1, 1)->pathIndex, 0);
    EXPECT_EQ(back.CellAt(1, 1)->pathCode, 0);
    EXPECT_EQ(back.GetMaxPathIndex(), 0);
    EXPECT_EQ(map.GetMaxPathIndex(), 3);
}

TEST(LevelMap, EveryTruncationFailsCleanly)
{
    const LevelMap map = SampleMap();
    Opal::Buffer whole;
    map.Write(whole);
    const std::vector<uint8_t> bytes = Bytes(whole);
    testsupport::LogCapture log;
    // Starts at zero bytes: an empty buffer is a failed read for a map, although LevelInfo accepts
    // one. The cells end at byte 245, so for the cuts at 245, 246 and 247 all cells are present
    // and only the closing bytes are short. Those cuts must fail as well, but nothing is asked
    // about their cells.
    for (size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        Opal::Buffer cut;
        cut.SetData(bytes.data(), int(n));
        LevelMap back;
        EXPECT_FALSE(back.Read(cut));
        // A size whose cells are not all there allocates nothing.
        if (n < 5 + 20 * 12) {
            EXPECT_EQ(back.CellAt(0, 0), nullptr);
        }
    }
}

TEST(LevelMap, HugeOrNegativeSizesAreRefusedBeforeAllocation)
{
    struct Case {
        int16_t width;
        int16_t height;
        const char* log;
    };
    // The first size would need 32767 x 32767 x 20 bytes, about 21 thousand million, which
    // overflows a 32-bit product, so a check done in 32 bits could let it pass. The last is a
    // modest size that is merely larger than the data: 400 cells need 8000 bytes.
    const Case cases[] = {
        {32767, 32767, "do not fit"},
        {-1, 10, "negative size"},
        {13, -32768, "negative size"},
        {400, 1, "do not fit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // A fresh capture for each case, so that a message from an earlier case cannot satisfy
        // this one.
        testsupport::LogCapture log;
        Opal::Buffer b;
        b.WriteByte(1);
        b.WriteInt16(c.width);
        b.WriteInt16(c.height);
        // 200 bytes of cell data, enough for ten cells. The refusal therefore comes from comparing
        // the declared size with what is left, not from an empty buffer.
        for (int i = 0; i < 100; ++i)
            b.WriteInt16(0);
        LevelMap map;
        EXPECT_FALSE(map.Read(b));
        // A refused map stays at width 0 and does not keep the width from the header.
        EXPECT_EQ(map.GetWidth(), 0);
        EXPECT_TRUE(log.contains(c.log)) << log.text();
    }
}

TEST(LevelMap, VersionAndEndMarker)
{
    Opal::Buffer b;
    LevelMap map = SampleMap();
    map.Write(b);
    std::vector<uint8_t> bytes = Bytes(b);
    testsupport::LogCapture log;
    {
        std::vector<uint8_t> v = bytes;
        // Only the version byte differs from a readable record, so the failure can have no other
        // cause.
        v[0] = 2;
        Opal::Buffer in;
        in.SetDataVector(v);
        LevelMap m;
        EXPECT_FALSE(m.Read(in));
    }
    {
        std::vector<uint8_t> v = bytes;
        // The second byte from the end belongs to the end marker. Everything before it is intact,
        // so the read gets through all the cells before it fails.
        v[v.size() - 2] = 254;
        Opal::Buffer in;
        in.SetDataVector(v);
        LevelMap m;
        EXPECT_FALSE(m.Read(in));
        EXPECT_TRUE(log.contains("end marker"));
    }
    {
        std::vector<uint8_t> v = bytes;
        v[0] = 0;  // version 0 is read as well
        Opal::Buffer in;
        in.SetDataVector(v);
        LevelMap m;
        EXPECT_TRUE(m.Read(in));
    }
}

TEST(LevelMap, ResizeAndAccessors)
{
    LevelMap map;
    // A map with one zero dimension keeps both numbers but has no cells, so each accessor must
    // report failure and not touch storage.
    map.Resize(0, 5);
    EXPECT_EQ(map.GetWidth(), 0);
    EXPECT_EQ(map.GetHeight(), 5);
    EXPECT_EQ(map.CellAt(0, 0), nullptr);
    LevelCell cell;
    EXPECT_FALSE(map.GetCell(0, 0, cell));
    EXPECT_FALSE(map.SetCell(0, 0, cell));
    map.Resize(2, 2);
    cell.kind = 7;
    EXPECT_TRUE(map.SetCell(1, 1, cell));
    // In a 2 x 2 map the valid indexes are 0 and 1, so x = 2 is the first one past the edge.
    // Without a bound on x itself, a flat index could land in another row or beyond the cells.
    EXPECT_FALSE(map.SetCell(2, 1, cell));
    EXPECT_FALSE(map.SetCell(-1, 1, cell));
    LevelCell out;
    EXPECT_TRUE(map.GetCell(1, 1, out));
    EXPECT_EQ(out.kind, 7);
}

TEST(LevelMap, Counters)
{
    const LevelMap map = SampleMap();
    EXPECT_EQ(map.CountLockerLayers(), 1);
    EXPECT_EQ(map.CountChainLayers(), 1);
    EXPECT_EQ(map.CountFrozenLayers(), 1);
    EXPECT_EQ(map.CountBoxLayers(), 1);
    EXPECT_EQ(map.CountButterflies(), 2);  // 'Y' and 'a'
    EXPECT_EQ(map.CountFallers(), 1);
    EXPECT_EQ(map.CountStones(), 1);
    EXPECT_EQ(map.CountSacks(), 1);
    EXPECT_EQ(map.CountGround(), 1);
    EXPECT_EQ(map.CountGroundFlag4(), 1);
    EXPECT_EQ(map.CountPuzzleLayers(), 1);
    EXPECT_EQ(map.CountTeleports(), 1);
    EXPECT_EQ(map.CountWalls(1), 2);
    EXPECT_EQ(map.CountWalls(2), 1);
    // Argument 0 counts the walls of both kinds together, 2 + 1. The sample sets three wall bits
    // over two cells, so walls are counted by bit and not by cell.
    EXPECT_EQ(map.CountWalls(0), 3);
}

TEST(LevelInfo, RoundTripAndSeedAboveInt16)
{
    LevelInfo info;
    for (int i = 0; i < LevelParam::Count; ++i)
        info.SetParam(i, i * 3 - 7);
    // Set after the loop, which would otherwise overwrite it. 40000 does not fit a signed 16-bit
    // value and comes back as -25536.
    info.SetParam(LevelParam::RandomSeed, 40000);
    info.AddFieldType(LevelFieldType::Teleports);
    Opal::Buffer b;
    info.Write(b);
    // One version byte, a 16-bit count and 35 values of 16 bits: 73 bytes.
    ASSERT_EQ(b.GetDataSize(), 3 + 2 * 35);
    LevelInfo back;
    ASSERT_TRUE(back.Read(b));
    // Low 16 bits, read back sign-extended; field types are not stored.
    EXPECT_EQ(back.GetParam(LevelParam::RandomSeed), 40000 - 65536);
    EXPECT_EQ(back.GetParam(LevelParam::Number), -7);
    EXPECT_FALSE(back.HasFieldType(LevelFieldType::Teleports));
    Opal::Buffer again;
    back.Write(again);
    // The seed has changed sign, yet its low 16 bits are the same, so the second writing gives
    // identical bytes.
    EXPECT_EQ(Bytes(b), Bytes(again));
}

TEST(LevelInfo, CountOfFortyReadsThirtyFiveAndLeavesTheRest)
{
    // A record that declares more values than LevelInfo holds is accepted. Index 34, the last one
    // kept, receives 100 + 34 = 134.
    Opal::Buffer b;
    b.WriteByte(1);
    b.WriteInt16(40);
    for (int i = 0; i < 40; ++i)
        b.WriteInt16(int16_t(100 + i));
    LevelInfo info;
    ASSERT_TRUE(info.Read(b));
    EXPECT_EQ(info.GetParam(34), 134);
    // The read position is counted in bits, hence the division. Reading stops after 73 bytes, and
    // the five surplus values, 10 bytes, stay unread for the caller.
    EXPECT_EQ(b.GetReadPosition() / 8, 3 + 2 * 35);
    // Out-of-range indexes read 0 and write nothing.
    info.SetParam(35, 9);
    EXPECT_EQ(info.GetParam(35), 0);
    EXPECT_EQ(info.GetParam(-1), 0);
}

TEST(LevelInfo, EmptyReadsAsZerosWrongVersionFails)
{
    LevelInfo info;
    // A value is set first to show that reading an empty buffer clears what the object held and
    // does not just leave it alone.
    info.SetParam(4, 20);
    Opal::Buffer empty;
    EXPECT_TRUE(info.Read(empty));
    EXPECT_EQ(info.GetParam(4), 0);
    testsupport::LogCapture log;
    Opal::Buffer wrong;
    wrong.WriteByte(2);
    EXPECT_FALSE(info.Read(wrong));
    EXPECT_TRUE(log.contains("LevelInfo::Read"));
}

// A block that declares more values than it holds is short, not a success:
// every truncation of a written record fails, with a log line, and keeps
// the values read before the cut.
TEST(LevelRecords, DeclaredValuesThatAreMissingFailTheRead)
{
    LevelInfo info;
    for (int i = 0; i < LevelParam::Count; ++i)
        info.SetParam(i, i + 1);
    BoardStats stats;
    for (int i = 0; i < BoardStat::Count; ++i)
        stats.SetParam(i, i + 1);
    Opal::Buffer infoBytes;
    info.Write(infoBytes);
    Opal::Buffer statsBytes;
    stats.Write(statsBytes);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::function<bool(Opal::Buffer&)> read;
    } cases[] = {
        {"LevelInfo", Bytes(infoBytes), [](Opal::Buffer& b) { return LevelInfo().Read(b); }},
        {"BoardStats", Bytes(statsBytes), [](Opal::Buffer& b) { return BoardStats().Read(b); }},
    };
    for (const Case& c : cases) {
        // Starts at 1 because zero bytes are an empty record, which LevelInfo reads successfully
        // as all zeros. A single version byte is already a cut record.
        for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
            SCOPED_TRACE(testing::Message() << c.name << " cut at " << cut);
            testsupport::LogCapture log;
            Opal::Buffer b;
            for (size_t i = 0; i < cut; ++i)
                b.WriteByte(c.bytes[i]);
            EXPECT_FALSE(c.read(b));
            EXPECT_TRUE(log.contains(std::string(c.name) + "::Read"));
        }
    }
    // Five declared, three stored: the three stay.
    Opal::Buffer shortBlock;
    shortBlock.WriteByte(1);
    // The values 7, 8 and 9 follow a count of 5. Index 2 keeps 9 and index 3 stays 0, although the
    // read as a whole reports failure.
    shortBlock.WriteInt16(5);
    for (int i = 0; i < 3; ++i)
        shortBlock.WriteInt16(int16_t(7 + i));
    LevelInfo partial;
    EXPECT_FALSE(partial.Read(shortBlock));
    EXPECT_EQ(partial.GetParam(2), 9);
    EXPECT_EQ(partial.GetParam(3), 0);
}

TEST(BoardStats, MovesUsedLeavesThePanelColumnOut)
{
    BoardStats s;
    s.Add(BoardStat::Moves, 5);
    s.Add(BoardStat::BonusMoves, 2);
    // Nine counters are raised by one each, but the total grows only by 8 when bonuses are
    // included, so one of them is not counted as a move.
    for (int i = 33; i <= 41; ++i)
        s.Add(i, 1);
    EXPECT_EQ(s.GetMovesUsed(false), 7);
    EXPECT_EQ(s.GetMovesUsed(true), 7 + 8);
}

// A resumed game's counters come from the profile: the coins a level pays
// and every other counter stop at the int32 range, whatever was stored.
TEST(BoardStats, AddStopsAtTheInt32Range)
{
    // The sum has to be limited without overflowing on the way, as signed overflow is undefined in
    // C++. The row of INT32_MAX plus INT32_MIN gives -1, which is in range and must not be
    // clamped.
    const struct {
        int32_t stored;
        int32_t added;
        int32_t counted;
    } cases[] = {
        {INT32_MAX, 1, INT32_MAX},  {INT32_MAX - 10, 50, INT32_MAX}, {INT32_MAX, INT32_MAX, INT32_MAX},
        {INT32_MIN, -1, INT32_MIN}, {INT32_MAX, INT32_MIN, -1},      {100, 50, 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " + " << c.added);
        BoardStats stored;
        stored.SetParam(BoardStat::Coins, c.stored);
        Opal::Buffer blob;
        stored.Write(blob);
        BoardStats resumed;
        ASSERT_TRUE(resumed.Read(blob));
        resumed.Add(BoardStat::Coins, c.added);
        EXPECT_EQ(resumed.GetParam(BoardStat::Coins), c.counted);
    }
}

TEST(BoardStats, CountBonusTable)
{
    struct Case {
        int id;
        bool panel;
        int counter;  // -1: nothing changes
    };
    // The same id leads to different counters for panel and field, and the numbers do not follow
    // the id order: on the panel, id 6 goes to 39 and id 8 to 38. A formula cannot replace the
    // table.
    const Case cases[] = {
        {1, true, 33},   {1, false, -1}, {2, true, 34},   {5, true, 37},  {2, false, 23},
        {5, false, 26},  {6, true, 39},  {6, false, 27},  {7, true, -1},  {8, true, 38},
        {8, false, 31},  {9, true, 40},  {9, false, 29},  {10, true, 41}, {10, false, 28},
        {11, false, 32}, {11, true, -1}, {12, false, 42}, {0, false, -1}, {13, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << (c.panel ? " panel" : " field"));
        BoardStats s;
        s.CountBonus(c.id, c.panel);
        BoardStats expected;
        if (c.counter >= 0)
            expected.SetParam(c.counter, 1);
        // Compares the whole object, so a second counter changed by mistake fails the case as
        // well.
        EXPECT_EQ(s, expected);
    }
}

TEST(BoardStats, RoundTripAndText)
{
    BoardStats s;
    // The last value is 45 x 1000 - 3 = 44997, beyond the 16-bit range, so storing these counters
    // as LevelInfo stores its values would fail here. The size is 3 + 4 x 46 = 187 bytes.
    for (int i = 0; i < BoardStat::Count; ++i)
        s.SetParam(i, i * 1000 - 3);
    Opal::Buffer b;
    s.Write(b);
    ASSERT_EQ(b.GetDataSize(), 3 + 4 * 46);
    BoardStats back;
    ASSERT_TRUE(back.Read(b));
    EXPECT_EQ(back, s);
    Opal::Buffer again;
    back.Write(again);
    EXPECT_EQ(Bytes(b), Bytes(again));

    BoardStats t;
    t.SetParam(13, 61);
    t.SetParam(0, 4);
    t.SetParam(2, 1);
    t.SetParam(42, 1);
    const std::string text = t.ToString();
    // A search from the end limited to position 0 matches only at the very start, so this fixes
    // the opening lines and their order and leaves the rest of the text open.
    EXPECT_EQ(text.rfind("Seconds: 61\nMoves/Self/Bons/Wr: 4/0/0/1\nCells/Gold: 0/0\n", 0), 0u);
    EXPECT_NE(text.find("BigExp/NoMoves: 0/1\n"), std::string::npos);
}
