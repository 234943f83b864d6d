#include "engine/window/KSingleInstance.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/process/ChildExit.h"
#include "tests/support/temp/TempFolder.h"
#include "tests/support/wait/StateWait.h"

namespace {

class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old)
            saved = old;
        hadOld = old != nullptr;
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    void TearDown() override
    {
        KSystem::releaseSingleInstance();
        if (hadOld)
            setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }
    TempFolder m_folder{"instance"};
    const std::string folder = m_folder.path();
    std::string saved;
    bool hadOld = false;
};

TEST_F(SingleInstance, ClassName)
{
    EXPECT_EQ(KSystem::getWindowClassName(), "__redid_default_wclass_");
    EXPECT_FALSE(KSystem::activateExistingInstance("Veltra"));
    EXPECT_EQ(KSystem::getWindowClassName(), "__redid_wclass_Veltra__");
    EXPECT_FALSE(KSystem::pollActivationRequest());
    // The lock and socket stay inside the folder whatever the name holds.
    KSystem::releaseSingleInstance();
    EXPECT_FALSE(KSystem::activateExistingInstance("../../evil/name"));
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find('/'), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("/tmp/evil"));
    EXPECT_EQ(KSystem::getWindowClassName().size(), std::string("__redid_wclass_../../evil/name__").size());
    KSystem::releaseSingleInstance();
    EXPECT_FALSE(KSystem::activateExistingInstance(std::string(600, 'n').c_str()));
    EXPECT_EQ(KSystem::getWindowClassName().size(), 255u);
}

// A first instance in a child process; this process starts second, asks it to
// come to the front and is told to quit. The child exits 0 once it heard.
TEST_F(SingleInstance, SecondStartRaisesTheFirst)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        testsupport::EndOnSanitizerReport();
        close(ready[0]);
        bool first = !KSystem::activateExistingInstance("VeltraTwin");
        char c = first ? '1' : '0';
        (void)!write(ready[1], &c, 1);
        _exit(testsupport::PollUntil([] { return KSystem::pollActivationRequest(); }) ? 0 : 1);
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    EXPECT_EQ(c, '1');
    EXPECT_TRUE(KSystem::activateExistingInstance("VeltraTwin"));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(testsupport::ExitedWith(status, 0));
    // Once the first has gone, the next start is the first again.
    EXPECT_FALSE(KSystem::activateExistingInstance("VeltraTwin"));
}

// A copy of the process made by fork() without exec (a message box's) drops
// its descriptors of the lock: once the first instance lets go, the next
// start is the first again while the copy still runs. The copy drops them
// when it first runs (fork's handlers in the copy), so the test lets go only
// once the copy has said it runs.
TEST_F(SingleInstance, AForkedCopyKeepsNoLock)
{
    ASSERT_FALSE(KSystem::activateExistingInstance("VeltraCopy"));
    int hold[2];
    int running[2];
    ASSERT_EQ(pipe(hold), 0);
    ASSERT_EQ(pipe(running), 0);
    const pid_t copy = fork();
    ASSERT_GE(copy, 0);
    if (copy == 0) {
        testsupport::EndOnSanitizerReport();
        close(hold[1]);
        close(running[0]);
        const char r = 'r';
        (void)!write(running[1], &r, 1);
        char c = 0;
        _exit(read(hold[0], &c, 1) == 0 ? 0 : 1);  // runs until the test lets it go
    }
    close(hold[0]);
    close(running[1]);
    char r = 0;
    ASSERT_EQ(read(running[0], &r, 1), 1);
    close(running[0]);
    KSystem::releaseSingleInstance();
    EXPECT_FALSE(KSystem::activateExistingInstance("VeltraCopy")) << "the copy kept the lock";
    close(hold[1]);
    int status = 0;
    ASSERT_EQ(waitpid(copy, &status, 0), copy);
    EXPECT_TRUE(testsupport::ExitedWith(status, 0));
}

}  // namespace
