/*
 * Points the process-wide ProfileManager at state owned by one test. SetUp installs folder,
 * settings and clock before anything asks for the instance, and TearDown ends the manager before
 * removing them. OnDisk and FilesInFolder bypass the manager, so a test can tell saved state from
 * state in memory.
 */
#pragma once

// A profile manager over a temporary profile folder, with its own user
// settings and a heart clock the test moves.

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/profile/Profile.h"
#include "game/profile/ProfileManager.h"
#include "sources/opal/properties/Properties.h"
#include "tests/game/profile/ProfileTestSupport.h"
#include "tests/support/temp/TempFolder.h"

namespace profile_test {

// A global because the manager takes the clock as a plain function; SetUp resets it, as it
// outlives each test.
inline uint32_t g_now = 1000;

inline uint32_t TestClock()
{
    return g_now;
}

class ProfileManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProfileManager::SetProfileFolderOverride(folder);
        ProfileManager::SetUserSettings(&settings);
        g_now = 1000;
        ProfileManager::SetClock(&TestClock);
    }
    void TearDown() override
    {
        // Must come first: the ending manager still writes the active slot to the settings and any
        // held saves to the folder.
        ProfileManager::DestroyInstance();
        ProfileManager::SetUserSettings(nullptr);
        ProfileManager::SetProfileFolderOverride("");
        ProfileManager::SetClock(nullptr);
    }

    ProfileManager& Manager() { return *ProfileManager::GetInstance(); }
    std::string Slot(int n) const { return ProfileManager::GetSlotPath(n); }

    // The slot's file as it is on disk now.
    int OnDisk(int slot, const std::string& key, int def)
    {
        Profile p;
        // -999 marks a file that did not load, as distinct from a missing key, which gives def.
        return p.Load(Slot(slot).c_str()) ? p.GetInt(key, def) : -999;
    }

    std::vector<std::string> FilesInFolder() const
    {
        std::vector<std::string> names;
        if (DIR* d = opendir(folder.c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string name = e->d_name;
                if (name != "." && name != "..")
                    names.push_back(name);
            }
            closedir(d);
        }
        return names;
    }

    TempFolder temp{"profiles"};
    // Initialised from temp, so it has to stay declared after it.
    std::string folder = temp / "profiles";
    Opal::Properties settings;
};

}  // namespace profile_test
