#pragma once

// The profile manager over a temporary profile folder for the tests of the
// screens and windows that read and write the player's profile: its own user
// settings, a heart clock the test moves (whole seconds) and a store whose
// activity the test sets (inactive unless asked). The manager is made on
// first use and destroyed with the sandbox. While the sandbox lives the
// services reach this profile (and the game's level records, prices and
// switches) as in the program: it installs the game's answers through the
// program's own call (InstallServiceData), so the test program links
// game_servicedata.

#include <cstdint>
#include <string>

#include "game/profile/ProfileManager.h"
#include "game/servicedata/ServiceData.h"
#include "sources/opal/properties/Properties.h"
#include "tests/support/services/FakeStoreStatus.h"
#include "tests/support/temp/TempFolder.h"

namespace testsupport {

class ProfileSandbox {
public:
    ProfileSandbox()
    {
        ProfileManager::DestroyInstance();
        ProfileManager::SetProfileFolderOverride(folder);
        ProfileManager::SetUserSettings(&settings);
        Now() = 1000;
        ProfileManager::SetClock(&Clock);
        InstallServiceData();
    }
    ~ProfileSandbox()
    {
        RemoveServiceData();
        ProfileManager::DestroyInstance();
        ProfileManager::SetUserSettings(nullptr);
        ProfileManager::SetProfileFolderOverride("");
        ProfileManager::SetClock(nullptr);
    }
    ProfileSandbox(const ProfileSandbox&) = delete;
    ProfileSandbox& operator=(const ProfileSandbox&) = delete;

    ProfileManager& Manager() { return *ProfileManager::GetInstance(); }
    void AdvanceClock(uint32_t seconds) { Now() += seconds; }
    static uint32_t& Now()
    {
        static uint32_t now = 1000;
        return now;
    }

    TempFolder temp{"profiles"};
    std::string folder = temp / "profiles";
    Opal::Properties settings;
    FakeStoreStatus store{false};

private:
    static uint32_t Clock() { return Now(); }
};

}  // namespace testsupport
