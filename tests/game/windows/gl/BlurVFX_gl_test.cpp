// The blur on the OpenGL back end drawn as the game draws, through the
// recording renderer: a screen of horizontal colour bands inside a BlurVFX
// of the window's size (1024 x 768, which the device's render targets round
// up to 1024 x 1024), with our two passes from content/shaders.

#include "tests/support/gl/GLTestSupport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/KBatch.h"
#include "game/windows/BlurVFX.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/Animation/render/RenderTargetDO.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/image/ImageBase.h"
#include "tests/sources/opal/Animation/displayobject/LayoutDocs.h"
#include "tests/support/opal/TestAppServices.h"
#include "tests/support/opal/TestLayoutServices.h"
#include "tests/support/render/GoldenImage.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kBand = 64;
constexpr int kBands = kHeight / kBand;
const gltest::Rgba kColours[] = {
    {230, 60, 60, 255}, {60, 200, 90, 255}, {70, 110, 250, 255}, {250, 220, 60, 255}, {200, 90, 220, 255},
};

gltest::Rgba BandColour(int band)
{
    return kColours[band % 5];
}

class BlurVFXGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        gl = std::make_unique<gltest::DeferredGLWindow>(kWidth, kHeight);
        ASSERT_NE(gl->window, nullptr) << SDL_GetError();
        ASSERT_TRUE(gl->create());
        app.renderSystem = gl->renderer.get();
        Opal::SetAppServices(&app);
    }
    void TearDown() override
    {
        blur.reset();
        Opal::SetAppServices(nullptr);
        gl.reset();
    }

    // The banded screen inside a blur that starts switched off, as the
    // screens hold theirs.
    void MakeBlur()
    {
        std::string bands;
        for (int i = 0; i < kBands; ++i)
            bands += Fill(0, i * kBand, kWidth, kBand, BandColour(i));
        MakeBlurOf(bands, kWidth, kHeight);
    }
    static std::string Fill(int x, int y, int width, int height, const gltest::Rgba& c)
    {
        return "<FillRect layoutnew='' x='" + std::to_string(x) + "' y='" + std::to_string(y) + "' size='" +
               std::to_string(width) + "," + std::to_string(height) + "' bgcolor='" + std::to_string(c[0]) + "," +
               std::to_string(c[1]) + "," + std::to_string(c[2]) + ",255'/>";
    }
    // `children` inside a switched-off blur of that size at the window's
    // top left.
    void MakeBlurOf(const std::string& children, int width, int height)
    {
        blur.reset();
        auto doc = displayobject_test::ParseDoc("<BlurVFX name='BlurShader' disabled='true' layoutnew='' size='" +
                                                std::to_string(width) + "," + std::to_string(height) + "' path='" +
                                                std::string(VELTRA_SOURCE_DIR) + "/content/shaders/blur'>" + children +
                                                "</BlurVFX>");
        std::unique_ptr<OpalAnimation::DisplayObject> read =
            OpalAnimation::ReadDisplayObject(displayobject_test::FirstElement(*doc), nullptr);
        ASSERT_NE(dynamic_cast<BlurVFX*>(read.get()), nullptr);
        blur.reset(static_cast<BlurVFX*>(read.release()));
        blur->InitAll();
    }
    // One logic step and one drawn frame; the back buffer then holds the
    // frame drawn in the step before.
    void Frame()
    {
        gl->frame([this] {
            blur->Update(1.0f / 60.0f);
            Opal::Graphics g(true);
            g.SetLinearFilter(false);
            g.BeginBatch();
            blur->Render(&g);
            g.EndBatch();
        });
    }
    // The middle row of every band, at the left edge, the middle and the
    // right edge, shows the band's colour.
    void ExpectTheBandsInPlace()
    {
        const std::vector<uint32_t> frame = testsupport::ReadFrame(kWidth, kHeight, kHeight);
        for (int band = 0; band < kBands; ++band) {
            const int y = band * kBand + kBand / 2;
            for (int x : {8, kWidth / 2, kWidth - 8}) {
                const uint32_t p = frame[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)];
                const gltest::Rgba got = {static_cast<int>(p & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                                          static_cast<int>((p >> 16) & 0xFF), 255};
                EXPECT_TRUE(gltest::near(got, BandColour(band), 3)) << "band " << band << " at " << x << ", " << y;
            }
        }
    }

    std::unique_ptr<gltest::DeferredGLWindow> gl;
    testsupport::TestAppServices app;
    testsupport::TestLayoutServices layout;
    std::unique_ptr<BlurVFX> blur;
};

}  // namespace

