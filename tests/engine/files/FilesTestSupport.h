#pragma once

// Small helpers of the file and resource tests: temporary folders, reading
// files back, capturing the log, and a clean resource layer per test.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "engine/files/KPathRules.h"
#include "engine/files/KResource.h"
#include "engine/system/KLog.h"
#include "tests/support/process/ChildExit.h"
#include "tests/support/temp/TempFolder.h"

namespace files_test {

inline std::string fixture(const std::string& name)
{
    // Appended in place: the chain of temporaries trips a false bounds
    // warning of the optimised sanitizer build.
    std::string path = VELTRA_FIXTURES;
    path += "/files/";
    path += name;
    return path;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Sets a file's times to an hour ago (a temporary file that old can no
// longer belong to a save in progress).
inline void makeOld(const std::string& path)
{
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Output of a shell command made from fixed test text; whatever its exit
// code, a command that crashed fails the test.
inline std::string commandOutput(const std::string& command)
{
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        EXPECT_TRUE(testsupport::CommandEndedWithoutFault(pclose(p))) << command;
    }
    return out;
}

// Seeks and reads of an entry stream (zip or tar) at the ends of the 64-bit
// range: a seek whose target is out of range fails and keeps the position;
// reads never wrap the position (UBSan watches the arithmetic).
inline void expectPositionLimits(KResourceFile* f)
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    char out[8];
    ASSERT_EQ(f->seek(kMax, 0), K_RES_OK);
    EXPECT_EQ(f->seek(1, 1), K_RES_IO_ERROR);
    EXPECT_EQ(f->tell(), kMax) << "a refused seek keeps the position";
    EXPECT_EQ(f->seek(kMax, 2), K_RES_IO_ERROR);
    EXPECT_EQ(f->seek(kMin, 1), K_RES_OK) << "max + min is -1";
    EXPECT_EQ(f->tell(), -1);
    ASSERT_EQ(f->seek(kMax - 3, 0), K_RES_OK);
    EXPECT_EQ(f->read(out, sizeof out), 0);
    EXPECT_EQ(f->tell(), kMax) << "a read at the top leaves the position there";
    ASSERT_EQ(f->seek(kMin, 0), K_RES_OK);
    EXPECT_EQ(f->seek(-1, 1), K_RES_IO_ERROR);
    EXPECT_EQ(f->read(out, sizeof out), 0) << "the whole request lies before the data";
}

// A fresh resource layer whose game folder and user-data folder are
// temporary folders, with the log written to a file that tests can read.
class ResourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_root / "game");
        std::filesystem::create_directories(m_root / "user");
        m_game = m_root / "game";
        m_user = m_root / "user";
        KLog::open((m_root / "log.txt").c_str(), "files-test", "0", false);
        KResource::cleanup();
        KResource::initialize();
        KPathRules::setGameFolder(m_game.c_str());
        KPathRules::setUserDataFolder(m_user.c_str());
        KPathRules::setDeveloperMode(false);
    }
    void TearDown() override
    {
        KResource::cleanup();
        KResource::setMaxEntrySize(256ull << 20);
        KPathRules::setGameFolder("");
        KPathRules::setUserDataFolder("");
        KPathRules::setDeveloperMode(false);
        KLog::close();
    }
    std::string log() const { return readFile(m_root / "log.txt"); }
    std::string loadString(const char* name)
    {
        unsigned char* data = nullptr;
        std::size_t size = 0;
        if (!KResource::loadFile(name, &data, &size))
            return "<none>";
        std::string s(reinterpret_cast<char*>(data), size);
        delete[] data;
        return s;
    }

    TempFolder m_root{"files"};
    std::string m_game;
    std::string m_user;
};

}  // namespace files_test
