/*
 * Checks that percent signs in logged text reach the log file untouched, while a real format
 * string is still expanded.
 */
#include "sources/opal/core/Log.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/system/KLog.h"
#include "tests/engine/files/FilesTestSupport.h"

using namespace files_test;

TEST(Log, TextIsWrittenUnchanged)
{
    TempFolder dir;
    KLog::open((dir / "log.txt").c_str(), "t", "0", false);
    Opal::LogPrintf("%s", "100%");
    // LogString takes no further arguments, so %s and %d must come out literally.
    Opal::LogString("50% %s %d");
    Opal::LogPrintf("value %d of %s", 3, "x");
    KLog::close();
    std::string log = readFile(dir / "log.txt");
    EXPECT_NE(log.find(": 100%\n"), std::string::npos);
    EXPECT_NE(log.find(": 50% %s %d\n"), std::string::npos);
    EXPECT_NE(log.find(": value 3 of x\n"), std::string::npos);
}
