// Settings saving killed at random moments: the settings file is always the
// old whole file or the new whole file.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "engine/files/KPathRules.h"
#include "engine/files/KResource.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/properties/PropertiesParser.h"
#include "sources/opal/shell/AppFolders.h"
#include "tests/support/process/ChildExit.h"
#include "tests/support/temp/TempFolder.h"

namespace {

// With 40 characters to a value, 2000 keys put at least 80,000 characters into every save. The
// count is also the exact number of strings each trial must read back, so a save that added a
// string of its own would fail the check.
constexpr int kKeys = 2000;

class SavingApp : public Opal::OpalAppBase {
public:
    SavingApp()
    {
        CreateCoreObjects();
        for (int k = 0; k < kKeys; ++k)
            GetSettings()->SetString("Key" + std::to_string(k), std::string(40, 'a' + k % 26));
    }
};

TEST(OpalAppBaseSettings, KilledSavesNeverLeaveADamagedOrMissingFile)
{
    const TempFolder folder("kill");
    const std::string root = folder.path();
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    KResource::initialize();
    const std::string user = Opal::GetUserDataFolder().c_str();
    std::filesystem::create_directories(user);
    KPathRules::setGameFolder(root.c_str());
    KPathRules::setUserDataFolder(user.c_str());
    {
        // One full save comes before the first trial. Without it, a child killed before its first
        // save finished would leave no file to read.
        SavingApp first;
        ASSERT_TRUE(first.SaveSettings());
    }
    // The seed is fixed, so each run draws the same list of delays. Where in a save the kill lands
    // still depends on scheduling.
    std::mt19937 random(7);
    for (int trial = 0; trial < 100; ++trial) {
        SCOPED_TRACE(trial);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child stays in this block until it is killed. It must not fall out of it, or a
        // second process would go on running the trials.
        if (child == 0) {
            testsupport::EndOnSanitizerReport();
            SavingApp app;
            for (;;)
                (void)app.SaveSettings();
        }
        // The moment of the kill is what is under test.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
        kill(child, SIGKILL);
        int status = 0;
        // The child is gone for sure once waitpid returns, so nothing writes to the file while it
        // is parsed.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(testsupport::KilledBy(status, SIGKILL));
        Opal::Properties read;
        Opal::PropertiesParser parser(&read);
        ASSERT_TRUE(parser.ParsePropertiesFile((user + "settings.xml").c_str()));
        ASSERT_EQ(read.Strings().size(), static_cast<size_t>(kKeys));
        // The last key has the value 1999 % 26 = 23, forty times 'x'.
        EXPECT_EQ(read.GetString("Key1999"), std::string(40, 'a' + 1999 % 26));
    }
    KPathRules::setGameFolder("");
    KPathRules::setUserDataFolder("");
}

}  // namespace
