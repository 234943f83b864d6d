// The blur on the OpenGL back end drawn as the game draws, through the
// recording renderer: a screen of horizontal colour bands inside a BlurVFX
// of the window's size (1024 x 768, which the device's render targets round
// up to 1024 x 1024), with our two passes from content/shaders.

#include "tests/support/gl/GLTestSupport.h"

#include <memory>
#include <string>

#include "engine/render/KBatch.h"
#include "game/windows/BlurVFX.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/graphics/Graphics.h"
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
