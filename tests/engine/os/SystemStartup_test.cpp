#include "engine/os/KSystem.h"
#include "engine/system/KLog.h"
#include "OsTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

TEST(SystemStartup, InitializeOnceThenCleanup)
{
    TempFolder tmp;
    std::string logPath = tmp / "log.txt";
    std::filesystem::path cwd = std::filesystem::current_path();
    KLog::open(logPath.c_str(), "Veltra", "test", false);

    KSystem::initialize();
    KSystem::initialize();
    EXPECT_TRUE(KSystem::isInitialized());
    EXPECT_EQ(std::filesystem::current_path().string(), std::string(KSystem::getGameFolder()));
    KSystem::shutdown();
    EXPECT_FALSE(KSystem::isInitialized());
    KSystem::cleanup();
    KLog::close();
    std::filesystem::current_path(cwd);

    std::stringstream log;
    log << std::ifstream(logPath).rdbuf();
    std::string text = log.str();
    for (const std::string& line :
         std::vector<std::string>{"System: running on Linux ", "System: using monotonic clock",
                                  "System: game path is " + std::string(KSystem::getGameFolder()),
                                  "System: username is ", "Device size class: Desktop"}) {
        EXPECT_EQ(text.find(line), text.rfind(line)) << line;  // once only
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(text.find("System: cleaned up"), text.rfind("System: cleaned up"));
    EXPECT_NE(text.find("System: cleaned up"), std::string::npos);
    EXPECT_EQ(text.find("cpu"), std::string::npos);  // no processor binding is claimed
}

}  // namespace
