#include "sources/opal/cursor/CursorManager.h"

#include <gtest/gtest.h>

#include "engine/os/KSystem.h"
#include "engine/window/KWindowServices.h"
#include "tests/support/log/LogCapture.h"

namespace {

// Without a game window: the setting only hides or shows the system cursor;
// the warning needs a window (CursorManager_gl_test.cpp).
TEST(CursorManager, ValidateSwitchesTheSystemCursorAndDrawsNothingWithoutACursor)
{
    testsupport::LogCapture capture;
    Opal::CursorManager cursors;
    cursors.SetPointerInsideQuery([] { return true; });
    cursors.Validate(true);
    EXPECT_TRUE(cursors.IsCustomCursorEnabled());
    EXPECT_TRUE(KSystem::isCursorHidden());
    cursors.Update(0.01f);
    cursors.Draw(nullptr, 10, 10);  // nothing registered: never touches the graphics
    cursors.Validate(false);
    EXPECT_FALSE(cursors.IsCustomCursorEnabled());
    EXPECT_FALSE(KSystem::isCursorHidden());
    EXPECT_FALSE(capture.contains("CursorManager"));
}

}  // namespace
