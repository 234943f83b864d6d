// A level-start window over a blurred screen on the OpenGL back end: the
// screen's stripes are drawn through our two blur passes (content/shaders),
// the dialog's panels and target icons on top, dimmed behind, against a
// committed golden image (solid regions exact, edges within 2;
// scripts/update_golden.sh writes it again).

#include "tests/support/gl/GLTestSupport.h"

#include <memory>
#include <string>

#include "engine/render/KBatch.h"
#include "game/level/BoardStats.h"
#include "game/level/LevelInfo.h"
#include "game/match/LevelTargets.h"
#include "game/windows/BlurVFX.h"
#include "game/windows/LevelWindows.h"
#include "sources/opal/Animation/controls/ScreenWidget.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/Animation/mutators/framework/RegisterMutators.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/image/ImageBase.h"
#include "sources/opal/library/store/Library.h"
#include "tests/sources/opal/Animation/displayobject/LayoutDocs.h"
#include "tests/support/opal/TestAppServices.h"
#include "tests/support/opal/TestEventRegistry.h"
#include "tests/support/opal/TestLayoutServices.h"
#include "tests/support/render/GoldenImage.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// Draws a widget tree straight to an OpenGL device. SetUp points the application services and
// KBatch at that device and hangs one screen in a widget manager; a test fills the screen and its
// library, then calls Frame to advance and draw. A fatal assertion in SetUp skips the test body
// but not TearDown, which therefore also has to work without a manager.
class LevelStartWindowGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        gl = std::make_unique<gltest::GLWindow>(kWidth, kHeight);
        ASSERT_NE(gl->window, nullptr) << SDL_GetError();
        ASSERT_TRUE(gl->create());
        gl->device.setClearColor(0, 0, 0, 1);
        app.renderSystem = &gl->device;
        Opal::SetAppServices(&app);
        KBatch::setRenderSystem(&gl->device);
        OpalAnimation::RegisterAnimationMutators();
        manager = std::make_unique<Opal::WidgetManager>();
        manager->width = kWidth;
        manager->height = kHeight;
        screen = new Opal::ScreenWidget();
        screen->SetWidth(kWidth);
        screen->SetHeight(kHeight);
        manager->AddChild(screen, true);
    }
    void TearDown() override
    {
        // The widgets go while the services and the device they draw with still exist. The GL
        // window goes last, because KBatch and the services were given a pointer to its device.
        manager.reset();
        KBatch::setRenderSystem(nullptr);
        Opal::SetAppServices(nullptr);
        gl.reset();
    }

    std::unique_ptr<OpalAnimation::DisplayObject> Read(const std::string& xml)
    {
        auto doc = displayobject_test::ParseDoc(xml);
        return OpalAnimation::ReadDisplayObject(displayobject_test::FirstElement(*doc), screen->GetScreenLibrary());
    }
    Opal::SharedItem<Opal::Image> Tile(uint32_t inner, uint32_t rim)
    {
        auto* image = new Opal::ImageBase(&gl->device);
        Opal::CountedRef<uint32_t[]> pixels;
        pixels.Allocate(48 * 48);
        // A 6-pixel rim around a 36 x 36 middle: x = 5 and x = 42 are rim, x = 6 and x = 41 inner.
        // Red sits in the lowest byte, so 0xFFE0C040 is red 64, green 192, blue 224, opaque.
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
                pixels[static_cast<std::size_t>(y * 48 + x)] = x < 6 || y < 6 || x >= 42 || y >= 42 ? rim : inner;
        image->SetBits(pixels, 48, 48);
        return Opal::SharedItem<Opal::Image>::MakeShared(image);
    }
    // One logic step and one drawn frame.
    void Frame()
    {
        manager->Events().Update();
        // A fixed step instead of the real clock keeps the picture repeatable; the test's six
        // frames make 0.3 seconds of animation time.
        manager->Events().UpdateF(0.05f);
        gl->device.beginFrame(true);
        Opal::Graphics g(true);
        g.SetLinearFilter(false);
        g.BeginBatch();
        manager->Events().Draw(&g);
        g.EndBatch();
    }

    std::unique_ptr<gltest::GLWindow> gl;
    testsupport::TestAppServices app;
    testsupport::TestLayoutServices layout;
    testsupport::TestEventRegistry events;
    std::unique_ptr<Opal::WidgetManager> manager;
    // Handed to the manager in SetUp; the fixture never deletes it itself.
    Opal::ScreenWidget* screen = nullptr;
};

}  // namespace

