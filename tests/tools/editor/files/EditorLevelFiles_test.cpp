/*
 * Runs the editor's level renumberings on real files in a temporary folder and checks where each
 * level ends up. Put writes tagged levels into the game or the user root, an EditorLevelFiles
 * operation moves them, and Tags reads the set back through the same class as a map from number to
 * tag. The roots and developer mode are set through static KPathRules calls, so the fixture sets
 * them before each test and resets them afterwards. Developer mode affects which root receives a
 * file, and tests of the other case switch it off themselves.
 */
#include "tools/editor/files/EditorLevelFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/files/KPathRules.h"
#include "game/level/LevelFile.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/temp/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// A game folder and a user-data folder in one temporary folder. Every level
// written carries a tag (its "moves") that says which level it was born as,
// so a renumbering shows where each file went.
class EditorFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        KPathRules::setGameFolder(game.c_str());
        KPathRules::setUserDataFolder(user.c_str());
        KPathRules::setDeveloperMode(true);
        // FolderSettingMustNameOneExistingSet writes no level and relies on this folder for its
        // one accepted name.
        fs::create_directories(game + "/levels/test");
        fs::create_directories(user + "/levels");
    }
    // The path rules outlive the fixture, so without this a later test in the same process would
    // still point at a deleted temporary folder.
    void TearDown() override
    {
        KPathRules::setDeveloperMode(false);
        KPathRules::setGameFolder("");
        KPathRules::setUserDataFolder("");
    }

    // Writes a tagged level straight into a root (no save rules involved).
    void Put(const std::string& root, const std::string& set, int level, int tag)
    {
        LevelMap map;
        map.Resize(13, 10);
        LevelInfo info;
        info.SetParam(LevelParam::GridType, 1);
        info.SetParam(LevelParam::Moves, tag);
        std::vector<uint8_t> bytes;
        // A failed ASSERT_ leaves only Put, not the test that called it; the test runs on with the
        // level not written.
        ASSERT_TRUE(LevelFile::Encode(map, info, bytes));
        const std::string path = LevelFile::MakePath(level, root, set);
        // The set's folder may not exist yet: SetUp makes none for it under the user root, and the
        // proposal test deletes it before each case.
        fs::create_directories(fs::path(path).parent_path());
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
    }
    // Level n gets tag n, so a range that nothing has moved reads back as Identity(from, to).
    void PutRange(const std::string& root, const std::string& set, int from, int to)
    {
        for (int n = from; n <= to; ++n)
            Put(root, set, n, n);
    }
    // The tag of every level of the set the reader sees, by number.
    std::map<int, int> Tags(const EditorLevelFiles& files) const
    {
        std::map<int, int> tags;
        for (int n : files.ListLevels()) {
            LevelInfo info;
            // A listed level that can't be read shows up as -1 and breaks the comparison instead
            // of dropping out of the map. When both roots hold the number, the tag is that of the
            // copy the reader picks.
            tags[n] = files.Read(nullptr, info, n) ? info.GetParam(LevelParam::Moves) : -1;
        }
        return tags;
    }
    static std::map<int, int> Identity(int from, int to)
    {
        std::map<int, int> tags;
        for (int n = from; n <= to; ++n)
            tags[n] = n;
        return tags;
    }

    // Has to stay above game and user: members are initialised in the order of declaration, and
    // both paths are built from it.
    TempFolder temp{"editorfiles"};
    std::string game = temp / "game";
    std::string user = temp / "user";
};

TEST_F(EditorFiles, ProposesTheFirstFreeNumberFromOne)
{
    struct Case {
        std::vector<int> levels;
        int proposed;
    };
    // Level 0 never counts: {0} still proposes 1. In {0, 1, 2, 4} the numbers 1 and 2 are taken,
    // so the gap at 3 wins over 5.
    const std::vector<Case> cases = {{{0, 1, 2, 4}, 3}, {{1, 2}, 3}, {{}, 1}, {{0}, 1}, {{2, 3}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.levels));
        // Clears the case before. Put makes the user folder again, so the empty case runs with no
        // set folder in either root.
        fs::remove_all(user + "/levels/test");
        fs::remove_all(game + "/levels/test");
        for (int n : c.levels)
            Put(user, "test", n, n);
        EXPECT_EQ(EditorLevelFiles("test").ProposeNumber(), c.proposed);
    }
}

TEST_F(EditorFiles, FolderSettingMustNameOneExistingSet)
{
    testsupport::LogCapture log;
    struct Case {
        const char* setting;
        const char* folder;
    };
    // A refused setting gives the same empty name as no setting, which is the name of the main
    // set. "test/../../x" begins with an existing set and must still be refused.
    for (const Case& c : std::vector<Case>{{"", ""},
                                           {"test", "test"},
                                           {"../x", ""},
                                           {"..", ""},
                                           {"test/../../x", ""},
                                           {"/etc", ""},
                                           {"missing", ""}}) {
        SCOPED_TRACE(c.setting);
        EXPECT_EQ(EditorLevelFiles::ResolveFolder(c.setting), c.folder);
    }
    EXPECT_TRUE(log.contains("level set '../x' is no folder name"));
    EXPECT_TRUE(log.contains("level set 'missing' does not exist"));
}

