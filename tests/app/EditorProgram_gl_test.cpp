// The level editor as a developer uses it, headless: build/veltra with its
// packed content, developer mode and the cheat keys on, starts straight on
// the editor ("start_screen"), on level 3 of a level set "test" made in a
// temporary game folder. The run clicks like a developer (xdotool, once the
// editor has faded in): it paints three cells with two brushes, test-plays
// the level with the computer player at fast speed until the moves run out,
// returns to editing and leaves. The level file then holds what was painted, the parameters the
// panel has no control for included; a second run reopens the level and
// leaves the file as it was.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game/level/LevelFile.h"
#include "tests/app/GameFolder.h"
#include "tests/app/ProgramClicks.h"
#include "tests/app/ProgramRun.h"

namespace {

namespace fs = std::filesystem;

// The editor grid's cells on the window: the grid stands at (8, 64) at a
// scale of 0.8 with square cells of 60.
int CellX(int column)
{
    return 8 + (column * 60 + 30) * 8 / 10;
}
int CellY(int row)
{
    return 64 + (row * 60 + 30) * 8 / 10;
}

// The brick options of the panel: ten to a row of 36 from (646, 130).
int OptionX(int index)
{
    return 646 + (index % 10) * 36 + 17;
}
int OptionY(int index)
{
    return 130 + (index / 10) * 36 + 17;
}

// The buttons on top, from (344, 8): Play, Edit, Save, Open, New (64 wide),
// the two arrows (44), Auto, Fast, Exit, 6 apart; their centres at y 28.
constexpr apptest::Point kPlay{376, 28};
constexpr apptest::Point kEdit{446, 28};
constexpr apptest::Point kComputer{826, 28};
constexpr apptest::Point kFast{896, 28};
constexpr apptest::Point kExit{966, 28};

apptest::Point Cell(int column, int row)
{
    return {CellX(column), CellY(row)};
}
apptest::Point Option(int index)
{
    return {OptionX(index), OptionY(index)};
}

class EditorProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::make_unique<apptest::GameFolder>(
            "editor", "<config developer=\"true\" cheat_keys=\"true\" start_screen=\"Editor\"/>\n");
        m_root = m_folder->root();
        m_user = m_folder->user();
        fs::create_directories(m_root + "/game/levels/test");
        std::ofstream(m_user + "settings.xml") << "<Properties>\n\t<Integer id=\"EditorLevel\">3</Integer>\n"
                                                  "\t<String id=\"EditorFolder\">test</String>\n</Properties>\n";
        m_level = m_root + "/game/levels/test/0003.lvl";
        m_userLevel = m_user + "levels/test/0003.lvl";
        m_log = std::make_unique<apptest::ProgramLog>(m_user + "log.txt");
    }
    void TearDown() override { m_folder.reset(); }

    // Level 3: simple cells of random bricks, five moves, a colour target
    // out of reach, and a generation probability no control shows.
    void WriteLevel() const
    {
        LevelMap map;
        map.Resize(13, 10);
        for (int c = 0; c < 13; ++c)
            for (int r = 0; r < 10; ++r)
                map.CellAt(c, r)->cellLevel = 1;
        LevelInfo info;
        info.SetParam(LevelParam::GridType, 1);
        info.SetParam(LevelParam::Moves, 5);
        info.SetParam(LevelParam::BricksCount, 5);
        info.SetParam(LevelParam::Collect1, 100);
        info.SetParam(LevelParam::Probability1 + 1, 7);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(LevelFile::Encode(map, info, bytes));
        std::ofstream(m_level, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // The previous run's log goes first: a wait for a line must never be
    // met by it (a stop sent then would reach a program still starting).
    apptest::ProgramRun Run()
    {
        fs::remove(m_user + "log.txt");
        return apptest::ProgramRun(m_root + "/game/veltra", apptest::kUnattended,
                                   {{"XDG_DATA_HOME", m_root + "/data"},
                                    {"ALSOFT_DRIVERS", "null"},
                                    {"LIBGL_ALWAYS_SOFTWARE", "1"},
                                    {"ASAN_OPTIONS", "detect_leaks=0"}},
                                   m_root);
    }
    bool WaitForLog(const std::string& text, int seconds = 60) const
    {
        return m_log->WaitFor(text, 0, std::chrono::seconds(seconds));
    }
    std::string Log() const { return m_log->Text(); }
    // SIGTERM closes the window; the program cleans up as after its own
    // exit and ends with 0.
    void Stop(apptest::ProgramRun& run) const
    {
        run.signal(SIGTERM);
        ASSERT_TRUE(run.waitEnd(std::chrono::seconds(120))) << run.err();
        EXPECT_EQ(run.code(), 0) << run.err() << Log();
        EXPECT_TRUE(WaitForLog("System: cleaned up", 10)) << Log();
    }

    // The copy the reader reads: the user-data one when there is one (the
    // game folder may be written only by a developer's build).
    std::string Saved() const { return apptest::readFile(fs::exists(m_userLevel) ? m_userLevel : m_level); }

    std::unique_ptr<apptest::GameFolder> m_folder;
    std::string m_root, m_user, m_level, m_userLevel;
    std::unique_ptr<apptest::ProgramLog> m_log;
};

}  // namespace

