/*
 * Feeds render-command texts to `Parse` and checks the commands, shader settings or null that come
 * back, then drives the parsed object through `Begin` and `End` on recording graphics. A shader is
 * loaded by the first `Begin`, which refuses that draw; a later `Begin` saves the graphics state
 * and fills the uniforms, and `End` restores it. Uniforms set before loading are kept until the
 * shader exists. Shaders here are folders in a temporary directory, and missing, broken or failed
 * ones must keep refusing.
 */
#include "sources/opal/Animation/pyro/PyroRenderCommands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/render/KShaderProgram.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/opal/RecordingGraphics.h"
#include "tests/support/temp/TempFolder.h"

using PyroParticles::CPyroRenderCommands_Opal;

namespace {

// `more` is pasted directly after the quoted path, so it has to bring its own leading comma: ",
// script : 'x'" becomes a second key of the Shader block.
std::string Shader(const std::string& path, const std::string& more = "")
{
    return "RenderCommands : { Shader : { path : '" + path + "'" + more + " } }";
}

// A shader folder whose name the in-memory device reads as the uniforms the
// program declares.
std::string ShaderFolder(const TempFolder& folder)
{
    // The leading space separates `sTime:3` from the temporary folder's path, so that it stands as
    // a word of its own.
    const std::string path = folder / " sTime:3 sSinTime:3 uAmount:0 uOffset:1";
    std::filesystem::create_directory(path);
    return path;
}

}  // namespace

