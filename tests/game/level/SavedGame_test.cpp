/*
 * Checks that a game saved in the middle of a level survives writing and reading, and that damaged
 * data is refused as a whole. One sample game is turned into bytes, and the tests read those bytes
 * back intact, cut short or with a single byte changed. The patched offsets depend on the order of
 * the parts: version, flag, map, level parameters, and at the end a marker and the colours.
 */
#include "game/level/SavedGame.h"

#include <gtest/gtest.h>

#include "sources/opal/buffer/Buffer.h"
#include "tests/support/game/AsciiLevel.h"
#include "tests/support/log/LogCapture.h"

namespace {

SavedGame Sample()
{
    // A 3 x 3 map makes a map block of 5 + 9 x 20 + 3 = 188 bytes. The four colours fix the length
    // of the tail, from which the marker's offset is counted back.
    SavedGame g;
    g.map = testsupport::MakeLevelMap({"123", "456", ".78"});
    g.map.SetSaved(true);
    g.info.SetParam(LevelParam::RandomSeed, 50000);
    g.info.SetParam(LevelParam::Moves, 20);
    g.stats.SetParam(BoardStat::Moves, 3);
    g.colours = {2, 5, 7, 1};
    return g;
}

std::vector<uint8_t> Write(const SavedGame& g)
{
    Opal::Buffer b;
    g.Write(b);
    return std::vector<uint8_t>(b.GetData(), b.GetData() + b.GetDataSize());
}

bool ReadBytes(const std::vector<uint8_t>& bytes, SavedGame& out)
{
    Opal::Buffer b;
    b.SetDataVector(bytes);
    return out.Read(b);
}

}  // namespace

TEST(SavedGame, RoundTripsByteForByte)
{
    const std::vector<uint8_t> bytes = Write(Sample());
    SavedGame back;
    ASSERT_TRUE(ReadBytes(bytes, back));
    EXPECT_EQ(back.map, Sample().map);
    EXPECT_EQ(back.stats, Sample().stats);
    EXPECT_EQ(back.colours, Sample().colours);
    // The seed above 32767 comes back sign-extended.
    EXPECT_EQ(back.info.GetParam(LevelParam::RandomSeed), 50000 - 65536);
    // Byte equality holds despite the changed seed: 50000 and -15536 share the same low 16 bits.
    EXPECT_EQ(Write(back), bytes);
}

TEST(SavedGame, ResumeFlagIsReadButWrittenAsZero)
{
    std::vector<uint8_t> bytes = Write(Sample());
    EXPECT_EQ(bytes[1], 0);
    // The byte is patched in the data because writing puts 0 there; only so can the test show that
    // reading takes the flag from the data.
    bytes[1] = 1;
    SavedGame back;
    ASSERT_TRUE(ReadBytes(bytes, back));
    EXPECT_EQ(back.resumeFlag, 1);
}

TEST(SavedGame, EveryTruncationIsNotResumable)
{
    const std::vector<uint8_t> bytes = Write(Sample());
    testsupport::LogCapture log;
    // The colours come last, so even losing the final byte leaves half a colour and must fail.
    for (size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        SavedGame g;
        EXPECT_FALSE(ReadBytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n)), g));
    }
}

TEST(SavedGame, BadBlobsAreNotResumable)
{
    const std::vector<uint8_t> good = Write(Sample());
    // Offsets: version 0, flag 1, map length 2..5, map block from 6.
    const size_t mapLength = size_t(good[2]) | size_t(good[3]) << 8;
    const size_t infoAt = 6 + mapLength;
    // Counted from the end: four 16-bit colours, the 16-bit count before them and the one-byte
    // marker before that.
    const size_t markerAt = good.size() - 2 - 2 * 4 - 1;
    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
        const char* log;
    };
    // Each row changes one byte of a good record. Byte 5 is the top byte of the map length, so
    // 0x80 makes it negative. Byte 7 is the low byte of the width: 255 x 3 cells need 15300 bytes.
    // 0x40 in the high byte of the colour count turns 4 into 16388.
    const Case cases[] = {
        {"version", 0, 2, "version 2"},
        {"map length beyond the data", 5, 0x10, "does not fit"},
        {"negative map length", 5, 0x80, "does not fit"},
        {"map version", 6, 7, "LevelMap::Read"},
        {"map width huge", 7, 0xFF, "do not fit"},
        {"level version", infoAt + 4, 3, "LevelInfo::Read"},
        {"marker", markerAt, 14, "marker"},
        {"colour count zero", markerAt + 1, 0, "colour list"},
        {"colour outside 1..9", markerAt + 3, 10, "colour list"},
        {"colour zero", markerAt + 5, 0, "colour list"},
        {"colour negative", markerAt + 6, 0xFF, "colour list"},
        {"colour count beyond the data", markerAt + 2, 0x40, "do not fit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        ASSERT_LT(c.at, bytes.size());
        bytes[c.at] = c.value;
        testsupport::LogCapture log;
        SavedGame g;
        EXPECT_FALSE(ReadBytes(bytes, g));
        EXPECT_TRUE(log.contains(c.log)) << log.text();
    }
}

TEST(SavedGame, ColourValidation)
{
    // An empty list is invalid, and one bad entry spoils a list whose first entry is good. The
    // last case shows that both ends of the range are allowed, in any order.
    EXPECT_FALSE(AreValidLevelColours({}));
    EXPECT_FALSE(AreValidLevelColours({1, 0}));
    EXPECT_FALSE(AreValidLevelColours({10}));
    EXPECT_TRUE(AreValidLevelColours({9, 1}));
}
