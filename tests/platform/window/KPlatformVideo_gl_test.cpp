// Starting the window system when the display cannot be reached.

#include "platform/window/KPlatformVideo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) {
            m_had = true;
            m_old = old;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

}  // namespace

// SDL's off-screen start opens a session-bus connection whose read buffer the
// bus library keeps for the life of the process; the leak is the library's.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

// SDL would otherwise fall back to drawing off-screen, and the game would run
// with no window anyone can see.
TEST(PlatformVideo, UnreachableDisplayIsAFailedStartUnlessOffscreenIsAsked)
{
    ScopedEnv display("DISPLAY", ":9871");
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    {
        ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
        EXPECT_FALSE(KPlatform::startVideo());
        EXPECT_EQ(std::string(KPlatform::lastError()).rfind("no display could be opened (DISPLAY is ':9871')", 0), 0u)
            << KPlatform::lastError();
        EXPECT_FALSE(KPlatform::isVideoStarted());
    }
    {
        ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
        ASSERT_TRUE(KPlatform::startVideo()) << KPlatform::lastError();
        KPlatform::stopVideo();
    }
}
