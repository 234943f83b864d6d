/*
 * Checks how a shader program gets its vertex and pixel shaders and its table of uniforms.
 * Bytecode can come from hex text, from a folder of files or from the built-in set, and a uniform
 * table is plain text with one "name : register : type" entry per line. The tests build small
 * blobs with shaderBlob(), load them through KShaderProgramD3D9 and see from the recorded device
 * calls which blob was used. Failed loads are checked by return value and log line. Shader model 3
 * has to be enabled in the runtime's caps before create().
 */
#include "tests/engine/render/dx9/DX9TestSupport.h"

#include <filesystem>
#include <fstream>

#include "engine/crypto/KEncoding.h"
#include "engine/render/dx9/KShaderProgramD3D9.h"
#include "tests/support/temp/TempFolder.h"

using namespace d3d9;
namespace fs = std::filesystem;

namespace {

class ShaderFixture : public DX9Fixture {
protected:
    // The stream is a temporary, so the file is flushed and closed by the end of the statement and
    // can be loaded right away. Binary mode keeps the bytes unchanged.
    void writeFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(m_dir + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void writeText(const std::string& name, const std::string& text)
    {
        std::ofstream(m_dir + "/" + name, std::ios::binary) << text;
    }
    TempFolder m_folder{"dx9"};
    // Has to stay below m_folder: members are initialised in the order they are declared, and this
    // one reads the folder's path.
    const std::string m_dir = m_folder.path();
};

// Produces the text form that loadShaderProgramStr() takes: two hex digits per byte.
std::string hexOf(const std::vector<uint8_t>& bytes)
{
    return KEncoding::hexEncode(bytes.data(), bytes.size());
}

}  // namespace

TEST_F(ShaderFixture, UniformTablesParse)
{
    ASSERT_TRUE(create());
    KShaderProgramD3D9 program(m_rs.get());
    // Ten lines go in and six entries come out. Spaces around a field are optional, a missing type
    // gives K_UNIFORM_UNKNOWN, and a line is skipped if it is empty, has no register or has a
    // register that is not a number, like "x".
    program.parseUniforms(
        "kTint : 3 : float4\n"
        "kSkipped : x : float4\n"
        " kBare : 5 \n"
        "\n"
        "kMat : 6 : matrix\n"
        "kSampler:1:sampler2D\n"
        "kInts : 2 : int3\n"
        "kFlag : 1 : bool\n"
        "onlyname\n"
        " : 4 : float\n",
        K_UNIFORM_STAGE_PIXEL);
    struct Case {
        const char* name;
        int32_t location;
        int32_t type;
    };
    const Case cases[] = {{"kTint", 3, K_UNIFORM_VEC4F}, {"kBare", 5, K_UNIFORM_UNKNOWN},
                          {"kMat", 6, K_UNIFORM_MATRIX}, {"kSampler", 1, K_UNIFORM_SAMPLER},
                          {"kInts", 2, K_UNIFORM_VEC3I}, {"kFlag", 1, K_UNIFORM_BOOLEAN}};
    for (const Case& c : cases) {
        // Stops the test before findUniform() is asked for a name that is not in the table.
        ASSERT_TRUE(program.hasUniform(c.name)) << c.name;
        const KShaderUniform& u = program.findUniform(c.name);
        EXPECT_EQ(u.location, c.location) << c.name;
        EXPECT_EQ(u.type, c.type) << c.name;
        EXPECT_EQ(u.stage, K_UNIFORM_STAGE_PIXEL) << c.name;
    }
    EXPECT_FALSE(program.hasUniform("kSkipped"));
    EXPECT_FALSE(program.hasUniform("onlyname"));
    // Empty fields are dropped: " : 4 : float" reads as name "4" with the
    // register "float" and is skipped.
    EXPECT_EQ(program.getUniforms().size(), 6u);
}

TEST_F(ShaderFixture, BytecodeTextLoadsVertexFirst)
{
    ASSERT_TRUE(create());
    KShaderProgramD3D9 program(m_rs.get());
    const std::string vs = hexOf(shaderBlob(true, 2));
    const std::string ps = hexOf(shaderBlob(false, 2));
    ASSERT_TRUE(program.loadShaderProgramStr(vs.c_str(), ps.c_str()));
    EXPECT_TRUE(program.isValid());
    VertexShader* vertex = program.vertexShader();
    // An empty vertex text keeps the vertex shader.
    ASSERT_TRUE(program.loadShaderProgramStr("", ps.c_str()));
    EXPECT_EQ(program.vertexShader(), vertex);

    struct Case {
        const char* name;
        std::string vertexText;
        std::string pixelText;
        const char* line;
    };
    // The bad texts fail at different steps. "zz" is logged as invalid, yet still reaches the
    // device; a lone "0" is half a byte and yields nothing to hand over. The third row passes a
    // pixel blob to the vertex step. The last keeps only the first 4 bytes of a pixel blob and
    // adds a zero token, so its vertex shader loads and the pixel step fails, which must still
    // leave the program unloaded. Three of the four blobs therefore reach the device and are
    // reported.
    const Case cases[] = {
        {"not hex", "zz", ps, "D3D9: loadShaderProgramStr invalid vertex bytecode: zz"},
        {"decodes to nothing", "0", ps, "D3D9: loadShaderProgramStr::hex_decode could not decode vertex bytecode: 0"},
        {"pixel blob as vertex", ps, ps, "D3D9: CreateVertexShader returned 0xA3D90001, ERROR"},
        {"no end token", vs, hexOf(shaderBlob(false, 2)).substr(0, 8) + "00000000",
         "ERROR: KShaderProgramD3D9::loadPixelShader could not create shader."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KShaderProgramD3D9 bad(m_rs.get());
        EXPECT_FALSE(bad.loadShaderProgramStr(c.vertexText.c_str(), c.pixelText.c_str()));
        EXPECT_FALSE(bad.isLoaded());
        EXPECT_TRUE(logged(c.line)) << log();
    }
    // The device reported the malformed blobs it was handed ("zz" decodes
    // to one zero byte).
    EXPECT_EQ(m_runtime.violations().size(), 3u);
    m_runtime.clearViolations();
}

TEST_F(ShaderFixture, ShaderFoldersAndTheirFallbacks)
{
    m_runtime.script.caps.vertexShaderVersion = 0x0300;
    m_runtime.script.caps.pixelShaderVersion = 0x0300;
    ASSERT_TRUE(create());
    struct Case {
        const char* name;
        std::vector<std::string> files;
        // The blob size tells which file was loaded. A blob is 8 bytes plus 4 per padding token,
        // so vs20 is 12, ps20 is 16, vs30 is 20 and ps30 is 24. The sizes 144 and 88 belong to the
        // built-in shaders that step in for a missing file.
        int vertexSize;
        int pixelSize;
        // True where the built-in vertex shader is used, since its uniform table comes with it.
        bool commonTable;
    };
    // Files: vs20 has 1 padding token, ps20 2, vs30 3, ps30 4.
    const Case cases[] = {
        {"only ps20", {"dx9.ps20"}, 144, 16, true},
        {"model 3 needs both files", {"dx9.vs20", "dx9.ps20", "dx9.vs30"}, 12, 16, false},
        {"model 3 pair", {"dx9.vs20", "dx9.ps20", "dx9.vs30", "dx9.ps30"}, 20, 24, false},
        {"nothing", {}, 144, 88, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Files left from the previous case would change which shader is picked.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        for (const std::string& f : c.files) {
            const bool vertex = f.find(".vs") != std::string::npos;
            // Reads the model from the last two characters: "30" gives 3, "20" gives 2.
            const int model = f.back() == '0' && f[f.size() - 2] == '3' ? 3 : 2;
            const int pad = f == "dx9.vs20" ? 1 : f == "dx9.ps20" ? 2 : f == "dx9.vs30" ? 3 : 4;
            writeFile(f, shaderBlob(vertex, model, pad));
        }
        // Written for each case, even when dx9.ps20 is absent or passed over for dx9.ps30. That
        // lets the kTint check show that the table is tied to the file in use and not to the
        // folder.
        writeText("dx9.ps20.uniforms", "kTint : 3 : float4\n");
        m_runtime.clearCalls();
        KShaderProgramD3D9 program(m_rs.get());
        ASSERT_TRUE(program.loadShaderProgram(m_dir.c_str())) << log();
        EXPECT_EQ(m_runtime.countCalls("createVertexShader " + std::to_string(c.vertexSize)), 1);
        EXPECT_EQ(m_runtime.countCalls("createPixelShader " + std::to_string(c.pixelSize)), 1);
        EXPECT_EQ(program.hasUniform("kMVPMatrix"), c.commonTable);
        // The side table of the pixel file is read when that file is used.
        const bool ps20 = c.pixelSize == 16;
        EXPECT_EQ(program.hasUniform("kTint"), ps20);
        if (ps20) {
            EXPECT_EQ(program.findUniform("kTint").location, 3);
            EXPECT_EQ(program.findUniform("kTint").stage, K_UNIFORM_STAGE_PIXEL);
        }
        if (c.commonTable) {
            EXPECT_EQ(program.findUniform("kMVPMatrix").type, K_UNIFORM_MATRIX);
            EXPECT_EQ(program.findUniform("kMVPMatrix").stage, K_UNIFORM_STAGE_VERTEX);
        }
    }
    // A file that is no shader fails the load.
    writeText("dx9.vs20", "garbage!");
    KShaderProgramD3D9 program(m_rs.get());
    // A missing file falls back to a built-in shader, as the last case above shows, but a file
    // that is present and unusable makes the load fail.
    EXPECT_FALSE(program.loadShaderProgram(m_dir.c_str()));
    EXPECT_TRUE(logged("ERROR KShaderProgramD3D9: '" + m_dir + "/dx9.vs20' Failed to Compile."));
    m_runtime.clearViolations();
}

TEST_F(ShaderFixture, BuiltInProgramsLoadWithTheirTables)
{
    // The lighting pairs 7 and 8 are shader model 3.
    m_runtime.script.caps.vertexShaderVersion = 0x0300;
    m_runtime.script.caps.pixelShaderVersion = 0x0300;
    ASSERT_TRUE(create());
    for (int32_t number = 0; number <= 10; ++number) {
        SCOPED_TRACE(number);
        KShaderProgramD3D9 program(m_rs.get());
        ASSERT_TRUE(program.loadBuiltInShader(number));
        EXPECT_TRUE(program.isValid());
        // The lighting pairs are recognised by their normal matrix, the others by the combined
        // matrix.
        EXPECT_TRUE(program.hasUniform(number == 7 || number == 8 ? "kNormalMatrix" : "kMVPMatrix"));
        EXPECT_TRUE(program.hasUniform("tex0"));
    }
    KShaderProgramD3D9 outline(m_rs.get());
    ASSERT_TRUE(outline.loadBuiltInShader(3));
    // Spot checks on single entries catch a table attached to the wrong program number, which the
    // loop above could miss because it looks for names that many programs share.
    EXPECT_EQ(outline.findUniform("kTex0Params").location, 6);
    EXPECT_EQ(outline.findUniform("dfOutlineColor").type, K_UNIFORM_VEC4F);
    EXPECT_EQ(outline.findUniform("dfOutlineColor").stage, K_UNIFORM_STAGE_PIXEL);
    KShaderProgramD3D9 lit(m_rs.get());
    ASSERT_TRUE(lit.loadBuiltInShader(8));
    EXPECT_EQ(lit.findUniform("sPointLight_Pix_Attenuation3").location, 19);
    EXPECT_FALSE(lit.hasUniform("sPointLight_Vert_Position0"));
}
