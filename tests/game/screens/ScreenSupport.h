#pragma once

// A windowless application for the screen tests: the settings and
// properties tables, the listener registry and the widget manager, with the
// once-read switches forgotten on both ends so every test reads its own.

#include "game/screens/AppSwitches.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/properties/Properties.h"

namespace screens_test {

class TestApp : public Opal::OpalAppBase {
public:
    TestApp()
    {
        ForgetOnceReadSwitches();
        CreateCoreObjects();
        CreateManagers();
    }
    ~TestApp() override { ForgetOnceReadSwitches(); }
    bool IsTouchMode() override { return touch; }
    Opal::Properties& properties() { return *GetProperties(); }
    Opal::Properties& settings() { return *GetSettings(); }
    bool touch = false;
};

}  // namespace screens_test
