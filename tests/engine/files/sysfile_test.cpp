#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/files/KSysFile.h"
#include "tests/engine/files/FilesTestSupport.h"

using namespace files_test;

TEST(SysFile, SaveAtomicReplacesTheWholeFile)
{
    TempFolder dir;
    std::string path = dir / "profile.dat";
    ASSERT_TRUE(KSysFile::saveAtomic(path.c_str(), "first version", 13));
    EXPECT_EQ(readFile(path), "first version");
    chmod(path.c_str(), 0600);
    ASSERT_TRUE(KSysFile::saveAtomic(path.c_str(), "v2", 2));
    EXPECT_EQ(readFile(path), "v2");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the old permission bits stay";
    ASSERT_TRUE(KSysFile::saveAtomic(path.c_str(), nullptr, 0));
    EXPECT_EQ(readFile(path), "");
    EXPECT_FALSE(KSysFile::saveAtomic((dir / "no-such-folder/x").c_str(), "x", 1));
    EXPECT_FALSE(KSysFile::saveAtomic((dir.path() + "/").c_str(), "x", 1));
}

// A process that dies after writing the temporary file but before the rename
// leaves the previous file whole.
TEST(SysFile, SaveKilledBeforeRenameKeepsThePreviousFile)
{
    TempFolder dir;
    std::string path = dir / "settings.xml";
    ASSERT_TRUE(KSysFile::saveAtomic(path.c_str(), "<old/>", 6));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        KSysFile::setBeforeRenameHook([](const char*) { _exit(0); });
        std::string big(1 << 20, 'n');
        // Never returns: the hook ends the process before the rename.
        static_cast<void>(KSysFile::saveAtomic(path.c_str(), big.data(), big.size()));
        _exit(1);  // not reached: the hook ends the process first
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child stopped between write and rename";
    EXPECT_EQ(readFile(path), "<old/>");
}
