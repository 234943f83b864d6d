// The main menu as a player meets it, run headless: build/veltra with its
// packed content starts through the logo and the loader to the menu. Both
// runs click like a player (with xdotool, when it is installed). One puts the
// first visit's hint away and, once the hint's window has gone, asks for a
// screenshot (F11) of the menu resting on its first island, compared with a
// golden picture; the other one uses the options window's music slider, the
// profiles window's third slot, Play, then Exit, and reads the log and the
// saved settings. A third runs in full screen on the test display, which is
// taller than the design's 4:3, and reads its picture and presses a button
// where it is drawn. Each step waits for the log line of the state it needs,
// never for a frame number or a time, so a slow machine only makes the runs
// longer.
//
// The program runs from a folder of its own (links to the build's program and
// packs) with a config.xml that turns developer mode on, so the loader leaves
// by itself instead of waiting for a key. Its window is 1024 x 768, so a
// point of the design is the same point of the window.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/image/KImageBuffer.h"
#include "tests/app/GameFolder.h"
#include "tests/app/ProgramClicks.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/render/GoldenImage.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
const std::string kGolden = std::string(VELTRA_SOURCE_DIR) + "/tests/fixtures/mainmenu/menu_at_rest.png";

// Where the islands' grounds may be while they bob: the ground picture's box
// (240 x 160 at (0, 20) of its 240 x 200 item) 10 pixels taller each way, at
// the five shown slots of the carousel (centre x, scale), the items' centre
// at y 340. Their shadows stay put and are compared below these boxes.
struct Box {
    int x0, y0, x1, y1;
};
std::vector<Box> BobbingGrounds()
{
    const float slots[5][2] = {{95.03f, 0.6f}, {281.7f, 0.8f}, {512.0f, 1.0f}, {742.3f, 0.8f}, {928.97f, 0.6f}};
    std::vector<Box> boxes;
    for (const auto& slot : slots) {
        const float cx = slot[0];
        const float s = slot[1];
        boxes.push_back(Box{static_cast<int>(cx - 120.0f * s) - 2, static_cast<int>(340.0f - 190.0f * s) - 2,
                            static_cast<int>(cx + 120.0f * s) + 3, static_cast<int>(340.0f + 90.0f * s) + 3});
    }
    return boxes;
}

using apptest::Point;
using apptest::ScreenReady;
using apptest::WindowClosed;
using apptest::WindowReady;

// The sea beside the islands: a press there only puts the start hint away.
constexpr Point kSea{200, 570};

using apptest::kUnattended;

class MainMenuProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::make_unique<apptest::GameFolder>("menu", "<config developer=\"true\"/>\n");
        m_root = m_folder->root();
        m_user = m_folder->user();
        m_log = std::make_unique<apptest::ProgramLog>(m_user + "log.txt");
    }
    void TearDown() override { m_folder.reset(); }

    apptest::ProgramRun Run(const std::vector<std::string>& args)
    {
        return apptest::ProgramRun(m_root + "/game/veltra", args,
                                   {{"XDG_DATA_HOME", m_root + "/data"}, {"ALSOFT_DRIVERS", "null"}}, m_root);
    }
    bool WaitForLog(const std::string& text, int seconds = 60) const
    {
        return m_log->WaitFor(text, 0, std::chrono::seconds(seconds));
    }
    std::string Log() const { return m_log->Text(); }
    // Closes the window as the desktop does and waits for the clean exit.
    void Close(apptest::ProgramRun& run) const
    {
        run.signal(SIGTERM);
        ASSERT_TRUE(run.waitEnd(testsupport::kStateWait)) << run.err();
        EXPECT_EQ(run.code(), 0) << run.err();
    }
    // The first visit's start hint shows soon after the menu comes in; a
    // press on the sea (at `sea` of the window) puts it away.
    void PutTheStartHintAway(Point sea = kSea) const
    {
        ASSERT_TRUE(WaitForLog("GAME: MainMenu: the start hint", 240)) << Log();
        ASSERT_TRUE(m_log->WaitFor(WindowReady("WindowHint_Start"))) << Log();
        ASSERT_TRUE(m_log->Click(sea, "GAME: MainMenu: the start hint is put away")) << Log();
    }

    std::unique_ptr<apptest::GameFolder> m_folder;
    std::string m_root, m_user;
    std::unique_ptr<apptest::ProgramLog> m_log;
};

// The screenshot's pixels as the golden helper takes them (R in the low
// byte, opaque); empty when it cannot be read or is not width x height.
std::vector<uint32_t> ReadScreenshot(const std::string& path, int width = kWidth, int height = kHeight)
{
    const std::string bytes = apptest::readFile(path);
    KImageBuffer image;
    if (bytes.empty() || !image.Decode(K_IMAGE_PNG, reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size())))
        return {};
    if (image.GetWidth() != width || image.GetHeight() != height)
        return {};
    std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = image.GetPixels()[i] | 0xFF000000u;
    return pixels;
}

