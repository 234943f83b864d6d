/*
 * Runs KSystem's device id, locale and device report calls against a temporary data folder and
 * chosen environment variables. For the id, openUserDataFolder selects a folder and getDeviceId
 * then reads the deviceid file there or creates it. KSystem keeps the current folder, the id and
 * the override for the whole process, so the order of these calls decides what a test sees. The
 * race test repeats the id path in forked children, which share only the folder on disk.
 */
#include "engine/os/KSystem.h"
#include "OsTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process/ChildExit.h"

namespace {

// A random UUID in braces: lower-case hex, version 4, variant 10xx.
bool isRandomUuid(const std::string& s)
{
    // Here x and V are placeholders, while the braces, hyphens and the 4 must match literally.
    const std::string shape = "{xxxxxxxx-xxxx-4xxx-Vxxx-xxxxxxxxxxxx}";
    if (s.size() != shape.size())
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The casts matter because the cctype functions are undefined for negative char values
        // other than EOF.
        bool hex = std::isxdigit(static_cast<unsigned char>(s[i])) && !std::isupper(static_cast<unsigned char>(s[i]));
        bool ok = shape[i] == 'x'   ? hex
                  : shape[i] == 'V' ? std::string("89ab").find(s[i]) != std::string::npos
                                    : s[i] == shape[i];
        if (!ok)
            return false;
    }
    return true;
}
// isRandomUuid rejects this text, so a stored copy of it counts as damage and is replaced by a
// fresh id.
const char* kFallbackId = "{99999999-9999-9999-9999-99999999999}";

// Gives an empty string when the file cannot be opened, so a missing file shows up as a failed
// comparison.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The order of the members matters: xdg is built from tmp's path, and on destruction it restores
// the variable while tmp still exists.
class DeviceIdTest : public ::testing::Test {
protected:
    TempFolder tmp;
    ScopedEnv xdg{"XDG_DATA_HOME", tmp.path().c_str()};

    // The returned folder ends with a slash, so the tests append file names directly.
    std::string open(const char* title) { return KSystem::openUserDataFolder("Acme", title); }
};

TEST_F(DeviceIdTest, StableAcrossCallsAndRestarts)
{
    std::string folder = open("A");
    std::string id = KSystem::getDeviceId();
    EXPECT_TRUE(isRandomUuid(id)) << id;
    EXPECT_EQ(std::string(KSystem::getDeviceId()), id);
    EXPECT_EQ(readFile(folder + "deviceid"), id + "\n");
    struct stat st {};
    ASSERT_EQ(stat((folder + "deviceid").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Another folder is another install; coming back reads the stored id.
    open("B");
    // The id is copied into a std::string before the folder changes again, so later calls cannot
    // affect the comparison.
    std::string other = KSystem::getDeviceId();
    EXPECT_NE(other, id);
    open("A");
    EXPECT_EQ(std::string(KSystem::getDeviceId()), id);
}

TEST_F(DeviceIdTest, DamagedFileIsReplaced)
{
    // The last text has the right length, version and variant and fails only for its upper-case
    // digits.
    for (const char* damage :
         {"", "not an id\n", "{99999999-9999-9999-9999-99999999999}", "{ABCDEF01-2345-4678-89ab-0123456789ab}"}) {
        SCOPED_TRACE(damage);
        std::string folder = open("A");
        open("B");
        KSystem::getDeviceId();  // the id of B replaces A's in memory
        // The temporary stream closes at the end of the statement, so the damage is on disk before
        // A is opened again. From the second round on it overwrites the id stored by the round
        // before.
        std::ofstream(folder + "deviceid") << damage;
        open("A");
        std::string id = KSystem::getDeviceId();
        EXPECT_TRUE(isRandomUuid(id)) << id;
        EXPECT_EQ(readFile(folder + "deviceid"), id + "\n");
    }
}

TEST_F(DeviceIdTest, OverrideAndFallback)
{
    // A non-empty override wins over the stored id. Setting it to empty clears it, which the
    // fallback check below needs.
    KSystem::setDeviceIdOverride("fixed-id");
    EXPECT_EQ(std::string(KSystem::getDeviceId()), "fixed-id");
    KSystem::setDeviceIdOverride("");
    // A folder that cannot hold the file gives the fallback id.
    std::string folder = open("Gone");
    // The folder is removed after it was opened, so KSystem still points to a path where nothing
    // can be written.
    std::filesystem::remove_all(folder);
    EXPECT_EQ(std::string(KSystem::getDeviceId()), kFallbackId);
}

TEST_F(DeviceIdTest, ProcessesStartingTogetherAgree)
{
    // The folder is opened before the forks, so the children inherit it with no id file in it and
    // compete to create one.
    std::string folder = open("Race");
    std::vector<pid_t> children;
    for (int i = 0; i < 6; ++i) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            testsupport::EndOnSanitizerReport();
            std::string id = KSystem::getDeviceId();
            // Memory is not shared after fork, so each child reports its id through a file of its
            // own.
            std::ofstream(folder + "child" + std::to_string(i)) << id;
            // Leaves at once, without exit handlers or the remaining tests, which belong to the
            // parent.
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(testsupport::ExitedWith(status, 0));
    }
    std::string stored = readFile(folder + "deviceid");
    // The stored file ends with a newline that the children's files lack, hence the one added
    // here.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(readFile(folder + "child" + std::to_string(i)) + "\n", stored) << i;
}

TEST(DeviceInfo, LocaleFromEnvironment)
{
    struct Case {
        const char* lcAll;
        const char* lang;
        const char* language;
        const char* country;
    };
    // LC_ALL outranks LANG, and a null leaves the variable unset. Unset, C, POSIX and unreadable
    // names give en and us; a name without a country, such as fr, keeps its language and takes us.
    const Case cases[] = {
        {nullptr, "de_AT.UTF-8", "de", "at"}, {nullptr, "C", "en", "us"},       {nullptr, "POSIX", "en", "us"},
        {nullptr, "fr", "fr", "us"},          {nullptr, nullptr, "en", "us"},   {nullptr, "???", "en", "us"},
        {"it_IT.UTF-8", nullptr, "it", "it"}, {"it_IT.UTF-8", "C", "it", "it"},
    };
    // Both are unset so that the settings of the machine running the test cannot change the
    // result.
    ScopedEnv language("LANGUAGE", nullptr);
    ScopedEnv messages("LC_MESSAGES", nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " + (c.lang ? c.lang : "-"));
        ScopedEnv all("LC_ALL", c.lcAll);
        ScopedEnv lang("LANG", c.lang);
        EXPECT_EQ(std::string(KSystem::getLanguageCode()), c.language);
        EXPECT_EQ(std::string(KSystem::getCountryCode()), c.country);
    }
}

TEST(DeviceInfo, ReportHasExactlyItsKeys)
{
    KSystem::setAppVersionText("1.2.3");
    KSystem::setResolutionText("1024x768");
    auto info = KSystem::getDeviceInfo();
    std::vector<std::string> keys;
    for (const auto& [key, value] : info)
        keys.push_back(key);
    // Comparing the whole list makes a missing, extra or reordered key fail.
    EXPECT_EQ(keys, (std::vector<std::string>{"_app_version", "_carrier", "_country", "_density", "_device",
                                              "_language", "_os", "_os_version", "_resolution", "_uuid"}));
    EXPECT_EQ(std::string(info["_app_version"]), "1.2.3");
    EXPECT_EQ(std::string(info["_resolution"]), "1024x768");
    EXPECT_EQ(std::string(info["_os"]), std::string(KSystem::getOsName()));
    EXPECT_TRUE(info["_device"].empty());
}

}  // namespace