TEST_F(EditorFiles, InsertAfterFiveMovesTheLevelsAboveUpHighestFirst)
{
    PutRange(user, "test", 1, 8);
    const EditorLevelFiles files("test");
    // The first argument is the last level that stays. 8 goes to 9, 7 to 8 and 6 to 7; from the
    // top down each name is free before it is taken, and 6 is left open for the new level.
    ASSERT_TRUE(files.Shift(5, +1));
    LevelMap map;
    map.Resize(13, 10);
    LevelInfo info;
    info.SetParam(LevelParam::Moves, 99);
    ASSERT_TRUE(files.Write(map, info, 6));
    std::map<int, int> expected = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 99}, {7, 6}, {8, 7}, {9, 8}};
    EXPECT_EQ(Tags(files), expected);
}

TEST_F(EditorFiles, DeletingFiveOfOneToEightClosesTheGap)
{
    PutRange(user, "test", 1, 8);
    const EditorLevelFiles files("test");
    ASSERT_TRUE(files.Remove(5));
    ASSERT_FALSE(files.HasLevel(5));
    // Remove leaves a gap at 5 and renumbers nothing. The shift then moves the levels above 5 down
    // by one: 6 to 5, 7 to 6, 8 to 7.
    ASSERT_TRUE(files.Shift(5, -1));
    std::map<int, int> expected = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 6}, {6, 7}, {7, 8}};
    EXPECT_EQ(Tags(files), expected);
}

TEST_F(EditorFiles, MoveFourIntoAMainSetEndingAt120)
{
    PutRange(game, "test", 1, 6);
    Put(game, "", 1, 1001);
    Put(game, "", 120, 1120);
    // The next main number follows the highest one, 120, and ignores the gap from 2 to 119, unlike
    // ProposeNumber, which fills gaps.
    const int target = EditorLevelFiles::NextMainNumber();
    ASSERT_EQ(target, 121);
    const EditorLevelFiles files("test");
    // The move closes the gap by itself: 5 and 6 become 4 and 5 with no separate Shift.
    ASSERT_TRUE(files.MoveToMain(4, target));
    LevelInfo info;
    ASSERT_TRUE(EditorLevelFiles("").Read(nullptr, info, 121));
    EXPECT_EQ(info.GetParam(LevelParam::Moves), 4);
    EXPECT_TRUE(fs::exists(game + "/levels/0121.lvl")) << "developer mode: the game folder takes it";
    std::map<int, int> expected = {{1, 1}, {2, 2}, {3, 3}, {4, 5}, {5, 6}};
    EXPECT_EQ(Tags(files), expected);
}

TEST_F(EditorFiles, MoveWithoutDeveloperModeGoesToTheUserData)
{
    KPathRules::setDeveloperMode(false);
    PutRange(user, "test", 1, 2);
    ASSERT_TRUE(EditorLevelFiles("test").MoveToMain(1, 7));
    EXPECT_TRUE(fs::exists(user + "/levels/0007.lvl"));
    EXPECT_FALSE(fs::exists(game + "/levels/0007.lvl"));
    EXPECT_EQ(Tags(EditorLevelFiles("test")), (std::map<int, int>{{1, 2}}));
}

TEST_F(EditorFiles, MoveNeverReplacesAMainLevel)
{
    PutRange(game, "test", 1, 2);
    Put(game, "", 7, 700);
    // A refusal has to leave both sides alone: main level 7 keeps tag 700, and the set is not
    // closed up as if level 1 had left.
    EXPECT_FALSE(EditorLevelFiles("test").MoveToMain(1, 7));
    LevelInfo info;
    ASSERT_TRUE(EditorLevelFiles("").Read(nullptr, info, 7));
    EXPECT_EQ(info.GetParam(LevelParam::Moves), 700);
    EXPECT_EQ(Tags(EditorLevelFiles("test")), Identity(1, 2));
}