// The screen scale the program logged last: a point of the design is at
// design x scale + offset of the window.
struct LoggedScale {
    float scale = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    int windowWidth = 0;
    int windowHeight = 0;
    Point At(Point design) const
    {
        return {static_cast<int>(static_cast<float>(design.x) * scale + offsetX),
                static_cast<int>(static_cast<float>(design.y) * scale + offsetY)};
    }
};
bool ReadLoggedScale(const std::string& log, LoggedScale& s)
{
    const std::size_t at = log.rfind("OPAL: Screen scale: ");
    float scaleY = 0.0f;
    float gameWidth = 0.0f;
    float gameHeight = 0.0f;
    return at != std::string::npos &&
           std::sscanf(log.c_str() + at,
                       "OPAL: Screen scale: %f x %f; offset: %f x %f; game size: %f x %f; window size: %d x %d",
                       &s.scale, &scaleY, &s.offsetX, &s.offsetY, &gameWidth, &gameHeight, &s.windowWidth,
                       &s.windowHeight) == 8;
}

bool RowIsBlack(const std::vector<uint32_t>& frame, int width, int y)
{
    for (int x = 0; x < width; ++x) {
        const uint32_t p = frame[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x];
        if ((p & 0xFF) > 8 || (p >> 8 & 0xFF) > 8 || (p >> 16 & 0xFF) > 8)
            return false;
    }
    return true;
}

// The middle between the first and the last pixel of column x, from row y0
// on, in the dark rim colour of the menu's round buttons; -1 when none is.
int RimMiddle(const std::vector<uint32_t>& frame, int width, int height, int x, int y0)
{
    auto near = [](uint32_t value, int wanted) { return std::abs(static_cast<int>(value & 0xFF) - wanted) <= 16; };
    int first = -1;
    int last = -1;
    for (int y = y0; y < height; ++y) {
        const uint32_t p = frame[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x];
        if (near(p, 40) && near(p >> 8, 30) && near(p >> 16, 60)) {
            first = first < 0 ? y : first;
            last = y;
        }
    }
    return first < 0 ? -1 : (first + last) / 2;
}

}  // namespace

TEST_F(MainMenuProgram, TheMenuResting)
{
    if (!apptest::HasXdotool())
        GTEST_SKIP() << "xdotool is not installed: the first visit's hint cannot be put away";
    apptest::ProgramRun run = Run(kUnattended);
    const std::size_t start = m_log->Mark();
    PutTheStartHintAway();
    ASSERT_TRUE(m_log->WaitFor(WindowClosed("WindowHint_Start"), start)) << Log();
    // The key goes with the pointer left on the sea, where it hovers over
    // nothing.
    const std::size_t asked = m_log->Mark();
    ASSERT_TRUE(apptest::Xdotool("mousemove --window %1 " + std::to_string(kSea.x) + " " + std::to_string(kSea.y) +
                                 " key F11"));
    ASSERT_TRUE(m_log->WaitFor("OPAL: Screenshot", asked)) << Log();
    Close(run);
    std::vector<uint32_t> frame = ReadScreenshot(m_user + "screenshots/image00.png");
    ASSERT_EQ(frame.size(), static_cast<std::size_t>(kWidth) * kHeight);
    // The bobbing grounds, with the fireflies over them, and the band of
    // drifting motes above the islands are blanked in both pictures. The
    // motes are born in y 92 to 148; one that leaves the band dims out
    // within a second, at most some 15 pixels beyond it, and is up to 12
    // pixels wide.
    std::vector<Box> blanked = BobbingGrounds();
    blanked.push_back(Box{0, 68, kWidth, 172});
    for (const Box& box : blanked)
        for (int y = std::max(box.y0, 0); y < std::min(box.y1, kHeight); ++y)
            for (int x = std::max(box.x0, 0); x < std::min(box.x1, kWidth); ++x)
                frame[static_cast<std::size_t>(y) * kWidth + x] = 0xFFFF00FFu;
    EXPECT_TRUE(testsupport::MatchesGolden(frame, kWidth, kHeight, kGolden));
}