// A picture of one colour stretched with filtering over the whole object, as
// the screens' backgrounds are: 260 x 192 pixels, which a texture holds
// only rounded up to 512 x 256, so that the picture's right and bottom
// edges border on texels outside it.
class Backdrop : public OpalAnimation::DisplayObject {
public:
    static constexpr int kPictureWidth = 260;
    static constexpr int kPictureHeight = 192;

    Backdrop(KRenderSystem* device, const gltest::Rgba& colour) : m_picture(std::make_unique<Opal::ImageBase>(device))
    {
        Opal::CountedRef<uint32_t[]> pixels;
        pixels.Allocate(std::size_t(kPictureWidth) * std::size_t(kPictureHeight));
        const uint32_t packed =
            uint32_t(colour[0]) | uint32_t(colour[1]) << 8 | uint32_t(colour[2]) << 16 | 0xFF000000u;
        for (std::size_t i = 0; i < std::size_t(kPictureWidth) * std::size_t(kPictureHeight); ++i)
            pixels[i] = packed;
        m_picture->SetBits(pixels, kPictureWidth, kPictureHeight);
    }
    void Draw(Opal::Graphics* graphics) override
    {
        const bool filter = graphics->linearFilter;
        graphics->SetLinearFilter(true);
        graphics->DrawImageStretched(m_picture.get(), Opal::RectF(0.0f, 0.0f, kPictureWidth, kPictureHeight),
                                     Opal::RectF(0.0f, 0.0f, width, height));
        graphics->SetLinearFilter(filter);
    }

private:
    std::unique_ptr<Opal::ImageBase> m_picture;
};

// Switched on at no strength the blur is a copy of the screen through both
// passes: every band stays where it is, the bottom one too (a capture whose
// texture coordinates count against the asked size instead of the rounded
// texture squeezes the screen upward, leaving the bottom black).
TEST_F(BlurVFXGL, ABlurredScreenFillsTheFrameExactly)
{
    MakeBlur();
    ASSERT_NE(blur, nullptr);
    {
        SCOPED_TRACE("switched off: the children drawn plainly");
        for (int i = 0; i < 4; ++i)
            Frame();
        EXPECT_EQ(blur->GetStepsDone(), 0);
        ExpectTheBandsInPlace();
    }
    {
        SCOPED_TRACE("switched on at percent 0: the captured screen through both passes");
        blur->SetDisabled(false);
        blur->SetUniformFloat("percent", 0.0f);
        for (int i = 0; i < 6; ++i)
            Frame();
        ASSERT_EQ(blur->GetState(), BlurVFX::kRunning);
        ExpectTheBandsInPlace();
    }
}

// At full strength a screen of one colour stays that colour to its edges:
// the taps of both passes stay inside the drawn part of the render
// textures, which are rounded up to 1024 x 1024 (taps that reached the
// unused rows below and columns beside it darkened a band of the picture's
// bottom and right edge).
TEST_F(BlurVFXGL, AScreenOfOneColourBlurredKeepsItsColourToItsEdges)
{
    const gltest::Rgba colour = {70, 110, 250, 255};
    struct Size {
        int width;
        int height;
    };
    for (const Size size : {Size{kWidth, kHeight}, Size{1000, 700}}) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        MakeBlurOf(Fill(0, 0, size.width, size.height, colour), size.width, size.height);
        ASSERT_NE(blur, nullptr);
        blur->SetDisabled(false);
        // The widest spread, and the colour kept ("dessatAmount" stays 1).
        blur->SetUniformFloat("blurAmount", 4.0f);
        for (int i = 0; i < 6; ++i)
            Frame();
        ASSERT_EQ(blur->GetState(), BlurVFX::kRunning);
        const std::vector<uint32_t> frame = testsupport::ReadFrame(kWidth, kHeight, kHeight);
        int wrong = 0;
        const auto expect = [&](int x, int y) {
            const uint32_t p = frame[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)];
            const gltest::Rgba got = {static_cast<int>(p & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                                      static_cast<int>((p >> 16) & 0xFF), 255};
            if (!gltest::near(got, colour, 3) && ++wrong <= 5)
                ADD_FAILURE() << "at " << x << ", " << y << ": " << got[0] << "," << got[1] << "," << got[2];
        };
        // Every seventh pixel of the 40 rows and columns along each edge.
        for (int d = 0; d < 40; ++d)
            for (int x = 0; x < size.width; x += 7) {
                expect(x, d);
                expect(x, size.height - 1 - d);
            }
        for (int d = 0; d < 40; ++d)
            for (int y = 0; y < size.height; y += 7) {
                expect(d, y);
                expect(size.width - 1 - d, y);
            }
        EXPECT_EQ(wrong, 0);
    }
}

