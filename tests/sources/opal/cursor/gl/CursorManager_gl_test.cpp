// The custom-cursor setting with a game window open (run under xvfb-run).

#include "sources/opal/cursor/CursorManager.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/os/KSystem.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/opal/TestGameWindow.h"

namespace {

// The search goes on one character after each hit, so overlapping matches count too.
std::size_t Count(const std::string& text, const std::string& needle)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

TEST(CursorManagerWindow, EnablingWithoutACursorWarnsEachTimeAndKeepsTheSystemCursor)
{
    testsupport::TestGameWindow window;
    ASSERT_TRUE(window.Open());
    testsupport::LogCapture capture;
    Opal::CursorManager cursors;
    const std::string warning = "CursorManager::Validate: WARNING : enable default custom cursor";
    // With no cursor registered there is nothing to show in place of the system cursor, so that
    // one stays visible and a warning is logged.
    cursors.Validate(true);
    EXPECT_FALSE(KSystem::isCursorHidden());
    // SDL is asked directly too, so the flag and the real state must agree.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    cursors.Validate(true);
    EXPECT_EQ(Count(capture.text(), warning), 2u);
    cursors.Validate(false);
    EXPECT_EQ(Count(capture.text(), warning), 2u);
    EXPECT_FALSE(KSystem::isCursorHidden());

    // Turned off for drawing, enabling hides the system cursor silently.
    cursors.SetCursorShown(false);
    cursors.Validate(true);
    EXPECT_TRUE(KSystem::isCursorHidden());
    EXPECT_EQ(Count(capture.text(), warning), 2u);
    // The hidden flag belongs to KSystem, not to this manager, so it is cleared before another
    // test runs.
    cursors.Validate(false);
}

}  // namespace
