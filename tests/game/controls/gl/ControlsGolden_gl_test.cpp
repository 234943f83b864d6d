// A panel holding one of each visible control of the game (grid table,
// scroll panel, drop list, list selector, glint sprite and layer through the
// content's glint shader, bubbles, dust, background placeholder and a video
// frame), read from a layout document with flat-colour pictures, brought to
// a fixed time with fixed random seeds and drawn on the OpenGL back end at
// 1024 x 768, against a committed golden image (solid regions exact, edges
// within 2; scripts/update_golden.sh writes it again).

#include "tests/support/gl/GLTestSupport.h"

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "engine/files/KPathRules.h"
#include "engine/math/Random.h"
#include "engine/render/KBatch.h"
#include "game/controls/DropList.h"
#include "game/controls/GlintSprite.h"
#include "game/controls/GridTable.h"
#include "game/controls/ListSelector.h"
#include "game/controls/ScrollPanel.h"
#include "game/controls/VideoMovie.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/Animation/mutators/framework/RegisterMutators.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/image/ImageBase.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/shell/AppRandom.h"
#include "sources/opal/video/OpalVideo.h"
#include "tests/sources/opal/Animation/displayobject/LayoutDocs.h"
#include "tests/support/opal/TestAppServices.h"
#include "tests/support/opal/TestEventRegistry.h"
#include "tests/support/opal/TestLayoutServices.h"
#include "tests/support/opal/TestObjectLibrary.h"
#include "tests/support/render/GoldenImage.h"
#include "tests/support/wait/StateWait.h"

namespace {

// These repeat the panel size written in kPanel; the window, the frame read back and the golden
// image use them too, so they must change together.
constexpr int kPanelWidth = 1024;
constexpr int kPanelHeight = 768;

// Adds pictures made in code to the test library, so layouts can name an image without a file
// behind it.
class PanelLibrary : public testsupport::TestObjectLibrary {
public:
    Opal::SharedItem<Opal::Image> GetImage(const KString& name) override
    {
        const auto found = images.find(name);
        return found != images.end() ? found->second : Opal::SharedItem<Opal::Image>();
    }
    std::map<KString, Opal::SharedItem<Opal::Image>, Opal::PropertyNameLess> images;
};

// The controls are laid out apart from each other, and their names are what the test passes to
// FindChild. The one-pixel white line at y 19 lies directly above the grid, whose top is y 20, and
// reaches one pixel past it on both sides. The word VIDEO is a placeholder that the test replaces
// with a path before parsing.
const char* const kPanel = R"(<DisplayObject name="panel" size="1024,768">
  <GridTable name="grid" x="20" y="20" size="300,200" prototype="Cell" cols="3" cell_height="70" reserve="12"/>
  <FillRect x="19" y="19" size="302,1" bgcolor="255,255,255,255"/>
  <ScrollPanel name="scroll" x="350" y="20" layout="width=200;height=200">
    <FillRect y="0" size="200,90" bgcolor="40,160,220,255"/>
    <FillRect y="100" size="200,90" bgcolor="220,160,40,255"/>
    <FillRect y="200" size="200,90" bgcolor="160,40,220,255"/>
    <FillRect name="ScrollDecoratorTop" size="200,16" bgcolor="255,255,255,255"/>
    <FillRect name="ScrollDecoratorBottom" size="200,16" bgcolor="0,0,0,255"/>
  </ScrollPanel>
  <DropList name="drop" x="600" y="20">
    <FillRect y="150" size="120,40" bgcolor="60,200,60,255"/>
    <FillRect y="100" size="120,40" bgcolor="200,60,60,255"/>
    <FillRect y="50" size="120,40" bgcolor="60,60,200,255"/>
    <FillRect name="head" size="120,40" bgcolor="230,230,230,255"/>
  </DropList>
  <ListSelector name="list" x="780" y="20" size="200,150" prototype="FillRect">
    <ListItems><li size="200,40" bgcolor="90,90,90,255"/><li size="200,40" bgcolor="130,130,130,255"/>
    <li size="200,40" bgcolor="170,170,170,255"/></ListItems>
  </ListSelector>
  <GlintSprite name="glint" x="20" y="280" image="pic" glint_image="streak" glint_time="1" glint_blend_max="1"
               glint_start_offset="-40,0" glint_end_offset="100,0" glint_rect="0,0,40,128"/>
  <GlintLayer name="layer" x="200" y="280" glint_image="streak" glint_time="1" glint_blend_max="1"
              glint_start_offset="0,0" glint_end_offset="160,0" glint_rect="200,280,30,100">
    <Sprite image="pic"/>
  </GlintLayer>
  <BubbleEmitter name="bubbles" x="420" y="260" size="160,200" image="dot" bubble_emission="12" bubble_age="3"/>
  <FlyingDust name="dust" x="620" y="260" size="200,200" image="dot"/>
  <BackgroundLayer name="background" x="20" y="500" layout="width=200;height=150"/>
  <VideoMovie name="video" x="260" y="500" size="128,96" video_resize="true" video="VIDEO"/>
</DisplayObject>)";

