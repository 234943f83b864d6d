// Shader programs on the device: folders, texts, built-ins, uniforms and
// samplers.

#include "tests/support/gl/GLTestSupport.h"

#include <filesystem>

#include "engine/render/gl/KBuiltInShadersGL.h"
#include "engine/render/gl/KShaderProgramGL.h"
#include "engine/render/gl/KTextureGL.h"
#include "tests/support/temp/TempFolder.h"

using namespace gltest;
namespace fs = std::filesystem;

namespace {

// A temporary program folder holding the given files.
class ShaderFolder {
public:
    // Each stream is a temporary that closes at the end of its statement, so the texts are written
    // out before a program loads the folder.
    explicit ShaderFolder(std::initializer_list<std::pair<const char*, const char*>> files)
    {
        for (const auto& [file, text] : files)
            std::ofstream(m_folder / file) << text;
    }
    const std::string& path() const { return m_folder.path(); }

private:
    TempFolder m_folder{"glsl"};
};

// Only the alpha of the vertex colour is used. An opaque red quad therefore comes out green, which
// shows that this shader drew it.
const char* const kGreenPixel =
    "#version 110\n"
    "varying vec4 var_Color;\n"
    "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0) * var_Color.a; }\n";

}  // namespace

// Programs come from the fixture's device, so loading, activation and drawing share one context.
class KShaderProgramGLTest : public GLFixture {
protected:
    std::unique_ptr<KShaderProgramGL> program()
    {
        // The cast is unchecked and relies on the fixture's device being the OpenGL one. The
        // returned pointer is owned by the test from here on.
        return std::unique_ptr<KShaderProgramGL>(static_cast<KShaderProgramGL*>(rs().createShaderProgram()));
    }
};

TEST(KShaderProgramGLTypes, UniformTypesOfOpenGLTypes)
{
    // Boolean types keep their own kinds instead of being folded into integers, and a sampler type
    // outside the supported ones, such as GL_SAMPLER_3D, maps to unknown.
    const std::pair<GLenum, int32_t> cases[] = {
        {GL_FLOAT, K_UNIFORM_FLOAT},        {GL_FLOAT_VEC4, K_UNIFORM_VEC4F},     {GL_INT_VEC2, K_UNIFORM_VEC2I},
        {GL_BOOL, K_UNIFORM_BOOLEAN},       {GL_BOOL_VEC3, K_UNIFORM_VEC3B},      {GL_FLOAT_MAT3, K_UNIFORM_MATRIX},
        {GL_SAMPLER_2D, K_UNIFORM_SAMPLER}, {GL_SAMPLER_CUBE, K_UNIFORM_SAMPLER}, {GL_SAMPLER_3D, K_UNIFORM_UNKNOWN},
    };
    for (const auto& [glType, type] : cases)
        EXPECT_EQ(KShaderProgramGL::uniformTypeOf(glType), type) << glType;
}

TEST_F(KShaderProgramGLTest, EveryBuiltInProgramLinks)
{
    // Capturing starts before the first load so that a failing kind can print the driver's
    // messages.
    LogCapture log;
    for (int32_t kind = 0; kind < K_BUILTIN_SHADER_COUNT; ++kind) {
        auto p = program();
        EXPECT_TRUE(p->loadBuiltInShader(kind)) << "kind " << kind << "\n" << log.text();
        EXPECT_TRUE(p->isValid()) << kind;
        EXPECT_TRUE(p->isLoaded()) << kind;
        EXPECT_TRUE(p->hasUniform("kMVPMatrix")) << kind;
    }
    // A kind outside the range is refused but leaves isLoaded() true, unlike a failed compile,
    // which clears it. Only isValid() tells that there is no usable program.
    auto p = program();
    EXPECT_FALSE(p->loadBuiltInShader(10));
    EXPECT_FALSE(p->loadBuiltInShader(-1));
    EXPECT_TRUE(p->isLoaded());
    EXPECT_FALSE(p->isValid());
}

