/*
 * Exercises KSystem's file calls on real files in a temporary folder: creating and deleting,
 * listing, and access rights. Failures come back as false, or for a listing as no callback at all.
 * The listing tests pass record as the callback and a Seen object as its user data, so the order,
 * the folder flags and the early stop can be compared afterwards.
 */
#include "engine/os/KSystem.h"
#include "OsTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// The temporary stream closes at the end of the statement, so the file exists with its one byte
// when touch returns.
void touch(const std::string& path)
{
    std::ofstream(path) << "x";
}

TEST(SystemFiles, CreateAndDelete)
{
    TempFolder tmp;
    EXPECT_TRUE(KSystem::createDirectory((tmp / "sub").c_str()));
    EXPECT_FALSE(KSystem::createDirectory((tmp / "sub").c_str()));  // exists
    EXPECT_FALSE(KSystem::createDirectory((tmp / "a/b").c_str()));  // parent missing
    EXPECT_FALSE(KSystem::createDirectory(nullptr));
    touch(tmp / "file");
    EXPECT_TRUE(KSystem::deleteFile((tmp / "file").c_str()));
    EXPECT_FALSE(KSystem::deleteFile((tmp / "file").c_str()));
    EXPECT_FALSE(KSystem::deleteFile((tmp / "sub").c_str()));  // folders stay
    EXPECT_FALSE(KSystem::deleteFile(nullptr));
}

// folders[i] belongs to names[i]. The default limit is far above the six entries listed here, so
// it does not cut a listing short.
struct Seen {
    std::vector<std::string> names;
    std::vector<bool> folders;
    std::size_t stopAfter = 100;
};

// Returning false ends the listing, but the entry that reaches the limit is still recorded: with a
// limit of 3 the third name is kept.
bool record(const char* name, bool isDirectory, void* userData)
{
    Seen* seen = static_cast<Seen*>(userData);
    seen->names.push_back(name);
    seen->folders.push_back(isDirectory);
    return seen->names.size() < seen->stopAfter;
}

TEST(SystemFiles, EnumerateFolder)
{
    TempFolder tmp;
    touch(tmp / "b.lvl");
    touch(tmp / "a.lvl");
    ASSERT_TRUE(KSystem::createDirectory((tmp / "levels").c_str()));
    // A link to a folder must be reported as a folder, which requires the listing to follow it.
    symlink((tmp / "levels").c_str(), (tmp / "link").c_str());

    Seen all;
    KSystem::enumerateFolder(tmp.path().c_str(), record, &all);
    // b.lvl was created before a.lvl, so this order shows that the names are sorted.
    EXPECT_EQ(all.names, (std::vector<std::string>{".", "..", "a.lvl", "b.lvl", "levels", "link"}));
    EXPECT_EQ(all.folders, (std::vector<bool>{true, true, false, false, true, true}));

    Seen some;
    some.stopAfter = 3;
    KSystem::enumerateFolder((tmp.path() + "/").c_str(), record, &some);
    EXPECT_EQ(some.names, (std::vector<std::string>{".", "..", "a.lvl"}));

    // A missing folder, a plain file, a null path and a null callback each end without a call, so
    // one record serves all four.
    Seen none;
    KSystem::enumerateFolder((tmp / "missing").c_str(), record, &none);
    KSystem::enumerateFolder((tmp / "a.lvl").c_str(), record, &none);
    KSystem::enumerateFolder(nullptr, record, &none);
    KSystem::enumerateFolder(tmp.path().c_str(), nullptr, &none);
    EXPECT_TRUE(none.names.empty());
}

TEST(SystemFiles, GrantEveryoneAccessNeverWidensAccess)
{
    TempFolder tmp;
    touch(tmp / "slot1.profile");
    // The mode is set explicitly because that of a new file depends on the umask.
    chmod((tmp / "slot1.profile").c_str(), 0600);
    EXPECT_TRUE(KSystem::grantEveryoneAccess((tmp / "slot1.profile").c_str()));
    struct stat st {};
    ASSERT_EQ(stat((tmp / "slot1.profile").c_str(), &st), 0);
    // The call reports success for an existing file yet leaves it readable and writable by its
    // owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(KSystem::grantEveryoneAccess((tmp / "missing").c_str()));
}

}  // namespace
