// The application object with a real window under the test's X display.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/render/gl/KRenderSystemGL.h"
#include "engine/window/KWindow.h"
#include "sources/opal/Animation/Widgets/WidgetManager.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/core/ResourceLoader.h"
#include "sources/opal/library/AppLibrary.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/cursor/CursorManager.h"
#include "sources/opal/shell/EventListener.h"
#include "sources/opal/sound/AudioInit.h"
#include "sources/opal/sound/MusicManagerAudio.h"
#include "sources/opal/sound/SoundHost.h"
#include "sources/opal/sound/SoundManagerAudio.h"
#include "sources/opal/sound/SoundNoSound.h"

namespace {

class WindowApp : public Opal::OpalAppBase {
public:
    WindowApp()
    {
        m_company = "VeltraTest";
        m_title = "Shell " + std::to_string(getpid());
        m_windowed = true;
        SetRenderPreference(1);
    }
};

class Counter : public Opal::EventListener {
public:
    Counter() : EventListener(kUpdateEvents | kDrawEvents | kDisplayModeEvents) {}
    void Update() override { ++updates; }
    void Draw(Opal::Graphics* g) override { draws += g != nullptr ? 1 : 0; }
    void DisplayModeChanged() override { ++modeChanges; }
    int updates = 0;
    int draws = 0;
    int modeChanges = 0;
};

class WindowAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/veltra-appgl-XXXXXX";
        m_root = mkdtemp(name);
        setenv("XDG_DATA_HOME", m_root.c_str(), 1);
        KRenderSystemGL::registerWithWindow();
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }
    // The user's settings file of a WindowApp (written before its Init).
    void WriteUserSettings(const std::string& title, const std::string& xml)
    {
        const std::string folder = m_root + "/VeltraTest/" + title + "/";
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "settings.xml") << xml;
    }
    std::string m_root;
};

TEST_F(WindowAppTest, StartsTheRealManagersWithTheSettingsVolumes)
{
    {
        const std::string title = "Shell " + std::to_string(getpid());
        WriteUserSettings(title,
                          "<Properties><Integer id=\"MusicVolume\" value=\"40\"/><Integer id=\"SfxVolume\" "
                          "value=\"70\"/><Boolean id=\"CustomCursor\" value=\"false\"/></Properties>");
        WindowApp app;
        ASSERT_TRUE(app.Init());
        EXPECT_EQ(Opal::GetSoundHost(), static_cast<Opal::SoundHost*>(&app));
        // ALSOFT_DRIVERS=null gives a device: both managers play through it.
        auto* sound = dynamic_cast<Opal::SoundManager_Audio*>(app.GetSoundManager());
        auto* music = dynamic_cast<Opal::MusicManager_Audio*>(app.GetMusicManager());
        ASSERT_NE(sound, nullptr);
        ASSERT_NE(music, nullptr);
        EXPECT_EQ(Opal::MusicManager_AudioInit::GetCount(), 2);
        EXPECT_FLOAT_EQ(sound->GetMasterVolume(), 0.7f);
        EXPECT_FLOAT_EQ(music->GetMasterVolume(), 0.4f);
        ASSERT_NE(app.GetWidgetManager(), nullptr);
        EXPECT_FLOAT_EQ(app.GetWidgetManager()->AsWidget().GetWidth(), Opal::GetScreenScale().gameWidth);
        EXPECT_FLOAT_EQ(app.GetWidgetManager()->AsWidget().GetHeight(), Opal::GetScreenScale().gameHeight);
        ASSERT_NE(app.GetCursorManager(), nullptr);
        EXPECT_FALSE(app.GetCursorManager()->IsCustomCursorEnabled());
        // The resource library and the shared image repository serve the
        // program: sample names go through the library (absent: -1).
        ASSERT_NE(app.GetLibrary(), nullptr);
        ASSERT_NE(app.GetSharedImageSource(), nullptr);
        EXPECT_EQ(Opal::GetAppServices()->GetSharedImageSource(), app.GetSharedImageSource());
        EXPECT_EQ(Opal::GetAppObjectLibrary(), app.GetLibrary());
        EXPECT_EQ(app.GetSample("no such sample"), -1);
        sound->SetMasterVolume(0.25f);
        app.SetFrameLimit(3);
        app.MainLoop();
        // Teardown released the device share of both, and the library.
        EXPECT_EQ(Opal::MusicManager_AudioInit::GetCount(), 0);
        EXPECT_EQ(app.GetSoundManager(), nullptr);
        EXPECT_EQ(app.GetLibrary(), nullptr);
        EXPECT_EQ(Opal::GetAppObjectLibrary(), nullptr);
        EXPECT_EQ(app.GetSharedImageSource(), nullptr);
    }
    {
        // The volume set while running was saved; NoSound keeps the sound silent.
        const std::string title = "Shell " + std::to_string(getpid());
        std::ifstream in(m_root + "/VeltraTest/" + title + "/settings.xml");
        const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(saved.find("\"SfxVolume\">25<"), std::string::npos) << saved;
        WriteUserSettings(title,
                          "<Properties><Boolean id=\"NoSound\" value=\"true\"/><Integer id=\"SfxVolume\" "
                          "value=\"30\"/></Properties>");
        WindowApp app;
        ASSERT_TRUE(app.Init());
        EXPECT_NE(dynamic_cast<Opal::SoundManager_NoSound*>(app.GetSoundManager()), nullptr);
        EXPECT_NE(dynamic_cast<Opal::MusicManager_Audio*>(app.GetMusicManager()), nullptr);
        EXPECT_FLOAT_EQ(app.GetSoundManager()->GetMasterVolume(), 0.3f);
        app.SetFrameLimit(1);
        app.MainLoop();
    }
}

