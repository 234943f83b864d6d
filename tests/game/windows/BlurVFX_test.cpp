/*
 * Builds blur effects from layout XML and checks their shader values, their frame-by-frame start
 * and their behaviour when they cannot be set up. The fixture writes two small shader passes to a
 * temporary folder, and Make() reads an element that points there and initialises it. The tests
 * then either set uniforms by name and read them back from the passes, or run frames and watch the
 * state and the step count. Drawing goes to a recording device, so no real graphics back end is
 * needed.
 */
#include "game/windows/BlurVFX.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/render/KShaderProgram.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/Animation/drawables/FillRect.h"
#include "tests/sources/opal/Animation/displayobject/LayoutDocs.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/opal/RecordingGraphics.h"
#include "tests/support/opal/TestLayoutServices.h"
#include "tests/support/temp/TempFolder.h"

namespace {

// The two passes in a temporary folder. The recording device declares every
// word of a program's texts as a uniform ("name:0" a float one).
class BlurVFXTest : public ::testing::Test {
protected:
    BlurVFXTest()
    {
        // Only the vertical pass declares dessatAmount, so the tests read that value from it
        // alone. The files must exist before Make() is called, because the passes are looked up
        // while the effect is initialised.
        WritePass("blur_h", "blurAmount:0");
        WritePass("blur_v", "blurAmount:0 dessatAmount:0");
    }
    void WritePass(const char* name, const char* uniforms)
    {
        std::filesystem::create_directories(folder / name);
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // shader is loaded from it.
        std::ofstream(folder / (std::string(name) + "/glsl.vertex")) << "vertex";
        std::ofstream(folder / (std::string(name) + "/glsl.pixel")) << uniforms;
    }
    // Goes through the layout reader, so the attributes are parsed as in a real layout. The answer
    // is null when the element does not come out as a BlurVFX.
    std::unique_ptr<BlurVFX> Make(const std::string& attributes)
    {
        auto doc = displayobject_test::ParseDoc("<BlurVFX " + attributes + "><FillRect name='content'/></BlurVFX>");
        std::unique_ptr<OpalAnimation::DisplayObject> read =
            OpalAnimation::ReadDisplayObject(displayobject_test::FirstElement(*doc), nullptr);
        auto* blur = dynamic_cast<BlurVFX*>(read.get());
        if (blur == nullptr)
            return nullptr;
        (void)read.release();
        std::unique_ptr<BlurVFX> owned(blur);
        owned->SetLayout("");
        owned->InitAll();
        return owned;
    }
    static float Uniform(KShaderProgram* pass, const char* name) { return pass->getUniforms()[name].value.f[0]; }
    // One update and one rendered frame.
    void Frame(BlurVFX& blur)
    {
        blur.Update(0.01f);
        blur.Render(recorder.get());
    }

    testsupport::RecordingGraphics recorder;
    testsupport::TestLayoutServices layout;
    TempFolder folder{"blur"};
};

}  // namespace