// Owns a GL window and the pictures for one test. The order in SetUp matters: the device must
// exist before it is handed to the services and the batch, and the pictures before the Cell
// prototype that names one.
class ControlsGolden : public ::testing::Test {
protected:
    void SetUp() override
    {
        gl = std::make_unique<gltest::GLWindow>(kPanelWidth, kPanelHeight);
        ASSERT_NE(gl->window, nullptr) << SDL_GetError();
        ASSERT_TRUE(gl->create());
        device().setClearColor(0, 0, 0, 1);
        device().beginFrame(true);
        app.renderSystem = &device();
        Opal::SetAppServices(&app);
        KBatch::setRenderSystem(&device());
        OpalAnimation::RegisterAnimationMutators();
        // A checkerboard of 32-pixel squares: at (40, 10) the sum is 1 + 0, odd, so the first
        // colour; at (70, 10) it is 2, so the second.
        library.images["pic"] = MakeImage(
            128, 128, [](int x, int y) { return ((x / 32) + (y / 32)) % 2 != 0 ? 0xFF3060C0u : 0xFF60A0E0u; });
        library.images["streak"] = MakeImage(16, 16, [](int, int) { return 0xFFFFFFFFu; });
        library.images["cell"] = MakeImage(
            90, 60, [](int x, int y) { return x < 4 || y < 4 || x >= 86 || y >= 56 ? 0xFF202020u : 0xFF40C0F0u; });
        // A disc around (8, 8): at (14, 8) the squared distance is 36, inside; at (15, 8) it is
        // 49, outside and transparent.
        library.images["dot"] = MakeImage(16, 16, [](int x, int y) {
            const int dx = x - 8, dy = y - 8;
            return dx * dx + dy * dy < 49 ? 0xFFFFFFFFu : 0x00000000u;
        });
        auto cell = displayobject_test::ParseDoc("<Sprite name='Cell' image='cell'/>");
        library.prototypes["Cell"] =
            OpalAnimation::ReadDisplayObject(displayobject_test::FirstElement(*cell), &library);
    }
    void TearDown() override
    {
        // Prototypes and pictures are released while the window's device still exists; the global
        // pointers to the device and the services are cleared before the window goes.
        library.prototypes.clear();
        library.images.clear();
        KPathRules::setGameFolder("");
        KBatch::setRenderSystem(nullptr);
        Opal::SetAppServices(nullptr);
        gl.reset();
    }

    KRenderSystemGL& device() { return gl->device; }

