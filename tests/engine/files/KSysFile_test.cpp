#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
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

// A new file takes what the umask allows of 0666; no save leaves a file
// writable by others, not even one that was.
TEST(SysFile, SavedFilesFollowTheUmaskAndAreNeverWorldWritable)
{
    TempFolder dir;
    const mode_t before = umask(027);
    const std::string fresh = dir / "fresh.dat";
    const bool saved = KSysFile::saveAtomic(fresh.c_str(), "x", 1);
    umask(before);
    ASSERT_TRUE(saved);
    struct stat st;
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    const std::string open = dir / "open.dat";
    writeFile(open, "old");
    chmod(open.c_str(), 0666);
    ASSERT_TRUE(KSysFile::saveAtomic(open.c_str(), "new", 3));
    ASSERT_EQ(stat(open.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0664u);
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
        testsupport::EndOnSanitizerReport();
        KSysFile::setBeforeRenameHook([](const char*) { _exit(0); });
        std::string big(1 << 20, 'n');
        // Never returns: the hook ends the process before the rename.
        static_cast<void>(KSysFile::saveAtomic(path.c_str(), big.data(), big.size()));
        _exit(1);  // not reached: the hook ends the process first
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(testsupport::ExitedWith(status, 0)) << "the child stopped between write and rename";
    EXPECT_EQ(readFile(path), "<old/>");
}

namespace {

// Saves `path` in a child process that dies between writing its temporary
// file and the rename, as a killed program would; returns that file's name.
std::string killedSave(const std::string& path)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return "";
    pid_t child = fork();
    if (child == 0) {
        testsupport::EndOnSanitizerReport();
        static int out = -1;
        out = pipeFds[1];
        KSysFile::setBeforeRenameHook([](const char* temp) {
            ssize_t written = write(out, temp, std::strlen(temp));
            _exit(written > 0 ? 0 : 1);
        });
        (void)KSysFile::saveAtomic(path.c_str(), "half", 4);  // the hook ends the process first
        _exit(1);
    }
    close(pipeFds[1]);
    char buffer[4096];
    ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(testsupport::ExitedWith(status, 0)) << "the child stopped between write and rename";
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : "";
}

bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

}  // namespace

// A save killed before its rename leaves its temporary file; the next save of
// the same name removes it, and only it: temporary files of other names,
// files that merely look alike and a save still in progress are left alone.
TEST(SysFile, StaleTemporaryFilesOfTheNameAreRemovedAtItsNextSave)
{
    TempFolder dir{"sysfile"};
    const std::string path = dir / "profile.dat";
    std::vector<std::string> stale;
    for (int i = 0; i < 3; ++i)
        stale.push_back(killedSave(path));
    for (const std::string& s : stale) {
        ASSERT_TRUE(exists(s)) << s;
        makeOld(s);
    }
    const std::string otherName = killedSave(dir / "other.dat");
    makeOld(otherName);
    const std::vector<std::string> lookAlikes = {dir / ".profile.dat.tmp", dir / ".profile.dat.tmpABCDEFG",
                                                 dir / "profile.dat.tmpABCDEF", dir / ".profile.dat.tmpABC-EF"};
    for (const std::string& s : lookAlikes) {
        writeFile(s, "keep");
        makeOld(s);
    }
    // A save in progress holds its temporary file locked.
    const std::string inProgress = dir / ".profile.dat.tmpQwErTy";
    writeFile(inProgress, "busy");
    makeOld(inProgress);
    int busy = open(inProgress.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(flock(busy, LOCK_EX | LOCK_NB), 0);

    ASSERT_TRUE(KSysFile::saveAtomic(path.c_str(), "whole", 5));
    EXPECT_EQ(readFile(path), "whole");
    for (const std::string& s : stale)
        EXPECT_FALSE(exists(s)) << s;
    EXPECT_TRUE(exists(otherName)) << "another name's file is for its own next save";
    for (const std::string& s : lookAlikes)
        EXPECT_TRUE(exists(s)) << s;
    EXPECT_TRUE(exists(inProgress));
    close(busy);
}

// The temporary name fits the name limit however long the target's name is.
TEST(SysFile, NamesUpToTheLimitCanBeSaved)
{
    TempFolder dir{"sysfile"};
    for (std::size_t length : {244u, 245u, 250u, 255u}) {
        SCOPED_TRACE(length);
        const std::string path = dir / std::string(length, 'n');
        ASSERT_TRUE(KSysFile::saveAtomic(path.c_str(), "first", 5));
        ASSERT_TRUE(KSysFile::saveAtomic(path.c_str(), "second", 6));
        EXPECT_EQ(readFile(path), "second");
        const std::string stale = killedSave(path);
        ASSERT_FALSE(stale.empty());
        makeOld(stale);
        ASSERT_TRUE(KSysFile::saveAtomic(path.c_str(), "third", 5));
        EXPECT_FALSE(exists(stale));
        EXPECT_EQ(readFile(path), "third");
    }
    EXPECT_FALSE(KSysFile::saveAtomic((dir / std::string(256, 'n')).c_str(), "x", 1));
}