// Without a usable stage the expected stage is 1. Command names and `image` match in any case, but
// `Stage : 3` still gives stage 1. Order matters too: `image` before `auto_rtt` leaves one library
// command, while `auto_rtt` before `image` gives two.
TEST(PyroRenderCommandsTest, TextureCommandsAreReadInDocumentOrder)
{
    struct Case {
        const char* text;
        std::vector<std::pair<PyroTextureSource, int>> commands;  // source, stage
        std::string image;
    } cases[] = {
        {"R : { SetTexture : { auto_rtt : 'Parent' } }", {{PARENT_RTT, 1}}, ""},
        {"R : { SetTexture : { stage : 2, auto_rtt : 'other' } }", {{SIBLING_RTT, 2}}, ""},
        {"R : { SetTexture : { image : 'IMG', auto_rtt : 'parent' } }", {{LIBRARY_IMAGE, 1}}, "IMG"},
        {"R : { SetTexture : { auto_rtt : 'parent', image : 'IMG' } }", {{PARENT_RTT, 1}, {LIBRARY_IMAGE, 1}}, "IMG"},
        {"R : { SetTexture : { Stage : 3, IMAGE : 'IMG' } }", {{LIBRARY_IMAGE, 1}}, "IMG"},
        {"R : { settexture : { stage : 0, image : 'A' }, SETTEXTURE : { stage : 3, image : 'B' } }",
         {{LIBRARY_IMAGE, 0}, {LIBRARY_IMAGE, 3}},
         "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::unique_ptr<CPyroRenderCommands_Opal> r = CPyroRenderCommands_Opal::Parse(c.text);
        ASSERT_NE(nullptr, r);
        ASSERT_EQ(c.commands.size(), r->GetCommands().size());
        for (std::size_t i = 0; i < c.commands.size(); ++i) {
            EXPECT_EQ(c.commands[i].first, r->GetCommands()[i].textureSource);
            EXPECT_EQ(c.commands[i].second, r->GetCommands()[i].stage);
        }
        // Just the last command's image is compared, which is why the two-command case expects B
        // and not A.
        EXPECT_EQ(c.image, r->GetCommands().back().image);
    }
}

TEST(PyroRenderCommandsTest, ShaderSettingsAndTextsWithoutCommands)
{
    std::unique_ptr<CPyroRenderCommands_Opal> r =
        CPyroRenderCommands_Opal::Parse(Shader("shaders/x", ", ALWAYS_DIRTY : true, script : 'uAmount = sTime'"));
    ASSERT_NE(nullptr, r);
    EXPECT_EQ("shaders/x", r->GetShaderPath());
    EXPECT_TRUE(r->IsAlwaysDirty());
    EXPECT_EQ("uAmount = sTime", r->GetScript());
    EXPECT_EQ(nullptr, CPyroRenderCommands_Opal::Parse("R : { Other : { a : 1 } }"));
    EXPECT_EQ(nullptr, CPyroRenderCommands_Opal::Parse(""));
    testsupport::LogCapture log;
    // The two numbers have no comma between them, so the parser stops at the second one and names
    // it in the log.
    EXPECT_EQ(nullptr, CPyroRenderCommands_Opal::Parse("R : { Shader : { path : 1 2 } }"));
    EXPECT_TRUE(
        log.contains("ERROR::PyroParticles::CPyroRenderCommands_Opal: Parsing RenderCommands: Unexpected Number: 2"))
        << log.text();
}

TEST(PyroRenderCommandsTest, TheFirstBeginLoadsTheShaderAndTheNextAppliesIt)
{
    TempFolder folder("pyro");
    testsupport::RecordingGraphics recorder;
    Opal::Graphics* g = recorder.get();
    std::unique_ptr<CPyroRenderCommands_Opal> r =
        CPyroRenderCommands_Opal::Parse(Shader(ShaderFolder(folder), ", script : 'uAmount = sTime * 2'"));
    ASSERT_NE(nullptr, r);
    r->setUniformVec2f("uOffset", -30, -40);
    EXPECT_FALSE(r->Begin(g, 2.5f)) << "the first draw loads the shader";
    ASSERT_NE(nullptr, r->GetShader());
    // Counted after the refused `Begin`, so the difference below belongs to the successful one
    // alone.
    const int saved = g->GetSavedStateCount();
    ASSERT_TRUE(r->Begin(g, 2.5f));
    EXPECT_EQ(saved + 1, g->GetSavedStateCount());
    KShaderUniformDB::UniformMap& u = r->GetShader()->getUniforms();
    // For a time of 2.5 the second component is 2.5 / 20 = 0.125 and the third is 2.5 * 2 = 5.
    const float* t = u.find("sTime")->second.value.f;
    EXPECT_FLOAT_EQ(2.5f, t[0]);
    EXPECT_FLOAT_EQ(0.125f, t[1]);
    EXPECT_FLOAT_EQ(5.0f, t[2]);
    EXPECT_FLOAT_EQ(0.5f, t[3]);
    EXPECT_NEAR(std::sin(2.5f), u.find("sSinTime")->second.value.f[0], 0.002f);
    EXPECT_FLOAT_EQ(5.0f, u.find("uAmount")->second.value.f[0]) << "the script fed the uniform";
    EXPECT_FALSE(r->IsScriptDirty());
    EXPECT_FLOAT_EQ(-30.0f, u.find("uOffset")->second.value.f[0]) << "set before the shader existed";
    r->End(g);
    EXPECT_EQ(saved, g->GetSavedStateCount());
    // With the shader, a uniform it does not declare is dropped.
    EXPECT_FALSE(r->setUniformVec2f("uNothing", 1, 2));
    EXPECT_TRUE(r->setUniformVec2f("uOffset", 1, 2));
}

// The missing folder is not created, so the lookup fails; the "fail" folder exists, so the error
// comes later, from initialising the program.
TEST(PyroRenderCommandsTest, AMissingOrBrokenShaderNeverDraws)
{
    TempFolder folder("pyro");
    testsupport::RecordingGraphics recorder;
    std::filesystem::create_directory(folder / "fail");
    struct Case {
        std::string path;
        std::string line;
    } cases[] = {
        {folder / "missing", "PyroParticles::CPyroRenderCommands_Opal:: can't find '" + folder / "missing" + "'"},
        {folder / "fail", "PyroParticles::CPyroRenderCommands_Opal:: can't init '" + folder / "fail" + "'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        testsupport::LogCapture log;
        std::unique_ptr<CPyroRenderCommands_Opal> r = CPyroRenderCommands_Opal::Parse(Shader(c.path));
        EXPECT_FALSE(r->Begin(recorder.get(), 0));
        // A good shader also returns false from its first `Begin`, so this second call is the one
        // that proves the refusal lasts.
        EXPECT_FALSE(r->Begin(recorder.get(), 0));
        EXPECT_TRUE(log.contains(c.line)) << log.text();
    }
}

TEST(PyroRenderCommandsTest, AFailedEvaluationKeepsItFromDrawing)
{
    // With a texture command and no shader there is nothing to load, so the very first `Begin` can
    // succeed.
    std::unique_ptr<CPyroRenderCommands_Opal> r =
        CPyroRenderCommands_Opal::Parse("R : { SetTexture : { image : 'X' } }");
    EXPECT_TRUE(r->Begin(nullptr, 0)) << "no graphics: nothing to refuse";
    r->SetEvaluationFailed(true);
    EXPECT_FALSE(r->Begin(nullptr, 0));
}