TEST_F(KShaderProgramGLTest, BuiltInUniformsAreEntered)
{
    struct Case {
        int32_t kind;
        const char* uniform;
        int32_t type;
    };
    const Case cases[] = {
        {0, "tex0", K_UNIFORM_SAMPLER},
        {2, "dfSmoothing", K_UNIFORM_FLOAT},
        {3, "dfShadowColor", K_UNIFORM_VEC4F},
        {6, "kTex0Params", K_UNIFORM_VEC4F},
        {8, "sPixPointLightCounts", K_UNIFORM_INTEGER},
        {9, "kColorMatrix", K_UNIFORM_MATRIX},
    };
    // OpenGL gives location -1 to a uniform that is not active, so these names must be both
    // declared and really used by the linked program.
    for (const Case& c : cases) {
        auto p = program();
        ASSERT_TRUE(p->loadBuiltInShader(c.kind));
        // The entry is checked first because the lines below read the result of findUniform()
        // directly.
        ASSERT_TRUE(p->hasUniform(c.uniform)) << c.kind << " " << c.uniform;
        EXPECT_EQ(p->findUniform(c.uniform).type, c.type) << c.uniform;
        EXPECT_NE(p->findUniform(c.uniform).location, -1) << c.uniform;
    }
}

TEST_F(KShaderProgramGLTest, FolderWithOnlyAPixelFileUsesTheCommonVertexShader)
{
    // With no glsl.vertex in the folder, the loader must fall back on the built-in vertex text and
    // report a fixed name for it instead of a path.
    ShaderFolder folder({{"glsl.pixel", kGreenPixel}});
    auto p = program();
    ASSERT_TRUE(p->loadShaderProgram(folder.path().c_str()));
    EXPECT_EQ(p->getVertexShaderName(), "BUILTIN_VERTEX_SHADER");
    EXPECT_EQ(p->getPixelShaderName(), folder.path() + "/glsl.pixel");

    p->setActive(true);
    rs().setTextureStage(0);
    // The quad is red, so green at its centre can only come from the folder's pixel shader.
    ASSERT_TRUE(drawQuad(rs(), 0, 0, 20, 20, {255, 0, 0, 255}));
    EXPECT_TRUE(near(readPixel(10, 10, kHeight), {0, 255, 0, 255}));
    p->setActive(false);
}

TEST_F(KShaderProgramGLTest, CompileAndLinkErrorsNameTheFiles)
{
    // A null text stands for a working default, so each row breaks one stage only.
    struct Case {
        const char* vertex;
        const char* pixel;
        const char* message;  // the file names follow
        bool vertexFile, pixelFile;
    };
    const char* const broken = "#version 110\nvoid main() { this is not glsl }\n";
    // This text compiles on its own. It fails only at the link, because it reads a varying that
    // the common vertex shader does not write.
    const char* const readsMissingVarying =
        "#version 110\nvarying vec3 var_Missing;\n"
        "void main() { gl_FragColor = vec4(var_Missing, 1.0); }\n";
    const Case cases[] = {
        {broken, nullptr, "Vertex shader compilation error... ", true, false},
        {nullptr, broken, "Pixel shader compilation error... ", false, true},
        {nullptr, readsMissingVarying, "KShaderProgramGL failed to link BUILTIN_VERTEX_SHADER with ", false, true},
    };
    for (const Case& c : cases) {
        // Both files are written at first, with defaults in place of null texts. The vertex file
        // is then removed unless the row is about it, which makes the loader use the built-in one;
        // the link message in the third row depends on that.
        ShaderFolder folder({{"glsl.vertex", c.vertex ? c.vertex : builtInCommonVertexGL()},
                             {"glsl.pixel", c.pixel ? c.pixel : kGreenPixel}});
        if (!c.vertexFile)
            fs::remove(folder.path() + "/glsl.vertex");
        LogCapture log;
        auto p = program();
        EXPECT_FALSE(p->loadShaderProgram(folder.path().c_str()));
        EXPECT_FALSE(p->isValid());
        EXPECT_FALSE(p->isLoaded());
        // The link message names the built-in vertex shader first, so the file expected in the log
        // for that row is the pixel file.
        const std::string file = folder.path() + (c.vertexFile ? "/glsl.vertex" : "/glsl.pixel");
        EXPECT_TRUE(log.contains(std::string(c.message))) << log.text();
        EXPECT_TRUE(log.contains(file)) << log.text();
    }
}

