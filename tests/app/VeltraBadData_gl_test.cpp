// The program against bad data, run headless from a game folder of its own:
// a missing or damaged data pack, a pack with one damaged entry the game
// needs (a screen's layout, a window document, a library) and a first start
// without config.xml. A run with --frames has nobody to answer a message box:
// the box's text goes to the log and to standard error and the run ends with
// 1, through its clean-up (ProgramRun fails the test on a crash).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/GameFolder.h"
#include "tests/app/ProgramRun.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class VeltraBadData : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::make_unique<apptest::GameFolder>("baddata", "");
        m_root = m_folder->root();
    }
    void TearDown() override { m_folder.reset(); }

    apptest::ProgramRun Run(const std::vector<std::string>& args)
    {
        return apptest::ProgramRun(m_folder->program(), args,
                                   {{"XDG_DATA_HOME", m_folder->data()},
                                    {"HOME", m_root},
                                    {"ALSOFT_DRIVERS", "null"},
                                    {"ASAN_OPTIONS", "detect_leaks=0"}},
                                   m_root);
    }
    // A pack is a link to the build's: it is removed, never written through.
    void RemovePack(const std::string& pack = "main.pak") const { fs::remove(m_folder->game() + pack); }
    // A new file in the link's place.
    void ReplacePack(const std::string& bytes, const std::string& pack = "main.pak") const
    {
        RemovePack(pack);
        std::ofstream(m_folder->game() + pack, std::ios::binary) << bytes;
    }
    std::string ReadPack(const std::string& pack) const { return apptest::readFile(m_folder->game() + pack); }
    // The run ended after naming the data file `pack` once on standard error,
    // in the unanswered box and in the log, where `cause` says why; with
    // `atOnce` before any screen was entered.
    void ExpectTheFileNamed(apptest::ProgramRun& run, const std::string& pack, const std::string& cause,
                            bool atOnce = true) const
    {
        EXPECT_EQ(run.code(), 1) << "a message box was due";
        const std::string text = "The game's data file " + m_folder->game() + pack +
                                 " is missing or damaged, so the game cannot start. Install the game again.";
        const std::string unanswered = "Veltra: a message box nobody can answer ends the run: ";
        EXPECT_NE(run.err().find("Veltra: " + text), std::string::npos) << run.err();
        EXPECT_NE(run.err().find(unanswered + text), std::string::npos) << run.err();
        EXPECT_EQ(run.err().find(unanswered), run.err().rfind(unanswered)) << "one message: " << run.err();
        EXPECT_EQ(run.err().find("could not be created"), std::string::npos) << run.err();
        const std::string log = apptest::readFile(m_folder->user() + "log.txt");
        EXPECT_NE(log.find(cause), std::string::npos) << log;
        EXPECT_NE(log.find("ERROR: GAME: " + text), std::string::npos) << log;
        EXPECT_EQ(log.find("stopped after"), std::string::npos) << "the run ended at once";
        EXPECT_NE(log.find("End log"), std::string::npos) << "the run ended through its clean-up";
        const std::string shown = atOnce ? "Screen enter:" : "Screen enter: MainMenu";
        EXPECT_EQ(log.find(shown), std::string::npos) << (atOnce ? "no screen was shown" : "no empty menu was shown");
    }
    void ExpectThePackNamed(apptest::ProgramRun& run, const std::string& cause) const
    {
        ExpectTheFileNamed(run, "main.pak", cause);
    }

    std::unique_ptr<apptest::GameFolder> m_folder;
    std::string m_root;
};

TEST_F(VeltraBadData, AMissingPackIsNamedAndTheRunEnds)
{
    for (const char* pack : {"main.pak", "settings.pak"}) {
        SCOPED_TRACE(pack);
        const std::string bytes = ReadPack(pack);
        RemovePack(pack);
        fs::remove(m_folder->user() + "log.txt");
        apptest::ProgramRun run = Run({"--frames", "3000"});
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.waitEnd(120s));
        ExpectTheFileNamed(run, pack, std::string("ERROR: GAME: ") + pack + " could not be mounted");
        ReplacePack(bytes, pack);
    }
}

// A pack the archive readers still mount (the lenient one takes almost any
// bytes for an archive with few or no entries) lacks what the game needs.
TEST_F(VeltraBadData, ADamagedPackIsNamedAndTheRunEnds)
{
    std::ifstream shipped(m_folder->game() + "main.pak", std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
    ASSERT_GT(whole.size(), 200000u);
    std::string garbage(20000, '\0');
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>((i * 7919u + 13u) % 251u);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut to its first 100000 bytes", whole.substr(0, 100000)},
        {"cut before its directory", whole.substr(0, whole.size() - 100)},
        {"garbage bytes", garbage},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplacePack(c.bytes);
        fs::remove(m_folder->user() + "log.txt");
        apptest::ProgramRun run = Run({"--frames", "3000"});
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.waitEnd(120s));
        const bool mounted =
            apptest::readFile(m_folder->user() + "log.txt").find("could not be mounted") == std::string::npos;
        ExpectThePackNamed(run, mounted ? "ERROR: GAME: main.pak is damaged: its entry language/language_en.xml "
                                          "cannot be read"
                                        : "ERROR: GAME: main.pak could not be mounted");
    }
}

