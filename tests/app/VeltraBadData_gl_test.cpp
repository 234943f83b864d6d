// The program against bad data, run headless from a game folder of its own:
// a missing or damaged data pack and a first start without config.xml. A
// run with --frames has nobody to answer a message box: the box's text goes
// to the log and to standard error and the run ends with 1.

#include <gtest/gtest.h>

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
    // The pack is a link to the build's: it is removed, never written through.
    void RemovePack() const { fs::remove(m_folder->game() + "main.pak"); }
    // A new file in the link's place.
    void ReplacePack(const std::string& bytes) const
    {
        RemovePack();
        std::ofstream(m_folder->game() + "main.pak", std::ios::binary) << bytes;
    }
    // The run ended at once with 1 after naming the pack on standard error,
    // in the unanswered box and in the log, where `cause` says why.
    void ExpectThePackNamed(apptest::ProgramRun& run, const std::string& cause) const
    {
        EXPECT_EQ(run.code(), 1) << "a message box was due";
        const std::string text =
            "The game's data file " + m_folder->game() + "main.pak is missing or damaged, so the game cannot start.";
        EXPECT_NE(run.err().find("Veltra: " + text), std::string::npos) << run.err();
        EXPECT_NE(run.err().find("Veltra: a message box nobody can answer ends the run: " + text), std::string::npos)
            << run.err();
        const std::string log = apptest::readFile(m_folder->user() + "log.txt");
        EXPECT_NE(log.find(cause), std::string::npos) << log;
        EXPECT_NE(log.find("ERROR: GAME: " + text), std::string::npos) << log;
        EXPECT_EQ(log.find("stopped after 3000 frames"), std::string::npos) << "the run ended at once";
        EXPECT_EQ(log.find("Screen enter:"), std::string::npos) << "no screen was shown";
    }

    std::unique_ptr<apptest::GameFolder> m_folder;
    std::string m_root;
};

TEST_F(VeltraBadData, AMissingPackIsNamedAndTheRunEnds)
{
    {
        RemovePack();
        apptest::ProgramRun run = Run({"--frames", "3000"});
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.waitEnd(120s));
        ExpectThePackNamed(run, "ERROR: GAME: main.pak could not be mounted");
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
