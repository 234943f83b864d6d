// The application object with a real window under the test's X display.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/image/KImageBuffer.h"
#include "engine/math/Transform.h"
#include "engine/render/KDeferredRenderer.h"
#include "engine/render/KSplicePacker.h"
#include "engine/render/gl/KRenderSystemGL.h"
#include "engine/window/KWindow.h"
#include "engine/window/KWindowServices.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/app/OpalAnalyticsClock.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/app/ScreenFrame.h"
#include "sources/opal/app/ScreenScale.h"
#include "sources/opal/core/ResourceLoader.h"
#include "sources/opal/library/AppLibrary.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/cursor/CursorManager.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/font/FontFiles.h"
#include "sources/opal/font/FontManager.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/image/ImageBase.h"
#include "sources/opal/image/RenderTexture.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/shell/DamagedData.h"
#include "sources/opal/shell/ShellClock.h"
#include "sources/opal/shell/EventListener.h"
#include "sources/opal/shell/UpdateFrameScope.h"
#include "sources/opal/sound/AudioInit.h"
#include "sources/opal/sound/MusicManagerAudio.h"
#include "sources/opal/sound/SoundHost.h"
#include "sources/opal/sound/SoundManagerAudio.h"
#include "sources/opal/sound/SoundNoSound.h"
#include "tests/support/analytics/RecordingAnalytics.h"
#include "tests/support/display/PushedEventsOnly.h"
#include "tests/support/render/GoldenImage.h"
#include "tests/support/render/MockRenderSystem.h"
#include "tests/support/temp/TempFolder.h"
#include "tests/support/wait/StateWait.h"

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
        m_folder = std::make_unique<TempFolder>("appgl");
        m_root = m_folder->path();
        setenv("XDG_DATA_HOME", m_root.c_str(), 1);
        KRenderSystemGL::registerWithWindow();
    }
    void TearDown() override { m_folder.reset(); }
    // The user's settings file of a WindowApp (written before its Init).
    void WriteUserSettings(const std::string& title, const std::string& xml)
    {
        const std::string folder = m_root + "/VeltraTest/" + title + "/";
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "settings.xml") << xml;
    }
    std::unique_ptr<TempFolder> m_folder;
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

