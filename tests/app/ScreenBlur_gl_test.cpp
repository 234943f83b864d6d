// The shipped screens blur what lies behind their windows, run headless:
// build/veltra goes straight to the gameplay screen (cheat keys and
// config.xml's "start_screen"), where level 1 opens its swap tutorial for a
// new player. The stored settings allow the blur (the "Best" graphics level)
// or not; the log says whether the window asked for the blur and whether the
// screen's "BlurShader" drew blurred. On a first start the loader's probe
// measures its own blur before it decides.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tests/app/GameFolder.h"
#include "tests/app/ProgramRun.h"

namespace {

constexpr const char* kBlurred = "BlurVFX: 'BlurShader' draws blurred";

class ScreenBlurRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder =
            std::make_unique<apptest::GameFolder>("blur", "<config cheat_keys=\"true\" start_screen=\"Gameplay\"/>\n");
        m_log = m_folder->user() + "log.txt";
    }
    void TearDown() override { m_folder.reset(); }

    // The settings the loader's probe would have stored: probed, with the
    // blur allowed or not.
    void StoreProbe(bool blur) const
    {
        std::ofstream(m_folder->user() + "settings.xml")
            << "<Properties><Boolean id=\"PerfTest\">true</Boolean><Boolean id=\"PerfTestBlur\">"
            << (blur ? "true" : "false") << "</Boolean></Properties>";
    }
    apptest::ProgramRun Run()
    {
        std::filesystem::remove(m_log);
        return apptest::ProgramRun(m_folder->program(), apptest::kUnattended,
                                   {{"XDG_DATA_HOME", m_folder->data()},
                                    {"ALSOFT_DRIVERS", "null"},
                                    {"LIBGL_ALWAYS_SOFTWARE", "1"},
                                    {"ASAN_OPTIONS", "detect_leaks=0"}},
                                   m_folder->root());
    }
    bool WaitFor(const std::string& text, int seconds = 120) const
    {
        return apptest::waitForText(m_log, text, std::chrono::seconds(seconds));
    }
    std::string Log() const { return apptest::readFile(m_log); }
    static void Stop(apptest::ProgramRun& run)
    {
        run.signal(SIGTERM);
        ASSERT_TRUE(run.waitEnd(std::chrono::seconds(60))) << run.err();
        EXPECT_EQ(run.code(), 0) << run.err();
    }

    std::unique_ptr<apptest::GameFolder> m_folder;
    std::string m_log;
};

}  // namespace

TEST_F(ScreenBlurRun, TheGameplayScreenBlursBehindAWindowWhenTheGraphicsLevelAllows)
{
    {
        SCOPED_TRACE("blur allowed");
        StoreProbe(true);
        apptest::ProgramRun run = Run();
        ASSERT_TRUE(WaitFor("Screen enter: Gameplay")) << Log();
        ASSERT_TRUE(WaitFor("GAME: a window shows, the blur behind it on")) << Log();
        ASSERT_TRUE(WaitFor(kBlurred, 30)) << Log();
        Stop(run);
        const std::string log = Log();
        EXPECT_LT(log.find("Screen enter: Gameplay"), log.find(kBlurred));
    }
    {
        SCOPED_TRACE("blur not allowed");
        StoreProbe(false);
        apptest::ProgramRun run = Run();
        ASSERT_TRUE(WaitFor("GAME: a window shows, the blur behind it off")) << Log();
        Stop(run);
        EXPECT_EQ(Log().find(kBlurred), std::string::npos) << Log();
    }
}

TEST_F(ScreenBlurRun, TheFirstStartsProbeMeasuresTheLoadersOwnBlur)
{
    apptest::ProgramRun run = Run();
    ASSERT_TRUE(WaitFor("TEST: Blur (fps: ")) << Log();
    Stop(run);
    const std::string log = Log();
    const std::size_t probe = log.find("TEST: Blur\n");
    ASSERT_NE(probe, std::string::npos) << log;
    const std::size_t blurred = log.find(kBlurred, probe);
    EXPECT_LT(blurred, log.find("TEST: Blur (fps: ")) << log;
}