TEST_F(KShaderProgramGLTest, EmptySourceFailsSilently)
{
    // An empty text makes the load fail before any compile or link message is logged, and it
    // clears isLoaded(). The same object stays usable: a good load afterwards sets the flag again.
    LogCapture log;
    auto p = program();
    EXPECT_FALSE(p->loadShaderProgramStr("", kGreenPixel));
    EXPECT_FALSE(p->isLoaded());
    EXPECT_FALSE(log.contains("compilation error"));
    EXPECT_FALSE(log.contains("failed to link"));
    // A later good load makes it loaded again.
    EXPECT_TRUE(p->loadShaderProgramStr(builtInCommonVertexGL(), kGreenPixel));
    EXPECT_TRUE(p->isLoaded());
}

TEST_F(KShaderProgramGLTest, SamplerTex2ReadsStageTwo)
{
    // The program is never told which unit to read. The name tex2 alone must tie the sampler to
    // stage 2.
    const char* const pixel =
        "#version 110\nuniform sampler2D tex2;\nvarying vec2 var_texCoord;\n"
        "void main() { gl_FragColor = texture2D(tex2, var_texCoord); }\n";
    auto p = program();
    ASSERT_TRUE(p->loadShaderProgramStr(builtInCommonVertexGL(), pixel));

    KTextureGL texture(&rs());
    // The lowest byte is red and the highest is alpha. Magenta has equal red and blue, so this
    // colour does not depend on the order of those two.
    const uint32_t magenta = 0xFFFF00FFu;
    ASSERT_TRUE(texture.copyPixelsToTexture(&magenta, 1, 1, true, true, false));
    // The texture reaches the device through a stage command, not by a direct bind. The test puts
    // nothing on stage 0, so a sampler left at its default unit 0 would not show magenta.
    KGraphicState state;
    state.m_currentTexture = &texture;
    KTextureStageCommand command;
    command.kind = KTextureStageCommand::KIND_APPLY;
    command.stage = 2;
    command.state.copyStateFrom(state);
    rs().applyTextureCommand(command);

    p->setActive(true);
    // The shader ignores the vertex colour, so the white quad adds nothing to the result.
    ASSERT_TRUE(drawQuad(rs(), 0, 0, 20, 20, {255, 255, 255, 255}));
    EXPECT_TRUE(near(readPixel(10, 10, kHeight), {255, 0, 255, 255}));
    p->setActive(false);
}

TEST_F(KShaderProgramGLTest, BoolVectorUniformIsUploadedAsIntegers)
{
    // Each flag drives one colour channel, which makes the uploaded values readable from a pixel:
    // 1, 0, 1 gives red and blue without green.
    const char* const pixel =
        "#version 110\nuniform bvec3 flags;\n"
        "void main() { gl_FragColor = vec4(flags.x ? 1.0 : 0.0, flags.y ? 1.0 : 0.0,"
        " flags.z ? 1.0 : 0.0, 1.0); }\n";
    auto p = program();
    ASSERT_TRUE(p->loadShaderProgramStr(builtInCommonVertexGL(), pixel));
    ASSERT_TRUE(p->hasUniform("flags"));
    EXPECT_EQ(p->findUniform("flags").type, K_UNIFORM_VEC3B);
    // OpenGL has no boolean form of glUniform, so the three values have to go through another type
    // and still arrive as true, false, true.
    ASSERT_TRUE(p->setUniformVec3B("flags", 1, 0, 1));

    p->setActive(true);
    rs().setTextureStage(0);
    ASSERT_TRUE(drawQuad(rs(), 0, 0, 20, 20, {255, 255, 255, 255}));
    EXPECT_TRUE(near(readPixel(10, 10, kHeight), {255, 0, 255, 255}));
    p->setActive(false);
}

TEST_F(KShaderProgramGLTest, GlobalConstantReachesTheProgram)
{
    const char* const pixel =
        "#version 110\nuniform vec4 tint;\n"
        "void main() { gl_FragColor = tint; }\n";
    auto p = program();
    ASSERT_TRUE(p->loadShaderProgramStr(builtInCommonVertexGL(), pixel));
    // The constant is set on the device after the program is loaded and before it is activated.
    // The test never sets the uniform on the program itself, so blue shows that the device passed
    // it on.
    rs().setGlobalShaderConstant("tint", 0, 0, 1, 1);
    p->setActive(true);
    rs().setTextureStage(0);
    ASSERT_TRUE(drawQuad(rs(), 0, 0, 20, 20, {255, 255, 255, 255}));
    EXPECT_TRUE(near(readPixel(10, 10, kHeight), {0, 0, 255, 255}));
    p->setActive(false);
}