TEST_F(EditorProgram, PaintTestPlaySaveAndReopen)
{
    if (!apptest::HasXdotool())
        GTEST_SKIP() << "xdotool is not installed: nothing can click";
    WriteLevel();
    {
        apptest::ProgramRun run = Run();
        ASSERT_TRUE(WaitForLog("Editor: entered on level 3 of set 'test'", 180)) << Log();
        ASSERT_TRUE(WaitForLog(apptest::ScreenReady("Editor"), 180)) << Log();
        // The keep brush first (a simple cell), then colour 1, then bomb 1.
        // A brush's press logs nothing: the cell painted after it tells.
        ASSERT_TRUE(m_log->Click(Cell(0, 0), "Editor: cell (0, 0) painted")) << Log();
        ASSERT_TRUE(apptest::ClickAt(Option(3)));
        ASSERT_TRUE(m_log->Click(Cell(2, 2), "Editor: cell (2, 2) painted")) << Log();
        ASSERT_TRUE(apptest::ClickAt(Option(7)));
        ASSERT_TRUE(m_log->Click(Cell(3, 2), "Editor: cell (3, 2) painted")) << Log();

        ASSERT_TRUE(m_log->Click(kPlay, "Editor: level 3 plays")) << Log();
        ASSERT_TRUE(m_log->Click(kComputer, "Editor: the computer plays: on")) << Log();
        ASSERT_TRUE(m_log->Click(kFast, "Editor: fast update on")) << Log();
        ASSERT_TRUE(WaitForLog("Editor: the test game of level 3 ended (limit reached)", 300)) << Log();
        ASSERT_TRUE(m_log->Click(kEdit, "Editor: back to editing level 3")) << Log();
        ASSERT_TRUE(m_log->Click(kExit, "Screen enter: MainMenu")) << Log();
        Stop(run);
    }
    const std::string saved = Saved();
    LevelMap map;
    LevelInfo info;
    ASSERT_TRUE(LevelFile::Decode(reinterpret_cast<const uint8_t*>(saved.data()), saved.size(), &map, info, 3));
    EXPECT_EQ(map.CellAt(2, 2)->kind, 1);
    EXPECT_EQ(map.CellAt(3, 2)->kind, 20);
    EXPECT_EQ(map.CellAt(0, 0)->cellLevel, 1);
    EXPECT_EQ(map.CellAt(4, 2)->kind, 0) << "an unpainted cell";
    EXPECT_EQ(info.GetParam(LevelParam::Moves), 5);
    EXPECT_EQ(info.GetParam(LevelParam::Probability1 + 1), 7) << "a parameter without a control is kept";

    {
        apptest::ProgramRun run = Run();
        ASSERT_TRUE(WaitForLog("Editor: entered on level 3 of set 'test'", 180)) << Log();
        Stop(run);
    }
    EXPECT_EQ(Saved(), saved) << "reopening and leaving changes nothing";
}