    // Fills a w by h picture row by row from fn(x, y), with pixel (x, y) at index y * w + x; the
    // shared item returned takes over the new image.
    template <typename Fn>
    Opal::SharedItem<Opal::Image> MakeImage(int w, int h, Fn fn)
    {
        auto* image = new Opal::ImageBase(&device());
        Opal::CountedRef<uint32_t[]> pixels;
        pixels.Allocate(static_cast<std::size_t>(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[static_cast<std::size_t>(y * w + x)] = fn(x, y);
        image->SetBits(pixels, w, h);
        return Opal::SharedItem<Opal::Image>::MakeShared(image);
    }

    std::unique_ptr<gltest::GLWindow> gl;
    testsupport::TestAppServices app;
    testsupport::TestLayoutServices layout;
    testsupport::TestEventRegistry registry;
    PanelLibrary library;
};

}  // namespace

TEST_F(ControlsGolden, APanelOfEveryVisibleControlMatchesTheGoldenImage)
{
    // Two generators are seeded, before the layout is read, so random draws during reading, init
    // and updates repeat from run to run. Another seed would move the random parts away from the
    // golden image.
    Opal::SeedRand(11);
    Opal::OpalSRand(11);
    std::string xml = kPanel;
    // The search is case-sensitive, so it passes over VideoMovie and the attribute name and hits
    // the placeholder value.
    xml.replace(xml.find("VIDEO"), 5, std::string(VELTRA_FIXTURES) + "/video/flat.ogv");
    auto doc = displayobject_test::ParseDoc(xml);
    std::unique_ptr<OpalAnimation::DisplayObject> panel =
        OpalAnimation::ReadDisplayObject(displayobject_test::FirstElement(*doc), &library);
    ASSERT_NE(panel, nullptr);
    // The glint shader comes from the content (the video from the fixtures,
    // by its full path).
    KPathRules::setGameFolder((std::string(VELTRA_SOURCE_DIR) + "/content").c_str());
    // The shader is looked up during this call, hence the game folder is set just around it.
    panel->InitAll();
    KPathRules::setGameFolder("");
    // The video's first frame, on a clock that stands still.
    auto* video = dynamic_cast<VideoMovie*>(panel->FindChild("video"));
    ASSERT_NE(video, nullptr);
    // The clock is replaced before the first Update, so real time does not move the film on.
    video->GetPlayer()->Video().setClock([] { return 0u; });

    // The grid scrolled 40 pixels down with cell 4 highlighted, the panel
    // scrolled 60, the drop list open, the list's second item selected.
    auto* grid = dynamic_cast<GridTable*>(panel->FindChild("grid"));
    ASSERT_NE(grid, nullptr);
    grid->MouseDown(10, 100);
    grid->MouseDrag(10, 60);
    grid->SetHighlighted(4);
    auto* scroll = dynamic_cast<ScrollPanel*>(panel->FindChild("scroll"));
    ASSERT_NE(scroll, nullptr);
    // No real pointer is present, so the hover flag is set by hand. The press at (400, 150) is
    // inside the control's x 350 to 550 and y 20 to 220. The drag gives 90 - 150 = -60, within the
    // 90 pixels by which the content, ending at 290, exceeds the 200-pixel view.
    scroll->mouse_over = true;
    scroll->OnAppMouseDown(400, 150);
    scroll->OnAppMouseMove(400, 90);
    auto* drop = dynamic_cast<DropList*>(panel->FindChild("drop"));
    ASSERT_NE(drop, nullptr);
    drop->Open(false);
    auto* list = dynamic_cast<ListSelector*>(panel->FindChild("list"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->SelectIndex(1));
    auto* glint = dynamic_cast<GlintSprite*>(panel->FindChild("glint"));
    ASSERT_NE(glint, nullptr);
    EXPECT_TRUE(glint->Glint().HasShader()) << "the content's glint shader compiles";

    // Half a second: the glints half-way across at full strength.
    for (int i = 0; i < 50; ++i)
        panel->Update(0.01f);
    // The offset runs from -40 to 100 in 1 second: after 50 steps of 0.01 it is -40 + 140 * 0.5 =
    // 30. The tolerance absorbs rounding from the added steps.
    EXPECT_NEAR(glint->Glint().offset.x, 30.0f, 0.01f);
    EXPECT_FLOAT_EQ(drop->GetOpenness(), 1.0f);
    EXPECT_EQ(scroll->GetScrollOffset(), -60);
    const auto limit = testsupport::StateDeadline();
    // The picture may take some real time to arrive. Just the video is updated, with 0 seconds, so
    // the other controls stay at half a second.
    while (video->GetPlayer()->GetKGraphic() == nullptr && std::chrono::steady_clock::now() < limit) {
        video->Update(0.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(video->GetPlayer()->GetKGraphic(), nullptr);

    Opal::Graphics g(true);
    // Without linear filtering, flat colours do not blend at texel borders, which the exact
    // comparison of solid regions relies on.
    g.SetLinearFilter(false);
    g.BeginBatch();
    panel->Render(&g);
    g.EndBatch();
    const std::vector<uint32_t> drawn = testsupport::ReadFrame(kPanelWidth, kPanelHeight, kPanelHeight);
    // The glint brightens the sprite under its band (centred on the picture:
    // x 44 + 30 .. 44 + 70 of the sprite) and leaves it elsewhere.
    const auto brightness = [&](int x, int y) {
        // Adds the three colour bytes and leaves alpha out, so the result, 0 to 765, does not
        // depend on channel order.
        const uint32_t p = drawn[static_cast<std::size_t>(y) * kPanelWidth + x];
        return static_cast<int>(p & 0xFF) + static_cast<int>((p >> 8) & 0xFF) + static_cast<int>((p >> 16) & 0xFF);
    };
    // Both points lie on squares of the same colour (90 / 32 = 2 and 20 / 32 = 0, both even), so a
    // difference comes from the glint: 90 is inside 74 to 114, 20 is not. The layer's pair below
    // works the same way, with its band at x 280 to 310.
    EXPECT_GT(brightness(20 + 90, 280 + 10), brightness(20 + 20, 280 + 10) + 60);
    // A layer's glint area is placed in its parent's space: x 200 + 80.
    EXPECT_GT(brightness(200 + 90, 280 + 10), brightness(200 + 20, 280 + 10) + 60);
    EXPECT_TRUE(testsupport::MatchesGolden(drawn, kPanelWidth, kPanelHeight,
                                           std::string(VELTRA_FIXTURES) + "/game/controls/controls_panel_golden.png"));
}