// A screen as the game's are built: a blur around the render target that
// holds the scene, a picture of one colour stretched over the window. Drawn
// from the render target's texture, plainly and blurred, the picture keeps
// its colour to the last row and column of the window: the rows along the
// bottom (and the columns along the right) look like those before them.
// (The picture's texture is larger than the picture; filtering along its
// bottom and right edges read the transparent texels beyond them, which
// darkened the last rows of every screen by up to 38 %, and a few more
// once blurred.)
TEST_F(BlurVFXGL, APictureStretchedOverTheScreenKeepsItsColourToTheBottomRow)
{
    const gltest::Rgba colour = {70, 110, 250, 255};
    MakeBlurOf("<RenderTarget name='GameRTT' layoutnew='' size='1024,768'/>", kWidth, kHeight);
    ASSERT_NE(blur, nullptr);
    auto* target = dynamic_cast<OpalAnimation::RenderTargetDO*>(blur->FindChild("GameRTT"));
    ASSERT_NE(target, nullptr);
    auto backdrop = std::make_unique<Backdrop>(gl->renderer.get(), colour);
    backdrop->SetLayout("");
    backdrop->SetWidth(float(kWidth));
    backdrop->SetHeight(float(kHeight));
    target->AddChild(std::move(backdrop));
    blur->InitAll();
    // A frame of the game: the drawing, then the render target refreshes
    // its texture (the application's overlay step).
    const auto frame = [&] {
        gl->frame([&] {
            blur->Update(1.0f / 60.0f);
            Opal::Graphics g(true);
            g.SetLinearFilter(false);
            g.BeginBatch();
            blur->Render(&g);
            g.EndBatch();
            target->DrawOverlay(&g);
        });
    };
    for (const bool blurred : {false, true}) {
        SCOPED_TRACE(blurred ? "blurred" : "plain");
        if (blurred) {
            blur->SetDisabled(false);
            blur->SetUniformFloat("blurAmount", 4.0f);
        }
        for (int i = 0; i < 6; ++i)
            frame();
        ASSERT_EQ(target->GetState(), OpalAnimation::RenderTargetDO::kContentReady);
        if (blurred) {
            ASSERT_EQ(blur->GetState(), BlurVFX::kRunning);
        }
        const std::vector<uint32_t> shown = testsupport::ReadFrame(kWidth, kHeight, kHeight);
        int wrong = 0;
        const auto expect = [&](int x, int y) {
            const uint32_t p = shown[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)];
            const gltest::Rgba got = {static_cast<int>(p & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                                      static_cast<int>((p >> 16) & 0xFF), 255};
            if (!gltest::near(got, colour, 3) && ++wrong <= 5)
                ADD_FAILURE() << "at " << x << ", " << y << ": " << got[0] << "," << got[1] << "," << got[2];
        };
        // The 24 rows above the bottom and the bottom row by row (and the
        // same along the right), every fifth pixel along them.
        for (int d = 0; d < 24; ++d) {
            for (int x = 0; x < kWidth; x += 5)
                expect(x, kHeight - 1 - d);
            for (int y = 0; y < kHeight; y += 5)
                expect(kWidth - 1 - d, y);
        }
        EXPECT_EQ(wrong, 0);
    }
}
