// The level tool: descriptions into records, the errors it stops on, and the
// committed sample levels against their descriptions.

#include "tools/leveltool/LevelDescription.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "game/level/LevelFile.h"

namespace {

// Binary mode matters because level files are read through this too. A file that cannot be opened
// gives an empty string, not an error.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(LevelDescriptionTest, ADescriptionFillsTheRecords)
{
    // The map rows use the built-in signs (digits, underscore, star and dot) as well as the two
    // legend letters, and the cells list then changes single cells by position.
    const std::string json = R"({
        "grid": "hex_columns", "play": "time",
        "params": {"seconds": 90, "collect1": 12, "randomseed": 7, "probability2": 3},
        "field_types": ["ft_box", "ft_paths"],
        "legend": {"S": {"kind": 30}, "P": {"kind": 40, "cell": 3, "brick_flags": 8}},
        "map": ["1_*", ".SP", "4"],
        "cells": [{"x": 0, "y": 0, "walls": 9, "teleport_in": 2}, {"x": 12, "y": 9, "cell": 1}]
    })";
    LevelDescription level;
    std::string error;
    ASSERT_TRUE(ReadLevelDescription(json, level, error)) << error;
    // The words of the description are stored as numbers: hex_columns becomes 3 and time becomes
    // 1.
    EXPECT_EQ(level.info.GetParam(LevelParam::GridType), 3);
    EXPECT_EQ(level.info.GetParam(LevelParam::PlayType), 1);
    EXPECT_EQ(level.info.GetParam(LevelParam::Seconds), 90);
    EXPECT_EQ(level.info.GetParam(LevelParam::Collect1), 12);
    EXPECT_EQ(level.info.GetParam(LevelParam::RandomSeed), 7);
    // The probability parameters are numbered from 1 and stored one after another, so probability2
    // is one place after Probability1.
    EXPECT_EQ(level.info.GetParam(LevelParam::Probability1 + 1), 3);
    EXPECT_TRUE(level.info.HasFieldType(LevelFieldType::Box));
    EXPECT_TRUE(level.info.HasFieldType(LevelFieldType::Paths));
    EXPECT_FALSE(level.info.HasFieldType(LevelFieldType::Chain));

    // Three short rows still give the full 13 by 10 map.
    ASSERT_EQ(level.map.GetWidth(), 13);
    ASSERT_EQ(level.map.GetHeight(), 10);
    // The cells entry for 0, 0 is laid over the map sign: kind 1 and level 1 still come from the
    // digit, while walls and teleport_in are added to them.
    const LevelCell& c00 = *level.map.CellAt(0, 0);
    EXPECT_EQ(c00.kind, 1);
    EXPECT_EQ(c00.cellLevel, 1);
    EXPECT_EQ(c00.walls, 9);
    EXPECT_EQ(c00.teleportIn, 2);
    EXPECT_EQ(level.map.CellAt(1, 0)->kind, 40) << "an open cell without a brick is a placeholder";
    EXPECT_EQ(level.map.CellAt(1, 0)->cellLevel, 1);
    EXPECT_EQ(level.map.CellAt(2, 0)->kind, 0) << "a random colour is dealt to an empty map cell";
    // A dot leaves the cell closed, at level 0.
    EXPECT_EQ(level.map.CellAt(0, 1)->cellLevel, 0);
    EXPECT_EQ(level.map.CellAt(1, 1)->kind, 30);
    // The legend entry P names its own cell level, 3, which is used in place of the 1 that the
    // plain signs give.
    EXPECT_EQ(level.map.CellAt(2, 1)->cellLevel, 3);
    EXPECT_EQ(level.map.CellAt(2, 1)->brickFlags, 8);
    EXPECT_EQ(level.map.CellAt(0, 2)->kind, 4);
    // This is the last cell of the map, and no row reaches it; the cells entry alone opens it.
    EXPECT_EQ(level.map.CellAt(12, 9)->cellLevel, 1);

    std::vector<uint8_t> bytes;
    // The same text goes through the whole path to file bytes and back, and the decoded map must
    // equal the one read directly from the description.
    ASSERT_TRUE(MakeLevelFileBytes(json, bytes, error)) << error;
    LevelMap map;
    LevelInfo info;
    ASSERT_TRUE(LevelFile::Decode(bytes.data(), bytes.size(), &map, info, 3));
    EXPECT_EQ(map, level.map);
}

