/*
 * Checks which addresses KSystem hands to the desktop and that they arrive unchanged, then the
 * cursor flag. Accepted addresses go to an xdg-open script placed first on PATH, which writes its
 * arguments to a file the test waits for and reads.
 */
#include "engine/os/KSystem.h"
#include "OsTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/wait/StateWait.h"

namespace {

TEST(OpenWithShell, RefusesAnythingButWebAddresses)
{
    // Only http and https at the very start pass, and something must follow the slashes. A leading
    // space or hyphen is refused, so the target cannot be taken for an option.
    for (const char* target : {"", "http://", "file:///etc/passwd", "javascript:alert(1)", "ftp://example.com/",
                               "/usr/bin/xterm", "-http://x", " https://example.com", "mailto:a@b.c"}) {
        SCOPED_TRACE(target);
        EXPECT_FALSE(KSystem::openWithShell(target, false));
    }
    EXPECT_FALSE(KSystem::openWithShell(nullptr, true));
}

// A stand-in xdg-open on PATH records the arguments it was given.
TEST(OpenWithShell, PassesTheAddressAsOneArgument)
{
    TempFolder tmp;
    std::string script = tmp / "xdg-open";
    // The script writes the argument count and each argument followed by a bar. It writes to a
    // temporary name and renames it, so once the .args file exists it is complete.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$0.args.tmp\"\n"
                             "mv \"$0.args.tmp\" \"$0.args\"\n";
    chmod(script.c_str(), 0700);
    // The system folders stay on PATH because the script itself needs mv.
    ScopedEnv path("PATH", (tmp.path() + ":/usr/bin:/bin").c_str());

    for (const char* target : {"https://example.com/a?b=1&c=2", "HTTP://example.com/$(touch pwned)",
                               "https://x.test/;touch pwned;'\"` $HOME"}) {
        SCOPED_TRACE(target);
        // Without this, the wait below would accept the result of the previous address.
        std::filesystem::remove(script + ".args");
        ASSERT_TRUE(KSystem::openWithShell(target, true));
        ASSERT_TRUE(testsupport::PollUntil([&] { return std::filesystem::exists(script + ".args"); }))
            << "xdg-open never ran";
        std::stringstream args;
        args << std::ifstream(script + ".args").rdbuf();
        // A count of 1 shows that spaces, quotes and semicolons did not split the address.
        EXPECT_EQ(args.str(), std::string("1|") + target + "|");
    }
    // Had a shell run the embedded touch, the file would be in the working folder or beside the
    // script.
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(std::filesystem::exists(tmp / "pwned"));
}

TEST(SystemShell, CursorHiddenFlag)
{
    EXPECT_FALSE(KSystem::isCursorHidden());
    KSystem::setCursorHiddenFlag(true);
    EXPECT_TRUE(KSystem::isCursorHidden());
    KSystem::setCursorHiddenFlag(false);
    EXPECT_FALSE(KSystem::isCursorHidden());
}

}  // namespace
