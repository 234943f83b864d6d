#pragma once

// The game's answers to the services (the player profile, level records,
// prices and developer switch) installed while the object lives, through the
// call the program makes at start-up, and none again after it. For the
// tests of the services that work on the real profile (a ProfileSandbox).
// The test program links game_servicedata.

#include "game/servicedata/ServiceData.h"

namespace testsupport {

class InstalledServiceData {
public:
    InstalledServiceData() { InstallServiceData(); }
    ~InstalledServiceData() { RemoveServiceData(); }
    InstalledServiceData(const InstalledServiceData&) = delete;
    InstalledServiceData& operator=(const InstalledServiceData&) = delete;
};

}  // namespace testsupport