// The pack with bytes of one entry's packed data zeroed: the entry is still
// listed, but reading it fails its check.
std::string WithDamagedEntry(const std::string& pack, const std::string& entry)
{
    auto number = [&pack](std::size_t at, int bytes) {
        std::size_t value = 0;
        for (int i = bytes - 1; i >= 0; --i)
            value = value * 256 + static_cast<unsigned char>(pack[at + static_cast<std::size_t>(i)]);
        return value;
    };
    const std::string header("PK\3\4", 4);
    for (std::size_t at = pack.find(header); at != std::string::npos; at = pack.find(header, at + 4)) {
        const std::size_t nameLength = number(at + 26, 2);
        if (pack.compare(at + 30, nameLength, entry) != 0)
            continue;
        const std::size_t data = at + 30 + nameLength + number(at + 28, 2);
        const std::size_t packed = number(at + 18, 4);
        if (packed < 64)
            return "";
        std::string damaged = pack;
        std::fill(damaged.begin() + static_cast<long>(data + packed / 3),
                  damaged.begin() + static_cast<long>(data + packed / 3 + 32), '\0');
        return damaged != pack ? damaged : "";
    }
    return "";
}

// Each entry is one the game cannot do without: the start's libraries read
// it (a library), or the main menu's layout does (the layout itself and a
// window document it imports), on a worker after the loader has run.
TEST_F(VeltraBadData, ADamagedEntryTheGameNeedsIsNamedAsItsPackAndTheRunEnds)
{
    // In developer mode the loader leaves for the menu on its own.
    m_folder->WriteConfig("<config developer=\"true\"/>\n");
    const std::string whole = ReadPack("main.pak");
    const struct {
        const char* entry;
        bool atStart;
    } cases[] = {
        {"effects/effects.xml", true},
        {"screens/mainmenu/layout.xml", false},
        {"screens/windows/store_windows.xml", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const std::string damaged = WithDamagedEntry(whole, c.entry);
        ASSERT_FALSE(damaged.empty()) << "no entry " << c.entry;
        ReplacePack(damaged);
        fs::remove(m_folder->user() + "log.txt");
        apptest::ProgramRun run = Run({"--menu-frames", "100"});
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.waitEnd(300s));
        ExpectTheFileNamed(run, "main.pak", std::string("ERROR: OPAL: the data file ") + c.entry + " is damaged",
                           c.atStart);
        if (!c.atStart) {
            EXPECT_NE(apptest::readFile(m_folder->user() + "log.txt").find("Screen enter: Loader"), std::string::npos)
                << "the damage came to light after the start";
        }
    }
}

// The intro film is not needed: with its layout damaged the film screen
// moves on by itself, and the game goes on to its menu.
TEST_F(VeltraBadData, ADamagedFilmLayoutLeavesOnlyTheFilmOut)
{
    m_folder->WriteConfig("<config developer=\"true\"/>\n");
    const std::string damaged = WithDamagedEntry(ReadPack("main.pak"), "screens/video/layout.xml");
    ASSERT_FALSE(damaged.empty());
    ReplacePack(damaged);
    apptest::ProgramRun run = Run({"--menu-frames", "100"});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitEnd(300s));
    EXPECT_EQ(run.code(), 0) << run.err();
    const std::string log = apptest::readFile(m_folder->user() + "log.txt");
    for (const char* line : {"ERROR: OPAL: the data file screens/video/layout.xml is damaged",
                             "GAME: intro film: its layout could not be read", "Screen enter: MainMenu"}) {
        SCOPED_TRACE(line);
        EXPECT_NE(log.find(line), std::string::npos) << log;
    }
    EXPECT_EQ(log.find("ERROR: GAME: The game's data file"), std::string::npos) << log;
}

TEST_F(VeltraBadData, AFirstStartWithoutConfigLogsNoError)
{
    ASSERT_FALSE(fs::exists(m_folder->game() + "config.xml"));
    apptest::ProgramRun run = Run({"--frames", "300"});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitEnd(120s));
    EXPECT_EQ(run.code(), 0);
    const std::string log = apptest::readFile(m_folder->user() + "log.txt");
    EXPECT_NE(log.find("no config.xml"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

}  // namespace