TEST(LevelDescriptionTest, MistakesAreNamedAndNothingIsWritten)
{
    // Each entry pairs a description with a part of the message it must cause. The sizes sit just
    // past the limits: a row of 14 signs for a width of 13, 11 rows for a height of 10, and x 13
    // where the last column is 12.
    const std::pair<const char*, const char*> cases[] = {
        {"[1, 2]", "not a JSON object"},
        {R"({"play": "moves", "map": [], "colour": 1})", "unknown key \"colour\""},
        {R"({"map": []})", "\"play\" must be"},
        {R"({"play": "turns", "map": []})", "\"play\" must be"},
        {R"({"play": "moves", "grid": "round", "map": []})", "unknown grid \"round\""},
        {R"({"play": "moves", "params": {"mvoes": 3}, "map": []})", "\"mvoes\""},
        {R"({"play": "moves", "params": {"grid_type": 1}, "map": []})", "\"grid_type\""},
        {R"({"play": "moves", "params": {"moves": 2.5}, "map": []})", "\"moves\" is not an integer"},
        {R"({"play": "moves", "field_types": ["ft_boxes"], "map": []})", "unknown field type \"ft_boxes\""},
        {R"({"play": "moves"})", "\"map\" must be"},
        {R"({"play": "moves", "map": ["12345678901234"]})", "map row 0"},
        {R"({"play": "moves", "map": ["1","1","1","1","1","1","1","1","1","1","1"]})", "more than 10 rows"},
        {R"({"play": "moves", "map": ["1Z"]})", "'Z' is not in the legend"},
        {R"({"play": "moves", "legend": {"AB": {"kind": 1}}, "map": []})", "not one character"},
        {R"({"play": "moves", "legend": {"Z": {"knd": 1}}, "map": []})", "unknown cell field \"knd\""},
        {R"({"play": "moves", "map": [], "cells": [{"x": 13, "y": 0, "kind": 1}]})", "outside 13 x 10"},
        {R"({"play": "moves", "map": [], "cells": [{"y": 0, "kind": 1}]})", "needs integer \"x\" and \"y\""},
        {R"({"play": "moves", "legend": {"H": {"kind": 19}}, "map": ["H"]})", "cannot carry"},
        {R"({"play": "moves", "map": [], "cells": [{"x": 1, "y": 1, "brick_flags": 1}]})", "cannot carry"},
    };
    for (const auto& [json, reason] : cases) {
        SCOPED_TRACE(json);
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(MakeLevelFileBytes(json, bytes, error));
        // Only a part of the message is looked for, so its other wording may change without
        // breaking the test. The full message is printed on failure.
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
}

TEST(LevelDescriptionTest, TheSampleLevelsAreWhatTheirDescriptionsMake)
{
    const std::string content = std::string(VELTRA_SOURCE_DIR) + "/content";
    int samples = 0;
    // Each description is paired with the level file of the same name, so adding a description
    // without its level file makes this test fail. The order in which the folder is listed does
    // not matter, as each pair is checked by itself.
    for (const auto& entry : std::filesystem::directory_iterator(content + "/level-sources")) {
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes;
        std::string error;
        // A description that cannot be read ends the whole test here, whereas a mismatch below
        // lets the loop go on to the next sample.
        ASSERT_TRUE(MakeLevelFileBytes(ReadText(entry.path().string()), bytes, error)) << error;
        const std::string committed = ReadText(content + "/levels/" + name + ".lvl");
        // The comparison is byte for byte, so a change to the level format or to the defaults also
        // calls for new level files, made with the printed command.
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), committed)
            << "run: build/leveltool content/level-sources/" << name << ".json content/levels/" << name << ".lvl";
        ++samples;
    }
    // An empty folder would pass the loop without a single check, so at least two samples must
    // have been compared.
    EXPECT_GE(samples, 2);
}
