#pragma once

// The application as display objects see it in tests: a chosen game size,
// game area and properties table. Installs itself for its lifetime.

#include "sources/opal/properties/Properties.h"
#include "sources/opal/shell/LayoutServices.h"

namespace testsupport {

class TestLayoutServices : public Opal::LayoutServices {
public:
    TestLayoutServices() { Opal::SetLayoutServices(this); }
    ~TestLayoutServices() override { Opal::SetLayoutServices(nullptr); }
    TestLayoutServices(const TestLayoutServices&) = delete;
    TestLayoutServices& operator=(const TestLayoutServices&) = delete;

    int GetGameWidth() override { return gameWidth; }
    int GetGameHeight() override { return gameHeight; }
    float GetScreenAreaWidth() override { return areaWidth; }
    float GetScreenAreaHeight() override { return areaHeight; }
    Opal::Properties* GetProperties() override { return &properties; }

    int gameWidth = 1024;
    int gameHeight = 768;
    float areaWidth = 1024.0f;
    float areaHeight = 768.0f;
    Opal::Properties properties;
};

}  // namespace testsupport