TEST_F(LevelStartWindowGL, TheStartWindowStandsOverTheBlurredScreen)
{
    // The screen: bright stripes inside the blur.
    std::string stripes;
    const char* colours[] = {"255,60,60,255", "60,200,90,255", "70,110,255,255", "255,220,60,255"};
    // Sixteen stripes of 64 pixels fill the 1024 exactly while the four colours repeat: stripe 5
    // starts at x = 320 and takes colour 5 % 4 = 1, the green.
    for (int i = 0; i < 16; ++i)
        stripes += "<FillRect layoutnew='' x='" + std::to_string(i * 64) + "' y='0' size='64,768' bgcolor='" +
                   colours[i % 4] + "'/>";
    std::unique_ptr<OpalAnimation::DisplayObject> blur =
        Read("<BlurVFX name='BlurShader' layoutnew='' size='1024,768' path='" + std::string(VELTRA_SOURCE_DIR) +
             "/content/shaders/blur'>" + stripes + "</BlurVFX>");
    ASSERT_NE(dynamic_cast<BlurVFX*>(blur.get()), nullptr);
    // The move into the screen on the next line leaves blur empty, so this plain pointer is kept
    // to initialise the tree once it hangs there.
    OpalAnimation::DisplayObject* shaderObject = blur.get();
    screen->AddChild(std::move(blur));
    shaderObject->InitAll();

    Opal::Library* library = screen->GetScreenLibrary();
    library->SetImage("UI_LABEL_COLLECT_CELLS_RECT", Tile(0xFFE0C040u, 0xFF402060u));
    library->SetImage("UI_LABEL_COLLECT_GOLD", Tile(0xFF20D0F0u, 0xFF402060u));
    // Builds a list with a single step that takes the shader's percent uniform from 0 to the given
    // end in zero time, so that the strength does not depend on which frame is looked at.
    auto percent = [](const char* name, const char* end) {
        auto doc = displayobject_test::ParseDoc(std::string("<MutatorList><mutShader command='set:float' "
                                                            "uniform='percent' start='0' end='") +
                                                end + "' time='0'/></MutatorList>");
        auto list = std::make_unique<OpalAnimation::MutatorList>();
        list->ParseDOM(displayobject_test::FirstElement(*doc), nullptr);
        list->SetName(name);
        return list;
    };
    library->SetLibObject("EnableBlurVFX", percent("EnableBlurVFX", "1"));
    // The dialog is centred: (1024 - 500) / 2 = 262 and (768 - 360) / 2 = 204. So are its icons: a
    // 48-pixel tile at x = 226 has its middle at 250, half of 500, and the pair at 150 and 302
    // lies evenly about that point.
    std::unique_ptr<OpalAnimation::DisplayObject> dialog = Read(
        "<DialogData layoutnew='' x='262' y='204' size='500,360'>"
        "<FillRect layoutnew='' name='WindowBackground' size='500,360' bgcolor='120,80,200,255'/>"
        "<FillRect layoutnew='' name='WindowPanel' x='30' y='80' size='440,160' bgcolor='250,240,220,255'/>"
        "<DisplayObject name='target1' layoutnew=''><Sprite name='image1' x='226' y='130'/></DisplayObject>"
        "<DisplayObject name='target2' layoutnew=''><Sprite name='image1' x='150' y='130'/>"
        "<Sprite name='image2' x='302' y='130'/></DisplayObject>"
        "<FillRect layoutnew='' name='Play' x='170' y='270' size='160,56' bgcolor='60,190,70,255'/>"
        "</DialogData>");
    ASSERT_NE(dialog, nullptr);
    library->SetDisplayObject("WindowStart", std::move(dialog));

    LevelInfo info;
    info.SetParam(LevelParam::Number, 4);
    info.SetParam(LevelParam::GridType, 1);
    info.SetParam(LevelParam::Solidity, 20);
    info.SetParam(LevelParam::CollectGold, 6);
    BoardStats stats;
    LevelTargets targets(info, {3, 5}, stats);

    auto* window = new WindowLevelStart(screen, nullptr);
    ASSERT_NE(window->Open("WindowStart"), nullptr);
    ASSERT_TRUE(window->Show());
    // The window receives the addresses of two locals, which must stay in scope through the frames
    // below.
    window->Setup(LevelWindowData{&info, &targets});
    for (int i = 0; i < 6; ++i)
        Frame();
    auto* shader = dynamic_cast<BlurVFX*>(screen->FindChild("BlurShader"));
    ASSERT_NE(shader, nullptr);
    // Tells a blur that did not get going apart from one that ran and drew a different picture.
    EXPECT_EQ(shader->GetState(), BlurVFX::kRunning);
    // The stripes, tiles, dialog and time step above all go into this picture, so a change to one
    // of them needs the golden image written again.
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::ReadFrame(kWidth, kHeight, kHeight), kWidth, kHeight,
                                           std::string(VELTRA_FIXTURES) + "/game/windows/level_start_golden.png"));
}
