// The program against bad data, run headless from a game folder of its own:
// a missing data pack and a first start without config.xml. A
// run with --frames has nobody to answer a message box: the box's text goes
// to the log and to standard error and the run ends with 1.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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
        EXPECT_EQ(run.code(), 1) << "a message box was due";
        const std::string text =
            "The game's data file " + m_folder->game() + "main.pak is missing or damaged, so the game cannot start.";
        EXPECT_NE(run.err().find("Veltra: " + text), std::string::npos) << run.err();
        EXPECT_NE(run.err().find("Veltra: a message box nobody can answer ends the run: " + text), std::string::npos)
            << run.err();
        const std::string log = apptest::readFile(m_folder->user() + "log.txt");
        EXPECT_NE(log.find("ERROR: GAME: main.pak could not be mounted"), std::string::npos) << log;
        EXPECT_NE(log.find("ERROR: GAME: " + text), std::string::npos) << log;
        EXPECT_EQ(log.find("stopped after 3000 frames"), std::string::npos) << "the run ended at once";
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