TEST_F(MainMenuProgram, OptionsProfilesAndPlayAsAPlayerClicksThem)
{
    if (!apptest::HasXdotool())
        GTEST_SKIP() << "xdotool is not installed: nothing can click";
    apptest::ProgramRun run = Run(kUnattended);
    ASSERT_TRUE(WaitForLog(ScreenReady("MainMenu"), 240)) << Log();
    PutTheStartHintAway();

    // Options (bottom left): the music button pops its slider open, and a
    // press in the middle of the open slider is a volume of 0.25. The next
    // window opens once this one has gone.
    ASSERT_TRUE(m_log->Click({60, 708}, WindowReady("WindowOptions"))) << Log();
    ASSERT_TRUE(m_log->Click({347, 276}, "GAME: slider ready: MusicSlider")) << Log();
    const std::size_t pressed = m_log->Mark();
    ASSERT_TRUE(m_log->Click({592, 276}, "GAME: Volume_Music set to ")) << Log();
    EXPECT_NE(Log().find("GAME: Volume_Music set to 250\n", pressed), std::string::npos) << Log();
    std::size_t closing = m_log->Mark();
    ASSERT_TRUE(m_log->Click({764, 156}, "GAME: WindowOptions_Close")) << Log();  // its close button
    ASSERT_TRUE(m_log->WaitFor(WindowClosed("WindowOptions"), closing)) << Log();

    // Profiles (beside it): the third slot's row.
    ASSERT_TRUE(m_log->Click({144, 708}, WindowReady("WindowProfiles"))) << Log();
    ASSERT_TRUE(m_log->Click({512, 411}, "User profile activated: 2")) << Log();
    closing = m_log->Mark();
    ASSERT_TRUE(m_log->Click({724, 201}, "GAME: WindowProfiles_Close")) << Log();
    ASSERT_TRUE(m_log->WaitFor(WindowClosed("WindowProfiles"), closing)) << Log();

    // Play.
    ASSERT_TRUE(m_log->Click({512, 646}, "GAME: MainMenu: Play at level 1 leads to level play")) << Log();
    // Play leads to level 1 on the gameplay screen, where the window is
    // closed; without that screen the menu stays and Exit ends the run.
    const bool gameplay = WaitForLog("Screen enter: Gameplay", 60);
    if (gameplay) {
        EXPECT_EQ(Log().find("GAME: level 1 cannot start"), std::string::npos) << Log();
        Close(run);
    } else {
        EXPECT_NE(Log().find("no screen 'Gameplay' to go to"), std::string::npos) << Log();
        ASSERT_TRUE(apptest::ClickAt({960, 708}));
        ASSERT_TRUE(run.waitEnd(testsupport::kStateWait)) << run.err();
        EXPECT_EQ(run.code(), 0) << run.err();
    }

    // Saved at the window's close and again at the exit, in whole hundredths.
    const std::string settings = apptest::readFile(m_user + "settings.xml");
    EXPECT_NE(settings.find("<Integer id=\"MusicVolume\">25</Integer>"), std::string::npos) << settings;
    EXPECT_NE(settings.find("<Integer id=\"UserProfile\">2</Integer>"), std::string::npos) << settings;
}

// Full screen on the test display (1280 x 1024, taller than the design's
// 4:3): the menu stands between a black bar above and one below it, and a
// press at the centre of the options button as it is drawn opens its window.
TEST_F(MainMenuProgram, InFullScreenOnATallerScreenTheMenuStandsBetweenItsBarsAndADrawnButtonTakesItsPress)
{
    if (!apptest::HasXdotool())
        GTEST_SKIP() << "xdotool is not installed: nothing can click";
    std::ofstream(m_user + "settings.xml") << "<Properties><Boolean id=\"IsWindowed\" value=\"false\"/></Properties>";
    apptest::ProgramRun run = Run(kUnattended);
    ASSERT_TRUE(WaitForLog(ScreenReady("MainMenu"), 240)) << Log();
    LoggedScale s;
    ASSERT_TRUE(ReadLoggedScale(Log(), s)) << Log();
    ASSERT_EQ(s.offsetX, 0.0f) << Log();
    ASSERT_GT(s.offsetY, 0.0f) << "the test display must be taller than 4:3: " << Log();
    const Point sea = s.At(kSea);
    const std::size_t start = m_log->Mark();
    PutTheStartHintAway(sea);
    ASSERT_TRUE(m_log->WaitFor(WindowClosed("WindowHint_Start"), start)) << Log();
    const std::size_t asked = m_log->Mark();
    ASSERT_TRUE(
        apptest::Xdotool("mousemove --window %1 " + std::to_string(sea.x) + " " + std::to_string(sea.y) + " key F11"));
    ASSERT_TRUE(m_log->WaitFor("OPAL: Screenshot", asked)) << Log();
    const std::vector<uint32_t> frame =
        ReadScreenshot(m_user + "screenshots/image00.png", s.windowWidth, s.windowHeight);
    ASSERT_FALSE(frame.empty());

    // The design's first row at the offset, its last just above the lower bar.
    const int top = static_cast<int>(s.offsetY);
    const int bottom = top + static_cast<int>(768.0f * s.scale);
    struct Row {
        const char* name;
        int y;
        bool black;
    };
    const Row rows[] = {
        {"the window's first row", 0, true},      {"the row above the menu", top - 1, true},
        {"the menu's first row", top, false},     {"the menu's last row", bottom - 1, false},
        {"the row below the menu", bottom, true}, {"the window's last row", s.windowHeight - 1, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(RowIsBlack(frame, s.windowWidth, r.y), r.black) << "row " << r.y;
    }

    // The options button (design centre (60, 708)), found by its rim in the
    // row of buttons along the bottom, is drawn where the design puts it, and
    // a press at its drawn centre opens its window.
    const Point options = s.At({60, 708});
    const int drawn = RimMiddle(frame, s.windowWidth, s.windowHeight, options.x, s.windowHeight * 3 / 4);
    ASSERT_GE(drawn, 0) << "no round button drawn in column " << options.x;
    EXPECT_NEAR(drawn, options.y, 2);
    ASSERT_TRUE(m_log->Click({options.x, drawn}, WindowReady("WindowOptions"))) << Log();
    Close(run);
}
