/*
 * Checks how a town's saved record passes between bytes and a TownRecord, and when a town counts
 * as complete. The reading cases wrap raw bytes in an Opal::Buffer and check both the answer of
 * ReadTownRecord and the record it filled. The first case also writes the record back, so a change
 * of the layout has to keep both directions equal byte for byte.
 */
#include "game/town/TownRecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sources/opal/buffer/Buffer.h"
#include "tests/support/log/LogCapture.h"

namespace {

const std::vector<uint8_t> kRecordBytes = {0x01, 0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x01, 0x00,
                                           0x02, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00};

Opal::Buffer BufferOf(const std::vector<uint8_t>& bytes)
{
    Opal::Buffer buffer;
    buffer.SetDataVector(bytes);
    return buffer;
}

}  // namespace

TEST(TownRecordTest, TheRecordsBytesReadAndWriteExactly)
{
    Opal::Buffer blob = BufferOf(kRecordBytes);
    TownRecord record;
    ASSERT_TRUE(ReadTownRecord(&blob, record));
    EXPECT_EQ(record.stages, (std::map<int, int>{{0, 3}, {1, 2}}));
    EXPECT_EQ(record.dockOrder, (std::vector<int>{1, 0}));

    Opal::Buffer out;
    WriteTownRecord(record, out);
    ASSERT_EQ(out.GetDataSize(), static_cast<int>(kRecordBytes.size()));
    EXPECT_EQ(std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetDataSize()), kRecordBytes);
}

TEST(TownRecordTest, OtherVersionsEmptyAndOverlongRecordsReadAsAFreshTown)
{
    testsupport::LogCapture log;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool damaged;
    };
    const Case cases[] = {
        {"empty", {}, false},
        {"version 2", {0x02, 0x00, 0x00, 0x00, 0x00}, false},
        {"stages past the end", {0x01, 0x05, 0x00, 0x00, 0x00, 0x01, 0x00}, true},
        {"dock slots past the end", {0x01, 0x00, 0x00, 0x09, 0x00, 0x01, 0x00}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Opal::Buffer blob = BufferOf(c.bytes);
        TownRecord record;
        // A leftover stage is put in first, so a refused read passes only if it also empties the
        // record it was given.
        record.stages[4] = 4;
        EXPECT_FALSE(ReadTownRecord(&blob, record));
        EXPECT_EQ(record, TownRecord());
    }
    // The capture spans all four rows, and the count equals the rows flagged as damaged; another
    // damaged row raises it.
    EXPECT_EQ(log.count("the town starts fresh"), 2);
    TownRecord none;
    EXPECT_FALSE(ReadTownRecord(nullptr, none));
}

TEST(TownRecordTest, ALaterPairOverwritesAndNegativeCountsReadNothing)
{
    // Both pairs name building 0, first with stage 1 and then with 4, so one entry with 4 remains.
    // The dock count at the end is negative, which leaves the order empty but does not fail the
    // read.
    Opal::Buffer blob = BufferOf({0x01, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0xFF, 0xFF});
    TownRecord record;
    ASSERT_TRUE(ReadTownRecord(&blob, record));
    EXPECT_EQ(record.stages, (std::map<int, int>{{0, 4}}));
    EXPECT_TRUE(record.dockOrder.empty());
}

TEST(TownRecordTest, ATownIsCompleteWhenEveryStageOfAtLeastOneIsBuilt)
{
    // The stages built come first, then the total: totals of -1 and 0 do not count as complete,
    // while 6 of 5 does.
    EXPECT_FALSE(IsTownComplete(0, -1));
    EXPECT_FALSE(IsTownComplete(0, 0));
    EXPECT_FALSE(IsTownComplete(4, 5));
    EXPECT_TRUE(IsTownComplete(5, 5));
    EXPECT_TRUE(IsTownComplete(6, 5));
}