TEST_F(KShaderProgramGLTest, DeletingAnActiveProgramLeavesTheStack)
{
    auto p = program();
    ASSERT_TRUE(p->loadBuiltInShader(1));
    p->setActive(true);
    EXPECT_EQ(rs().programStackSize(), 1);
    // The program is destroyed without being deactivated. Its destructor has to take it off the
    // device's stack, or the next draw would use a deleted object.
    p.reset();
    EXPECT_EQ(rs().programStackSize(), 0);
    // Drawing still works once the stack is empty.
    ASSERT_TRUE(fillRect(rs(), 0, 0, 8, 8, {255, 255, 255, 255}));
}

// The flip after a frame that compiled gives the compiler's memory back
// (once, and only then); programs compiled after that, and those linked
// before, still draw.
TEST_F(KShaderProgramGLTest, TheFlipAfterACompileReleasesTheCompilerOnce)
{
    // The function came into desktop OpenGL with 4.1 and is also offered by the ES2 compatibility
    // extension, so either one is enough.
    if (!(GLEW_VERSION_4_1 || GLEW_ARB_ES2_compatibility))
        GTEST_SKIP() << "the driver has no glReleaseShaderCompiler";
    rs().flipBackBuffer();  // settles what the device's creation compiled
    // The counter is static and may already have counted other releases, so the checks below
    // compare with this starting value and not with zero.
    const uint64_t settled = KRenderSystemGL::compilerReleaseCount();
    rs().flipBackBuffer();
    EXPECT_EQ(KRenderSystemGL::compilerReleaseCount(), settled) << "nothing was compiled";

    // One load succeeds and one fails within the same frame. The count must still rise by one,
    // since the release belongs to the flip and not to each compile.
    auto first = program();
    ASSERT_TRUE(first->loadShaderProgramStr(builtInCommonVertexGL(), kGreenPixel));
    auto failing = program();
    LogCapture log;
    EXPECT_FALSE(failing->loadShaderProgramStr(builtInCommonVertexGL(), "#version 110\nvoid main() { oops }\n"));
    rs().flipBackBuffer();
    EXPECT_EQ(KRenderSystemGL::compilerReleaseCount(), settled + 1) << "one release for the frame's compiles";
    // Nothing was compiled since the last flip, so the count stays where it was.
    rs().flipBackBuffer();
    EXPECT_EQ(KRenderSystemGL::compilerReleaseCount(), settled + 1);

    const char* const bluePixel =
        "#version 110\nvarying vec4 var_Color;\n"
        "void main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0) * var_Color.a; }\n";
    // Compiling after a release is allowed: the driver brings its compiler back when it is needed.
    auto later = program();
    ASSERT_TRUE(later->loadShaderProgramStr(builtInCommonVertexGL(), bluePixel)) << log.text();
    rs().beginFrame(true);
    rs().setTextureStage(0);
    // Three squares lie side by side at x 0 to 20, 20 to 40 and 40 to 60, and are read at their
    // centres 10, 30 and 50. Each program is deactivated before the next draw, so the last square
    // uses the built-in one.
    later->setActive(true);
    ASSERT_TRUE(drawQuad(rs(), 0, 0, 20, 20, {255, 255, 255, 255}));
    later->setActive(false);
    first->setActive(true);
    ASSERT_TRUE(drawQuad(rs(), 20, 0, 40, 20, {255, 255, 255, 255}));
    first->setActive(false);
    ASSERT_TRUE(fillRect(rs(), 40, 0, 60, 20, {255, 0, 0, 255}));
    EXPECT_TRUE(near(readPixel(10, 10, kHeight), {0, 0, 255, 255})) << "compiled after the release";
    EXPECT_TRUE(near(readPixel(30, 10, kHeight), {0, 255, 0, 255})) << "linked before the release";
    EXPECT_TRUE(near(readPixel(50, 10, kHeight), {255, 0, 0, 255})) << "the built-in colour program";
    // The blue program was compiled since the last release, so this flip releases once more and
    // the total is two above the start.
    rs().flipBackBuffer();
    EXPECT_EQ(KRenderSystemGL::compilerReleaseCount(), settled + 2);
}