TEST_F(WindowAppTest, PathsFromDataStayUnderTheGameAndUserFolders)
{
    WindowApp app;
    ASSERT_TRUE(app.Init());
    for (const char* path : {"/etc/passwd", "../../x", "..\\..\\etc\\passwd", "C:/windows/win.ini"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Opal::ResourceLoader::FileExists(path), 0);
        unsigned char* data = nullptr;
        size_t size = 0;
        EXPECT_FALSE(Opal::ResourceLoader::LoadFile(path, &data, &size));
        delete[] data;
        EXPECT_FALSE(Opal::ResourceLoader::SaveFile(path, "x", 1));
    }
    app.SetFrameLimit(2);
    app.MainLoop();
}

TEST_F(WindowAppTest, LoopRunsLogicAndDrawingOnBothThreadSettingsAndSwitchesModes)
{
    for (bool threaded : {true, false}) {
        SCOPED_TRACE(threaded);
        // Each run starts windowed: the last run saved full screen.
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
        WindowApp app;
        ASSERT_TRUE(app.Init());
        ASSERT_TRUE(app.IsUsingGameThread());
        if (!threaded) {
            // F12 with the overlay on switches the game thread off.
            app.SetDebugInfoShown(true);
            KWindowEvent f12;
            f12.type = K_EVENT_KEYDOWN;
            f12.keyCode = K_VK_F1 + 11;
            app.OnWindowEvent(&f12);
            app.ProcessEvents();
            app.SetDebugInfoShown(false);
            ASSERT_FALSE(app.IsUsingGameThread());
        }
        Counter counter;
        app.SetWindowed(false);
        app.SetWindowed(false);  // the second asks for the mode the first made: no change
        app.SetFrameLimit(30);
        app.MainLoop();
        EXPECT_GT(counter.updates, 0);
        EXPECT_GT(counter.draws, 0);
        EXPECT_FALSE(app.IsWindowed());
        EXPECT_GE(counter.modeChanges, 1);
    }
}

}  // namespace
