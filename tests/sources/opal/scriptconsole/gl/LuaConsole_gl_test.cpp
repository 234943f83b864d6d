// The script console drawn on the OpenGL back end: its typed lines and their
// output stand one font height apart from the top-left corner, the edit line
// sits at the bottom, and nothing is drawn below the last line. Positions are
// compared, not glyphs.

#include "tests/support/gl/GLTestSupport.h"

#include <memory>
#include <vector>

#include "engine/render/KBatch.h"
#include "sources/opal/Animation/mutators/framework/RegisterMutators.h"
#include "sources/opal/font/FontManager.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/script/LuaVM.h"
#include "sources/opal/scriptconsole/LuaConsoleWidget.h"
#include "tests/support/opal/TestAppServices.h"
#include "tests/support/opal/TestEventRegistry.h"
#include "tests/support/opal/TestLayoutServices.h"
#include "tests/support/render/GoldenImage.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

// The frame is read back at this size, and the console covers its upper half, so its bottom edge
// is at row 384.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// Sets up a real window and device, a font and a Lua VM for one drawing test. The render system
// and the app services are registered globally, so TearDown has to clear them again.
class LuaConsoleGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        gl = std::make_unique<gltest::GLWindow>(kWidth, kHeight);
        ASSERT_NE(gl->window, nullptr) << SDL_GetError();
        ASSERT_TRUE(gl->create());
        gl->device.setClearColor(0, 0, 0, 1);
        gl->device.beginFrame(true);
        app.renderSystem = &gl->device;
        Opal::SetAppServices(&app);
        KBatch::setRenderSystem(&gl->device);
        OpalAnimation::RegisterAnimationMutators();
        fonts = std::make_unique<Opal::FontManager>();
        font.reset(fonts->CreateFontRenderer("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 16));
        ASSERT_TRUE(font && font->IsLoaded());
        L = luaL_newstate();
        luaL_openlibs(L);
        vm = std::make_unique<Opal::LuaVM>(L, true);
    }
    void TearDown() override
    {
        // The console was given the VM and the font, so the display tree goes first. The VM goes
        // before its Lua state, the renderer before the font manager that made it, and the window
        // last, once the global pointers to its device are cleared.
        root.reset();
        vm.reset();
        // A failed ASSERT in SetUp returns before the state is opened, and TearDown still runs.
        if (L != nullptr)
            lua_close(L);
        font.reset();
        fonts.reset();
        KBatch::setRenderSystem(nullptr);
        Opal::SetAppServices(nullptr);
        gl.reset();
    }

    // Whether any pixel of the band of rows [y0, y1) between x 4 and 500 is
    // bright in some channel (text), as read from the frame.
    static bool BandHasText(const std::vector<uint32_t>& frame, int y0, int y1)
    {
        for (int y = std::max(0, y0); y < std::min(kHeight, y1); ++y)
            for (int x = 4; x < 500; ++x) {
                // The frame is one array, row after row from the top, with a colour channel in
                // each of the three low bytes.
                const uint32_t p = frame[static_cast<std::size_t>(y * kWidth + x)];
                // The limit of 150 lies far above the dark backgrounds, whose red is about 7 at
                // most, so only glyph pixels count.
                if (((p >> 16) & 0xFF) > 150 || ((p >> 8) & 0xFF) > 150 || (p & 0xFF) > 150)
                    return true;
            }
        return false;
    }

    std::unique_ptr<gltest::GLWindow> gl;
    testsupport::TestAppServices app;
    testsupport::TestLayoutServices layout;
    testsupport::TestEventRegistry events;
    std::unique_ptr<Opal::FontManager> fonts;
    std::unique_ptr<Opal::FontRenderer> font;
    lua_State* L = nullptr;
    std::unique_ptr<Opal::LuaVM> vm;
    std::unique_ptr<OpalAnimation::DisplayObject> root;
};

TEST_F(LuaConsoleGL, TypedLinesAndTheirOutputStandOneFontHeightApart)
{
    root = std::make_unique<OpalAnimation::DisplayObject>();
    root->SetWidth(kWidth);
    root->SetHeight(kHeight);
    auto* console = new Opal::LuaConsoleWidget(vm.get());
    root->AddChild(console, true);
    console->GetEditBox()->SetFont(Opal::SharedItem<Opal::Font>(font.get(), false));
    console->SetActive(true);
    // Setting visibility and position directly puts the open console in place without running the
    // slide.
    console->SetVisible(true);
    console->SetY(0.0f);
    console->ExecuteCommand("print('hello')");
    console->ExecuteCommand("error('broken', 0)");
    console->Tick();
    // Two echoes, one printed line and one error make the four lines that the bands below rely on.
    ASSERT_EQ(console->GetOutput().size(), 4u);

    Opal::Graphics g(true);
    g.BeginBatch();
    root->Render(&g);
    g.EndBatch();
    // The pixels are read only after EndBatch has closed the batch.
    const std::vector<uint32_t> frame = testsupport::ReadFrame(kWidth, kHeight, kHeight);

    const int f = font->GetLineHeight();
    for (int line = 0; line < 4; ++line) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(BandHasText(frame, 4 + line * f, 4 + (line + 1) * f));
    }
    // Two spare rows after the fourth line leave room for glyph edges, and the band ends 4 rows
    // above the edit line so that its contents do not count.
    EXPECT_FALSE(BandHasText(frame, 4 + 4 * f + 2, kHeight / 2 - f - 4));
    // The output area's background, then the edit line's, over black.
    const uint32_t area = frame[static_cast<std::size_t>((kHeight / 2 - f - 8) * kWidth + 800)];
    EXPECT_LE((area >> 16) & 0xFF, 2u);
    // This row is near the middle of the edit line, whose red of about 7 sets it apart from the
    // output area's 2 or less.
    const uint32_t edit = frame[static_cast<std::size_t>((kHeight / 2 - f / 2 - 1) * kWidth + 800)];
    EXPECT_NEAR(static_cast<int>((edit >> 16) & 0xFF), 7, 2);
}

}  // namespace