TEST_F(WindowAppTest, PicturesTheDeviceTakesWholeAreNotCutIntoPieces)
{
    // The splicer's own limit (512) until a window tells it the device's;
    // the window asks for at least 2048.
    KSplicePacker::setMaxTextureSize(512, 512);
    KSplicePacker::setNonSquareAllowed(false);
    KSplice splices[32];
    ASSERT_GT(KSplicePacker::makeSplices(1024, 1024, splices), 0);
    WindowApp app;
    ASSERT_TRUE(app.Init());
    int32_t largest = 0;
    int32_t unused = 0;
    ASSERT_TRUE(app.GetWindow()->getMaxTextureSize(&largest, &unused));
    ASSERT_GE(largest, 2048);
    EXPECT_EQ(KSplicePacker::makeSplices(1024, 1024, splices), 0);
    EXPECT_EQ(KSplicePacker::makeSplices(2048, 600, splices), 0);
    EXPECT_GT(KSplicePacker::makeSplices(largest + 1, 16, splices), 0);
    app.SetFrameLimit(1);
    app.MainLoop();
    KSplicePacker::setMaxTextureSize(512, 512);
    KSplicePacker::setNonSquareAllowed(false);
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

// A window's report of a switch may be handled after a later switch (a press
// taken while a switch pumped the window lands before the report): the mode
// the window is in then counts, not the report's, so the next request is not
// taken for met and its switch is made.
TEST_F(WindowAppTest, AReportOfAnEarlierSwitchHandledLateLosesNoLaterSwitch)
{
    for (bool startWindowed : {true, false}) {
        SCOPED_TRACE(startWindowed ? "in a window" : "in full screen");
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
        WindowApp app;
        ASSERT_TRUE(app.Init());
        app.ToggleWindowed();
        while (app.ProcessEvents()) {}
        if (startWindowed) {
            app.ToggleWindowed();
            while (app.ProcessEvents()) {}
        }
        ASSERT_EQ(app.IsWindowed(), startWindowed);
        KWindowEvent stale;
        stale.type = startWindowed ? K_EVENT_FULLSCREEN : K_EVENT_WINDOWED;
        EXPECT_TRUE(app.OnWindowEvent(&stale));
        app.ToggleWindowed();
        while (app.ProcessEvents()) {}
        EXPECT_EQ(app.IsWindowed(), !startWindowed);
        EXPECT_EQ(app.GetWindow()->isFullscreen(), startWindowed);
    }
}

// --- the picture on a screen taller than the game ---------------------------

using Rgb = std::array<int, 3>;
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kCyan{0, 255, 255};
constexpr Rgb kMagenta{255, 0, 255};
constexpr Rgb kBlack{0, 0, 0};

Opal::Color ColorOf(Rgb c)
{
    return Opal::Color(static_cast<float>(c[0]) / 255.0f, static_cast<float>(c[1]) / 255.0f,
                       static_cast<float>(c[2]) / 255.0f, 1.0f);
}

// Draws, in game coordinates: red over the game area and 64 units past each
// of its edges (the letterbox bars must hide what lies outside), a green
// band at y 400 to 416 through a clip rectangle, a picture at (100, 100) and
// a render target drawn back at (200, 100), both 32 x 32 with their upper
// half in one colour and their lower half in another.
class GameAreaPainter : public Opal::EventListener {
public:
    GameAreaPainter() : EventListener(kDrawEvents | kSystemEvents) {}
    void Draw(Opal::Graphics* g) override
    {
        if (g == nullptr)
            return;
        g->PushState();
        g->SetColor(ColorOf(kRed));
        g->FillRect(-64.0f, -64.0f, 1024.0f + 128.0f, 768.0f + 128.0f);
        g->PushState();
        g->ClipRect(0.0f, 400.0f, 1024.0f, 16.0f);
        g->SetColor(ColorOf(kGreen));
        g->FillRect(0.0f, 0.0f, 1024.0f, 768.0f);
        g->PopState();
        g->SetColor(Opal::Color(1.0f, 1.0f, 1.0f, 1.0f));
        g->DrawImage(Picture(), 100.0f, 100.0f);
        if (Opal::RenderTexture* target = DrawnTarget())
            g->DrawImage(target, 200.0f, 100.0f);
        g->PopState();
    }
    // The device objects go before the device.
    void Shutdown() override
    {
        m_picture.reset();
        m_target.reset();
    }

private:
    Opal::ImageBase* Picture()
    {
        if (m_picture != nullptr)
            return m_picture.get();
        KPixelArray pixels;
        pixels.Allocate(32 * 32);
        for (int i = 0; i < 32 * 32; ++i) {
            const Rgb c = i < 32 * 16 ? kBlue : kYellow;
            pixels.Get()[i] = 0xFF000000u | static_cast<uint32_t>(c[2] << 16 | c[1] << 8 | c[0]);
        }
        m_picture = std::make_unique<Opal::ImageBase>(Opal::GetAppRenderSystem());
        m_picture->SetBits(pixels, 32, 32);
        return m_picture.get();
    }
    // The render target, drawn into anew; none when it cannot be made.
    Opal::RenderTexture* DrawnTarget()
    {
        if (m_target == nullptr) {
            auto target = std::make_unique<Opal::RenderTexture>(Opal::GetAppRenderSystem());
            if (!target->Create(32, 32))
                return nullptr;
            m_target = std::move(target);
        }
        Opal::AutoRTTContext into(m_target.get());
        Opal::Graphics g(Opal::Transform(0.0f, 0.0f, 1.0f, 1.0f));
        g.SetColor(ColorOf(kCyan));
        g.FillRect(0.0f, 0.0f, 32.0f, 16.0f);
        g.SetColor(ColorOf(kMagenta));
        g.FillRect(0.0f, 16.0f, 32.0f, 16.0f);
        return m_target.get();
    }

    std::unique_ptr<Opal::ImageBase> m_picture;
    std::unique_ptr<Opal::RenderTexture> m_target;
};

// Reads the whole back buffer once a few frames have been shown.
class FrameReadingApp : public WindowApp {
public:
    static constexpr int kReadPass = 4;
    void FrameDrawnHook() override
    {
        if (++m_passes != kReadPass)
            return;
        width = GetWindow()->getClientWidth();
        height = GetWindow()->getClientHeight();
        frame = testsupport::ReadFrame(width, height, height);
    }
    // The colour at window pixel (x, y), counted from the top-left corner.
    Rgb At(int x, int y) const
    {
        const uint32_t p = frame[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x];
        return {static_cast<int>(p & 0xFF), static_cast<int>(p >> 8 & 0xFF), static_cast<int>(p >> 16 & 0xFF)};
    }
    int width = 0;
    int height = 0;
    std::vector<uint32_t> frame;

private:
    int m_passes = 0;
};

// In full screen on the test display (1280 x 1024, taller than the game's
// 4:3) the game stands between a bar above and a bar below: its first row at
// the vertical offset, and shapes, clipping, pictures and render targets
// each where the screen scale puts them.
TEST_F(WindowAppTest, InFullScreenOnATallerScreenThePictureStandsBetweenItsBars)
{
    WriteUserSettings("Shell " + std::to_string(getpid()),
                      "<Properties><Boolean id=\"IsWindowed\" value=\"false\"/></Properties>");
    FrameReadingApp app;
    ASSERT_TRUE(app.Init());
    ASSERT_FALSE(app.IsWindowed());
    const Opal::ScreenScale s = Opal::GetScreenScale();
    ASSERT_EQ(s.offsetX, 0.0f);
    ASSERT_GT(s.offsetY, 0.0f) << "the test display must be taller than 4:3";
    GameAreaPainter painter;
    app.SetFrameLimit(FrameReadingApp::kReadPass + 1);
    app.MainLoop();
    ASSERT_FALSE(app.frame.empty());

    // Window pixels of game points.
    auto wx = [&](float x) { return static_cast<int>(x * s.scaleX + s.offsetX); };
    auto wy = [&](float y) { return static_cast<int>(y * s.scaleY + s.offsetY); };
    const int top = static_cast<int>(s.offsetY);
    const int bottom = top + static_cast<int>(s.scaleY * 768.0f);  // the first row below the game
    struct Probe {
        const char* name;
        int x, y;
        Rgb colour;
    };
    const Probe probes[] = {
        {"the window's first row: the upper bar", wx(512), 0, kBlack},
        {"the row above the game: the upper bar", wx(512), top - 1, kBlack},
        {"the game's first row", wx(512), top, kRed},
        {"the game's last row", wx(512), bottom - 1, kRed},
        {"the row below the game: the lower bar", wx(512), bottom, kBlack},
        {"the window's last row: the lower bar", wx(512), app.height - 1, kBlack},
        {"above the clipped band", wx(700), wy(400) - 2, kRed},
        {"in the clipped band", wx(700), wy(408), kGreen},
        {"below the clipped band", wx(700), wy(416) + 2, kRed},
        {"above the picture", wx(116), wy(100) - 2, kRed},
        {"the picture's upper half", wx(116), wy(108), kBlue},
        {"the picture's lower half", wx(116), wy(124), kYellow},
        {"below the picture", wx(116), wy(132) + 2, kRed},
        {"above the render target", wx(216), wy(100) - 2, kRed},
        {"the render target's upper half", wx(216), wy(108), kCyan},
        {"the render target's lower half", wx(216), wy(124), kMagenta},
        {"below the render target", wx(216), wy(132) + 2, kRed},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(app.At(p.x, p.y), p.colour) << "at " << p.x << ", " << p.y;
    }
}

// --- the shell on the in-memory device -----------------------------------

KRenderSystem* MakeMockDevice()
{
    return new mockrender::MockRenderSystem();
}

// A WindowApp whose held keys the test chooses.
class KeyApp : public WindowApp {
public:
    void Press(int keyCode, std::set<KKeyCode> heldKeys = {})
    {
        held = std::move(heldKeys);
        KWindowEvent e;
        e.type = K_EVENT_KEYDOWN;
        e.keyCode = keyCode;
        OnWindowEvent(&e);
        ProcessEvents();
        held.clear();
    }
    void PressFunction(int function) { Press(K_VK_F1 + function - 1); }
    void ShowDebugInfo() { Press(K_VK_A + ('D' - 'A'), {K_VK_L_CONTROL}); }
    // One frame recorded as the main loop records it, then replayed alone
    // onto the device.
    void DrawOneFrame()
    {
        KDeferredRenderer& renderer = Renderer();
        PrepareDebugOverlays();
        ASSERT_TRUE(renderer.flushDynamicGeometry());
        renderer.beginFrame(true);
        Opal::FrameTimer timer(1.0f, Opal::ShellMilliseconds());
        UpdateFrame(timer);
        renderer.discardFrame();
        ASSERT_TRUE(renderer.flushDynamicGeometry());
        Device().draws.clear();
        renderer.replay(false);
        renderer.discardFrame();
    }
    KDeferredRenderer& Renderer() { return *dynamic_cast<KDeferredRenderer*>(GetWindow()->getRenderSystem()); }
    mockrender::MockRenderSystem& Device()
    {
        return *dynamic_cast<mockrender::MockRenderSystem*>(Renderer().getBackEnd());
    }
    std::string LogText() const
    {
        std::ifstream in(GetLogPath().c_str());
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

protected:
    bool IsKeyHeld(KKeyCode key) override { return held.count(key) != 0; }

private:
    std::set<KKeyCode> held;
};

struct Box {
    float x, y, width, height;
};

// Screen bounds of the draws whose first vertex has this colour.
std::vector<Box> FilledBoxes(const mockrender::MockRenderSystem& device, float r, float g, float b, float a)
{
    std::vector<Box> boxes;
    for (const mockrender::MockDraw& d : device.draws) {
        if (d.vertices.empty())
            continue;
        const KBatchVertex& first = d.vertices.front();
        // Tight enough to tell 0.5 from 128 / 255.
        if (std::fabs(first.r - r) > 0.001f || std::fabs(first.g - g) > 0.001f || std::fabs(first.b - b) > 0.001f ||
            std::fabs(first.a - a) > 0.001f)
            continue;
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (const KBatchVertex& v : d.vertices) {
            x0 = std::min(x0, v.x);
            x1 = std::max(x1, v.x);
            y0 = std::min(y0, -v.y);
            y1 = std::max(y1, -v.y);
        }
        boxes.push_back({x0, y0, x1 - x0, y1 - y0});
    }
    return boxes;
}

int TexturedDraws(const mockrender::MockRenderSystem& device)
{
    int n = 0;
    for (const mockrender::MockDraw& d : device.draws)
        n += d.texture != nullptr && !d.vertices.empty() ? 1 : 0;
    return n;
}

void ExpectBox(const Box& box, float x, float y, float width, float height)
{
    // Within a pixel: the device may shift positions by half a pixel.
    EXPECT_NEAR(box.x, x, 1.0f);
    EXPECT_NEAR(box.y, y, 1.0f);
    EXPECT_NEAR(box.width, width, 1.0f);
    EXPECT_NEAR(box.height, height, 1.0f);
}

constexpr float kMouseBoxAlpha = 0.5f;
constexpr float kInfoPanelAlpha = 128.0f / 255.0f;

class MockDeviceAppTest : public WindowAppTest {
protected:
    void SetUp() override
    {
        WindowAppTest::SetUp();
        KSystem::setRenderSystemFactory(K_RENDER_OPENGL, &MakeMockDevice);
        m_fonts = m_root + "/fonts/";
        std::filesystem::create_directories(m_fonts);
        Opal::SetSystemFontsFolderForTests(m_fonts.c_str());
    }
    void TearDown() override
    {
        Opal::SetSystemFontsFolderForTests("");
        KRenderSystemGL::registerWithWindow();
        WindowAppTest::TearDown();
    }
    // The system's DejaVu Sans under another name in the test's fonts folder.
    void AddFont(const std::string& name)
    {
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", m_fonts + name);
    }
    std::string m_fonts;
};

TEST_F(MockDeviceAppTest, OverlaysAreDrawnOnlyWithTheirFlagsAtTheWindowsCorners)
{
    AddFont("DejaVuSans.ttf");
    KeyApp app;
    ASSERT_TRUE(app.Init());
    // Without the debug information the keys are the listeners': nothing is
    // made and nothing drawn.
    app.PressFunction(1);
    app.PressFunction(3);
    EXPECT_EQ(app.GetDebugFont(), nullptr);
    app.DrawOneFrame();
    EXPECT_TRUE(FilledBoxes(app.Device(), 0, 0, 0, kMouseBoxAlpha).empty());
    EXPECT_TRUE(FilledBoxes(app.Device(), 0, 0, 0, kInfoPanelAlpha).empty());
    const int texturedWithout = TexturedDraws(app.Device());

    app.ShowDebugInfo();
    app.PressFunction(3);
    Opal::Font* font = app.GetDebugFont();
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(font->IsLoaded());
    ASSERT_NE(app.GetDebugGraphics(), nullptr);
    const float w = static_cast<float>(app.GetWindow()->getClientWidth());
    const float h = static_cast<float>(app.GetWindow()->getClientHeight());
    const float line = static_cast<float>(font->GetLineHeight());
    const float mouseWidth = font->StringWidth(Opal::kMouseInfoTemplate);
    ASSERT_GT(line, 0.0f);
    ASSERT_GT(mouseWidth, 0.0f);

    app.DrawOneFrame();
    std::vector<Box> mouse = FilledBoxes(app.Device(), 0, 0, 0, kMouseBoxAlpha);
    ASSERT_EQ(mouse.size(), 1u);
    ExpectBox(mouse[0], w - mouseWidth, h - 2 * line, mouseWidth, 2 * line);
    EXPECT_TRUE(FilledBoxes(app.Device(), 0, 0, 0, kInfoPanelAlpha).empty());
    // Its two lines of glyphs follow the box.
    EXPECT_GT(TexturedDraws(app.Device()), texturedWithout);

    struct Page {
        int page;
        float top;  // of the seven-line panel
    };
    const float panel = 7 * line;
    for (const Page p : {Page{1, h - panel}, Page{2, 0.0f}}) {
        SCOPED_TRACE(p.page);
        app.PressFunction(1);
        ASSERT_EQ(app.GetDebugPage(), p.page);
        app.DrawOneFrame();
        const std::vector<Box> info = FilledBoxes(app.Device(), 0, 0, 0, kInfoPanelAlpha);
        ASSERT_EQ(info.size(), 1u);
        EXPECT_NEAR(info[0].x, 0.0f, 1.0f);
        EXPECT_NEAR(info[0].y, p.top, 1.0f);
        EXPECT_NEAR(info[0].height, panel, 1.0f);
        EXPECT_GT(info[0].width, mouseWidth);
        EXPECT_LT(info[0].width, w);
        EXPECT_EQ(FilledBoxes(app.Device(), 0, 0, 0, kMouseBoxAlpha).size(), 1u);
    }
    // Page 0 and the mouse panel off: nothing again.
    app.PressFunction(1);
    app.PressFunction(3);
    app.DrawOneFrame();
    EXPECT_TRUE(FilledBoxes(app.Device(), 0, 0, 0, kMouseBoxAlpha).empty());
    EXPECT_TRUE(FilledBoxes(app.Device(), 0, 0, 0, kInfoPanelAlpha).empty());
    // Both on again for a run with the game thread: the facts are taken on
    // the main thread and drawn on the game thread.
    ASSERT_TRUE(app.IsUsingGameThread());
    app.PressFunction(1);
    app.PressFunction(3);
    app.SetFrameLimit(5);
    app.MainLoop();
    EXPECT_EQ(app.GetDebugFont(), nullptr);
    EXPECT_EQ(app.GetDebugGraphics(), nullptr);
}

TEST_F(MockDeviceAppTest, DebugFontFallsBackOnceAndSaysSo)
{
    struct Case {
        const char* name;
        std::vector<std::string> fonts;
        int size;  // 0: no font at all
        const char* line;
    };
    const Case cases[] = {
        {"the debug font", {"arial.ttf"}, 11, nullptr},
        {"a copy of the default font", {"DejaVuSans.ttf"}, 12, "debug font 'arial.ttf' not loaded"},
        {"nothing", {}, 0, "no font for the debug overlays"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(m_fonts);
        std::filesystem::create_directories(m_fonts);
        for (const std::string& f : c.fonts)
            AddFont(f);
        KeyApp app;
        ASSERT_TRUE(app.Init());
        app.ShowDebugInfo();
        for (int function : {3, 1, 5, 1})
            app.PressFunction(function);
        if (c.size == 0) {
            EXPECT_EQ(app.GetDebugFont(), nullptr);
            // The overlays that are on stay hidden.
            app.DrawOneFrame();
            EXPECT_TRUE(FilledBoxes(app.Device(), 0, 0, 0, kMouseBoxAlpha).empty());
            EXPECT_TRUE(FilledBoxes(app.Device(), 0, 0, 0, kInfoPanelAlpha).empty());
        } else {
            ASSERT_NE(app.GetDebugFont(), nullptr);
            EXPECT_TRUE(app.GetDebugFont()->IsLoaded());
            EXPECT_EQ(app.GetDebugFont()->GetSize(), c.size);
        }
        const std::string log = app.LogText();
        for (const char* fallback : {"debug font 'arial.ttf' not loaded", "no font for the debug overlays"}) {
            int n = 0;
            for (std::size_t at = log.find(fallback); at != std::string::npos; at = log.find(fallback, at + 1))
                ++n;
            EXPECT_EQ(n, c.line != nullptr && std::string(c.line) == fallback ? 1 : 0) << fallback;
        }
    }
}

TEST_F(MockDeviceAppTest, AnalyticsStartsWithTheRunCountBeforeThisRun)
{
    testsupport::RecordingAnalytics analytics;
    const std::string name = "shell_" + std::to_string(getpid());
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        {
            WindowApp app;
            ASSERT_TRUE(app.Init());
            ASSERT_EQ(analytics.starts.size(), static_cast<std::size_t>(run + 1));
            EXPECT_EQ(analytics.starts[run].appName, name);
            EXPECT_EQ(analytics.starts[run].runCount, run);
            EXPECT_NE(dynamic_cast<Opal::OpalAnalyticsClock*>(analytics.starts[run].clock), nullptr);
            EXPECT_EQ(app.GetSettings()->GetIntegerOr("RunCount", 0), run + 1);
            ASSERT_TRUE(app.SaveSettings());
            EXPECT_EQ(analytics.deletedManagers, run);
        }
        // The application's end shut analytics down with its clock.
        EXPECT_EQ(analytics.deletedManagers, run + 1);
    }
}

// A game that refuses to start after taking its screen frame down, as the
// game does when its data is missing.
class RefusingApp : public WindowApp {
public:
    bool InitHook() override
    {
        SetScreenFrame(nullptr);
        return false;
    }
};

TEST_F(MockDeviceAppTest, AStartUpHookThatFailsEndsTheStartThere)
{
    testsupport::RecordingAnalytics analytics;
    {
        RefusingApp app;
        EXPECT_FALSE(app.Init());
        EXPECT_TRUE(app.DidInitHookFail());
        EXPECT_FALSE(app.IsOtherInstanceRunning());
        EXPECT_TRUE(app.IsShuttingDown());
        EXPECT_EQ(app.GetScreenFrame(), nullptr);
        EXPECT_EQ(app.GetSettings()->GetIntegerOr("RunCount", 0), 0) << "a run that never started does not count";
        EXPECT_TRUE(analytics.starts.empty());
        app.SetFrameLimit(5);
        app.MainLoop();  // nothing to run
    }
    WindowApp app;
    ASSERT_TRUE(app.Init());
    EXPECT_FALSE(app.DidInitHookFail());
    EXPECT_NE(app.GetScreenFrame(), nullptr);
}

// Reports two damaged documents from its third update, the first twice (on
// the game thread while that is on).
class DamageReporter : public Opal::EventListener {
public:
    DamageReporter() : EventListener(kUpdateEvents) {}
    void Update() override
    {
        if (++updates != 3)
            return;
        Opal::ReportDamagedData("first.xml");
        Opal::ReportDamagedData("second.xml");
        Opal::ReportDamagedData("first.xml");
    }
    std::atomic<int> updates{0};
};

// Ends its loop from the damaged-data hook, noting where that ran.
class DamageApp : public KeyApp {
public:
    void DamagedDataHook(const KString& path) override
    {
        hooks.push_back(path.c_str());
        hookThreads.push_back(std::this_thread::get_id());
        Shutdown();
    }
    std::vector<std::string> hooks;
    std::vector<std::thread::id> hookThreads;
};

// Each document once, in the order reported, after the pass that reported.
TEST_F(MockDeviceAppTest, DamagedDataReachesTheHookOnceOnTheMainThreadBetweenPasses)
{
    for (bool threaded : {true, false}) {
        SCOPED_TRACE(threaded);
        DamageApp app;
        ASSERT_TRUE(app.Init());
        if (!threaded) {
            // F12 with the overlay on switches the game thread off.
            app.SetDebugInfoShown(true);
            app.PressFunction(12);
            app.SetDebugInfoShown(false);
        }
        ASSERT_EQ(app.IsUsingGameThread(), threaded);
        EXPECT_TRUE(app.DamagedDataPaths().empty());
        DamageReporter reporter;
        app.SetFrameLimit(1000);
        app.MainLoop();
        const std::vector<std::string> reported{"first.xml", "second.xml"};
        EXPECT_EQ(app.hooks, reported);
        EXPECT_EQ(app.hookThreads, std::vector<std::thread::id>(2, std::this_thread::get_id()));
        const std::vector<KString> kept = app.DamagedDataPaths();
        EXPECT_EQ(std::vector<std::string>(kept.begin(), kept.end()), reported);
        const std::string log = app.LogText();
        EXPECT_EQ(log.find("stopped after"), std::string::npos) << "the hook ended the loop";
        for (const std::string& path : reported) {
            const std::string line = "ERROR: OPAL: the data file " + path + " is damaged";
            EXPECT_NE(log.find(line), std::string::npos) << log;
            EXPECT_EQ(log.find(line), log.rfind(line)) << "logged once: " << log;
        }
    }
}

// In the frame of its third update pass (on the game thread), pushes a
// focus loss into SDL's queue for the window, then keeps that frame running
// until the window has taken the message (the main thread pumps inside the
// flip, while this frame runs) and a while longer: a focus loss handled at
// once would reach LostFocus in that while. Notes where LostFocus ran.
class FocusLossInAFrame : public Opal::EventListener {
public:
    static constexpr int kFrame = 3;
    explicit FocusLossInAFrame(uint32_t window) : EventListener(kUpdateEvents | kFocusEvents), m_window(window) {}
    // Once per frame.
    void UpdateF(float) override
    {
        if (++frames != kFrame)
            return;
        inFrame = true;
        testsupport::PushWindowEvent(m_window, SDL_WINDOWEVENT_FOCUS_LOST);
        pushed = true;
        taken = testsupport::PollUntil([] { return !testsupport::PushedFocusEventQueued(); });
        // Only to show that nothing happens while this frame runs.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (losses.load() == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        inFrame = false;
    }
    // The window reports one focus loss twice (its window and its
    // application lose the activation).
    void LostFocus() override
    {
        if (inFrame.load())
            lossInTheFrame = true;
        if (!Opal::MayTouchTrees())
            lossBesideTheFrame = true;
        if (frames.load() != kFrame)
            lossInAnotherPass = true;
        ++losses;
    }
    std::atomic<int> frames{0};
    std::atomic<bool> inFrame{false};
    std::atomic<bool> pushed{false};
    std::atomic<bool> taken{false};
    std::atomic<int> losses{0};
    std::atomic<bool> lossInTheFrame{false};
    std::atomic<bool> lossBesideTheFrame{false};
    std::atomic<bool> lossInAnotherPass{false};

private:
    uint32_t m_window;
};

// Holds the main thread's flip of the listener's frame back until the
// listener has pushed its focus loss, so that the flip's pump finds it.
class FocusLossApp : public WindowApp {
public:
    void FrameDrawnHook() override
    {
        if (++passes == FocusLossInAFrame::kFrame && listener != nullptr)
            (void)testsupport::PollUntil([this] { return listener->pushed.load(); });
    }
    FocusLossInAFrame* listener = nullptr;
    int passes = 0;
};

// A focus loss the window takes while the game thread records a frame is
// handled after that frame, on the main thread, and still in the same pass
// (before the window would wait for the focus to come back).
TEST_F(MockDeviceAppTest, AFocusLossTakenDuringAFrameIsHandledAfterItInTheSamePass)
{
    FocusLossApp app;
    ASSERT_TRUE(app.Init());
    ASSERT_TRUE(app.IsUsingGameThread());
    // Only the focus events this test pushes reach the window.
    testsupport::LetOnlyPushedFocusAndPointerThrough();
    FocusLossInAFrame listener(SDL_GetWindowID(static_cast<SDL_Window*>(app.GetWindow()->getHwnd())));
    app.listener = &listener;
    app.SetFrameLimit(FocusLossInAFrame::kFrame + 3);
    app.MainLoop();
    SDL_SetEventFilter(nullptr, nullptr);
    ASSERT_TRUE(listener.pushed);
    ASSERT_TRUE(listener.taken) << "the window never took the focus loss";
    EXPECT_GE(listener.losses, 1);
    EXPECT_FALSE(listener.lossInTheFrame) << "LostFocus ran while the game thread's frame ran";
    EXPECT_FALSE(listener.lossBesideTheFrame);
    EXPECT_FALSE(listener.lossInAnotherPass) << "not handled in the pass that took it";
}

// Drops a font handle in its first update and notes the font manager's
// count in every update.
class FontDropper : public Opal::EventListener {
public:
    FontDropper() : EventListener(kUpdateEvents) {}
    void Update() override
    {
        Opal::FontManager* fonts = Opal::FontManager::GetInstance();
        if (fonts == nullptr)
            return;  // the last broadcast, after the teardown
        if (counts.empty()) {
            base = fonts->GetFontCount();
            Opal::FontState description;
            description.path = "nobody-holds-this.ttf";
            (void)fonts->GetFont(description);
        }
        counts.push_back(fonts->GetFontCount());
    }
    std::size_t base = 0;
    std::vector<std::size_t> counts;
};

TEST_F(MockDeviceAppTest, FontsNobodyHoldsAreDroppedAtTheEndOfThePass)
{
    AddFont("DejaVuSans.ttf");
    WindowApp app;
    ASSERT_TRUE(app.Init());
    FontDropper dropper;
    app.SetFrameLimit(4);
    app.MainLoop();
    ASSERT_GE(dropper.counts.size(), 2u);
    EXPECT_EQ(dropper.counts.front(), dropper.base + 1);
    EXPECT_EQ(dropper.counts.back(), dropper.base);
}

}  // namespace