TEST_F(EditorFiles, SwapExchangesTwoLevelsAndRestoresOnFailure)
{
    testsupport::LogCapture log;
    PutRange(user, "test", 1, 3);
    const EditorLevelFiles files("test");
    // Neither number is free during a swap, so the file of the first number, here 3, waits under a
    // temporary name while the other one moves.
    ASSERT_TRUE(files.Swap(3, 2));
    EXPECT_EQ(Tags(files), (std::map<int, int>{{1, 1}, {2, 3}, {3, 2}}));
    EXPECT_TRUE(log.contains("0003.lvl' is parked as '"));

    // A file already holding the temporary name stops the swap untouched.
    Put(user, "test", 40, 40);
    // Put writes numbered names only, so a level is written as 40 and renamed to level 1's
    // temporary name, its path plus an underscore. Under that name it is no longer listed, so Tags
    // shows three levels.
    fs::rename(LevelFile::MakePath(40, user, "test"), LevelFile::MakePath(1, user, "test") + "_");
    EXPECT_FALSE(files.Swap(1, 2));
    EXPECT_EQ(Tags(files), (std::map<int, int>{{1, 1}, {2, 3}, {3, 2}}));
    EXPECT_FALSE(files.Swap(3, 4)) << "no level 4";
    EXPECT_FALSE(files.Swap(2, 2));
}

TEST_F(EditorFiles, FailedRenumberingIsRolledBack)
{
    testsupport::LogCapture log;
    for (int n : {1, 2, 3, 5, 6})
        Put(user, "test", n, n);
    // Something that is no level holds the name level 3 would take.
    fs::create_directories(LevelFile::MakePath(4, user, "test"));
    const EditorLevelFiles files("test");
    // From the top, 6 goes to 7 and 5 to 6; then 3 meets the folder at 4. Those are the two
    // renames the log counts, and levels 1 and 2 are never reached.
    EXPECT_FALSE(files.Shift(0, +1));
    EXPECT_EQ(Tags(files), (std::map<int, int>{{1, 1}, {2, 2}, {3, 3}, {5, 5}, {6, 6}}));
    EXPECT_TRUE(log.contains("renumbering failed; 2 rename(s) undone"));
    EXPECT_FALSE(fs::exists(LevelFile::MakePath(7, user, "test")));
}

TEST_F(EditorFiles, EveryOperationFollowsTheReadersRoot)
{
    // Level 3 has a shipped copy and the user's edited copy.
    Put(game, "test", 3, 300);
    // Shipped copies carry a hundred times the level's tag, so a tag read back tells which root it
    // came from.
    Put(user, "test", 3, 3);
    Put(game, "test", 4, 400);
    Put(user, "test", 4, 4);
    const EditorLevelFiles files("test");
    EXPECT_EQ(files.FindPath(3), LevelFile::MakePath(3, user, "test"));

    LevelMap map;
    map.Resize(13, 10);
    LevelInfo info;
    info.SetParam(LevelParam::Moves, 33);
    // Developer mode is on, yet the save goes to the user's copy: one written to the game folder
    // would stay hidden behind it.
    ASSERT_TRUE(files.Write(map, info, 3));
    LevelInfo read;
    ASSERT_TRUE(files.Read(nullptr, read, 3));
    EXPECT_EQ(read.GetParam(LevelParam::Moves), 33) << "the save lands where the reader looks";

    // A shift renames both roots' copies: the pairs stay together.
    ASSERT_TRUE(files.Shift(2, +1));
    EXPECT_EQ(Tags(files), (std::map<int, int>{{4, 33}, {5, 4}}));
    EXPECT_TRUE(fs::exists(LevelFile::MakePath(4, game, "test")));
    EXPECT_TRUE(fs::exists(LevelFile::MakePath(5, game, "test")));
    EXPECT_FALSE(fs::exists(LevelFile::MakePath(3, game, "test")));

    // Removing the user's copy lets the shipped one show through.
    ASSERT_TRUE(files.Remove(4));
    EXPECT_TRUE(files.HasLevel(4));
    ASSERT_TRUE(files.Read(nullptr, read, 4));
    // 300 is the tag of shipped level 3, which the shift renamed to 4. Had only the user's files
    // moved, the old shipped level 4 with tag 400 would show here.
    EXPECT_EQ(read.GetParam(LevelParam::Moves), 300);
}

TEST_F(EditorFiles, AShippedLevelThatMayNotBeWrittenGetsAUserCopy)
{
    KPathRules::setDeveloperMode(false);
    Put(game, "test", 2, 200);
    const EditorLevelFiles files("test");
    LevelMap map;
    map.Resize(13, 10);
    LevelInfo info;
    info.SetParam(LevelParam::Moves, 22);
    ASSERT_TRUE(files.Write(map, info, 2));
    // With developer mode off the save creates a user copy, and from then on FindPath prefers it
    // to the shipped level.
    EXPECT_EQ(files.FindPath(2), LevelFile::MakePath(2, user, "test"));
    LevelInfo read;
    ASSERT_TRUE(files.Read(nullptr, read, 2));
    EXPECT_EQ(read.GetParam(LevelParam::Moves), 22);
}

TEST_F(EditorFiles, NegativeNumbersAreNeverWritten)
{
    LevelMap map;
    map.Resize(13, 10);
    EXPECT_FALSE(EditorLevelFiles("test").Write(map, LevelInfo(), -1));
    EXPECT_TRUE(EditorLevelFiles("test").ListLevels().empty());
}

}  // namespace
