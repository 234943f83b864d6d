/*
 * Writes saved games to a buffer and reads them back through ReadStoredGame. MakeGame builds a
 * valid game, each refusal case spoils one thing in it, and Blob serialises the result. A refused
 * game must return false and log its reason, so the tests check both. The last test damages the
 * bytes themselves rather than the game.
 */
#include "game/gameplay/StoredGame.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sources/opal/buffer/Buffer.h"
#include "tests/support/log/LogCapture.h"

namespace {

// The baseline must stay valid in every respect, because the refusal cases rely on their own
// change being the only reason to refuse.
SavedGame MakeGame()
{
    SavedGame g;
    g.map.Resize(13, 10);
    g.map.SetSaved(true);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 13; ++c) {
            LevelCell cell;
            // Kinds run from 1 to 5; cell 4,5, the one spoiled later, gets 1 + 9 % 5 = 5.
            cell.kind = 1 + (c + r) % 5;
            cell.cellLevel = 1;
            g.map.SetCell(c, r, cell);
        }
    g.info.SetParam(LevelParam::GridType, 1);
    g.info.SetParam(LevelParam::PlayType, 0);
    g.info.SetParam(LevelParam::Moves, 20);
    g.stats.SetParam(BoardStat::Moves, 3);
    g.colours = {1, 2, 3, 4, 5};
    return g;
}

Opal::Buffer Blob(const SavedGame& g)
{
    Opal::Buffer b;
    g.Write(b);
    return b;
}

}  // namespace

TEST(StoredGame, AGoodGameReadsBackWhole)
{
    const SavedGame g = MakeGame();
    Opal::Buffer blob = Blob(g);
    SavedGame out;
    ASSERT_TRUE(ReadStoredGame(blob, out));
    EXPECT_EQ(out.map, g.map);
    EXPECT_EQ(out.stats, g.stats);
    EXPECT_EQ(out.colours, g.colours);
    ASSERT_TRUE(ReadStoredGame(blob, out)) << "read again from its start";
}

TEST(StoredGame, AnythingOutOfRangeIsRefusedWithItsReason)
{
    struct Case {
        const char* name;
        std::function<void(SavedGame&)> spoil;
        const char* reason;
    };
    // Makes a spoiler that writes value into one field of cell 4,5. The field number is an index
    // into the fields array below, so the numbers used in the cases and the order of that array
    // must change together.
    auto cell = [](int field, int32_t value) {
        return [field, value](SavedGame& g) {
            LevelCell* c = g.map.CellAt(4, 5);
            int32_t* fields[] = {&c->kind, &c->cellLevel, &c->groundType, &c->sack, &c->teleportIn, &c->teleportOut};
            *fields[field] = value;
        };
    };
    const Case cases[] = {
        {"small map", [](SavedGame& g) { g.map.Resize(12, 10); }, "its map is 12 x 10"},
        {"no map", [](SavedGame& g) { g.map.Resize(0, 0); }, "its map is 0 x 0"},
        {"kind 52", cell(0, 52), "cell 4,5"},
        {"negative kind", cell(0, -1), "cell 4,5"},
        {"cell level 5", cell(1, 5), "cell 4,5"},
        {"ground 9", cell(2, 9), "cell 4,5"},
        {"sack 11", cell(3, 11), "cell 4,5"},
        {"entrance 21", cell(4, 21), "cell 4,5"},
        {"exit 49", cell(5, 49), "cell 4,5"},
        {"exit 300", cell(5, 300), "cell 4,5"},
        {"grid type 4", [](SavedGame& g) { g.info.SetParam(LevelParam::GridType, 4); }, "grid type 4"},
        {"play type 2", [](SavedGame& g) { g.info.SetParam(LevelParam::PlayType, 2); }, "play type 2"},
        {"ten colours", [](SavedGame& g) { g.colours = {1, 2, 3, 4, 5, 6, 7, 8, 9, 1}; }, "10 colours"},
        {"repeated colour",
         [](SavedGame& g) {
             // The count of 3 is allowed; the repeated 2 is what gets the list refused, though the
             // log names the list by its size.
             g.colours = {1, 2, 2};
         },
         "3 colours"},
        {"colour 10",
         [](SavedGame& g) {
             // Here the refusal comes from reading the blob, not from the later range checks,
             // hence the different reason. The same holds for an empty colour list.
             g.colours = {1, 10};
         },
         "does not read"},
        {"no colours", [](SavedGame& g) { g.colours.clear(); }, "does not read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh game per case keeps one case's damage out of the next.
        SavedGame g = MakeGame();
        c.spoil(g);
        Opal::Buffer blob = Blob(g);
        SavedGame out;
        testsupport::LogCapture log;
        EXPECT_FALSE(ReadStoredGame(blob, out));
        EXPECT_TRUE(log.contains(c.reason)) << log.text();
        EXPECT_TRUE(log.contains("GAME: stored game refused"));
    }
    // Teleport exit 50 (any entrance) and the edges of every range resume.
    SavedGame edges = MakeGame();
    // The changes add up, since edges is not rebuilt: by the last pass cell 4,5 holds all six
    // highest values at once. Exit 50 is accepted although 49 is refused above, so the exit range
    // has a gap.
    for (int field = 0; field < 6; ++field) {
        const int32_t high[] = {51, 4, 4, 10, 20, 50};
        cell(field, high[field])(edges);
        Opal::Buffer blob = Blob(edges);
        SavedGame out;
        EXPECT_TRUE(ReadStoredGame(blob, out)) << field;
    }
}

TEST(StoredGame, ABlobThatDoesNotReadIsRefused)
{
    Opal::Buffer blob = Blob(MakeGame());
    // The offset below relies on MakeGame's five colours: 2 bytes of count, 2 for each colour and
    // the marker itself put it 13 bytes from the end. A different number of colours there would
    // spoil another byte.
    std::vector<uint8_t> bytes(blob.GetData(), blob.GetData() + blob.GetDataSize());
    // The marker byte sits right before the colour count at the end.
    bytes[bytes.size() - 2 - 2 * 5 - 1] = 14;
    Opal::Buffer spoiled;
    spoiled.SetDataVector(bytes);
    SavedGame out;
    testsupport::LogCapture log;
    EXPECT_FALSE(ReadStoredGame(spoiled, out));
    EXPECT_TRUE(log.contains("marker missing"));
    // A buffer without any data must be refused as well, not read as a default game.
    Opal::Buffer empty;
    EXPECT_FALSE(ReadStoredGame(empty, out));
}