TEST_F(BlurVFXTest, PercentDrivesBothPassesAndOtherNamesAreIgnored)
{
    auto blur = Make("path='" + folder.path() + "' width='64' height='32'");
    ASSERT_NE(blur, nullptr);
    ASSERT_NE(blur->GetHorizontalPass(), nullptr);
    ASSERT_NE(blur->GetVerticalPass(), nullptr);
    // The same value that a percent of -1 gives in the table below.
    EXPECT_EQ(Uniform(blur->GetVerticalPass(), "dessatAmount"), 1.0f) << "set-up starts unblurred and coloured";
    struct Case {
        const char* name;
        float value;
        float blurH;
        float blurV;
        float dessat;
    };
    // The rows run in order on one object, so values carry over: "blurAmount" 3 keeps the 0.625 of
    // the row before, and "other" changes nothing. The percent rows fit dessat = 0.75 - 0.25 *
    // percent, for example 0.75 - 0.5 = 0.25 at 2. "PERCENT" and "dessatamount" show that case
    // does not matter.
    const Case cases[] = {
        {"percent", 2.0f, 2.0f, 2.0f, 0.25f},     {"PERCENT", -1.0f, -1.0f, -1.0f, 1.0f},
        {"percent", 0.5f, 0.5f, 0.5f, 0.625f},    {"blurAmount", 3.0f, 3.0f, 3.0f, 0.625f},
        {"dessatamount", 0.1f, 3.0f, 3.0f, 0.1f}, {"other", 9.0f, 3.0f, 3.0f, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
        blur->SetUniformFloat(c.name, c.value);
        EXPECT_FLOAT_EQ(Uniform(blur->GetHorizontalPass(), "blurAmount"), c.blurH);
        EXPECT_FLOAT_EQ(Uniform(blur->GetVerticalPass(), "blurAmount"), c.blurV);
        EXPECT_FLOAT_EQ(Uniform(blur->GetVerticalPass(), "dessatAmount"), c.dessat);
    }
}

TEST_F(BlurVFXTest, TheBlurShowsOnTheThirdFrameAndDisablingStartsOver)
{
    auto blur = Make("path='" + folder.path() + "' width='64' height='32'");
    // Make() has already set the effect up, before any frame was drawn.
    ASSERT_EQ(blur->GetState(), BlurVFX::kSetUp);
    Frame(*blur);
    EXPECT_EQ(blur->GetStepsDone(), 1) << "first frame: plain, source captured";
    Frame(*blur);
    EXPECT_EQ(blur->GetStepsDone(), 2) << "second frame: plain, vertical pass done";
    EXPECT_EQ(blur->GetState(), BlurVFX::kSetUp);
    Frame(*blur);
    EXPECT_EQ(blur->GetState(), BlurVFX::kRunning) << "third frame: blurred";
    blur->SetDisabled(true);
    // Back to set up, not to kNotSetUp: the passes stay, and the count of steps starts again from
    // 0.
    EXPECT_EQ(blur->GetState(), BlurVFX::kSetUp);
    EXPECT_EQ(blur->GetStepsDone(), 0);
}

TEST_F(BlurVFXTest, ZeroSizeAndMissingShadersDrawPlainly)
{
    auto empty = Make("path='" + folder.path() + "' width='0' height='32'");
    ASSERT_NE(empty, nullptr);
    // One frame more than the three a working effect needs to reach kRunning.
    for (int i = 0; i < 4; ++i)
        Frame(*empty);
    EXPECT_EQ(empty->GetState(), BlurVFX::kNotSetUp);
    EXPECT_EQ(empty->GetHorizontalPass(), nullptr);

    // Must stand before Make(), since the errors are logged while the effect is made.
    testsupport::LogCapture log;
    // The folder is never created, so both passes are missing; the effect then disables itself
    // instead of failing to load.
    auto missing = Make("path='" + (folder / "nothing") + "' width='64' height='32'");
    EXPECT_TRUE(missing->IsDisabled());
    EXPECT_TRUE(log.contains("ERROR: BlurVFX Cannot find Horizontal shader @ " + (folder / "nothing") + "/blur_h"));
    EXPECT_TRUE(log.contains("ERROR: BlurVFX Cannot find Vertical shader @ "));
    recorder.device.draws.clear();
    for (int i = 0; i < 4; ++i)
        Frame(*missing);
    EXPECT_EQ(missing->GetStepsDone(), 0);
}

TEST_F(BlurVFXTest, AnEmptyPathUsesTheDefaultFolderAndANonTargetUseRttCapturesTheChildren)
{
    testsupport::LogCapture log;
    auto blur = Make("width='64' height='32' use_rtt='content'");
    EXPECT_EQ(blur->GetPath(), KString("shaders/blur"));
    // No path was given, so the default folder is seen through the pass name that Make() logs.
    EXPECT_TRUE(log.contains("shaders/blur/blur_h"));
    EXPECT_FALSE(blur->UsesRenderTarget()) << "a FillRect is no render target";
}
