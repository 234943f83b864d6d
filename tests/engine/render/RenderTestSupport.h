#pragma once

// Helpers shared by the render tests: a mock device with its vertex cache set
// up, and a log capture.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "engine/render/KVertexCache.h"
#include "engine/system/KLog.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/render/MockRenderSystem.h"

using testsupport::LogCapture;

// A mock device whose window (and with it the vertex cache) exists.
struct MockDevice {
    MockDevice() { EXPECT_TRUE(device.createGameWindow()); }
    mockrender::MockRenderSystem device;
};
