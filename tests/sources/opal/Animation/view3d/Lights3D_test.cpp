// The light container: light documents, the names and values of the shader
// constants, the counts, the lighting program it pushes, lookups and copies.

#include "sources/opal/Animation/view3d/Lights3D.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/render/KShaderUniformDB.h"
#include "sources/opal/graphics/Mesh3DData.h"
#include "tests/sources/opal/Animation/view3d/View3DFixture.h"
#include "tests/support/log/LogCapture.h"

using OpalAnimation::AmbientLight3D;
using OpalAnimation::DirLight3D;
using OpalAnimation::Light3DBase;
using OpalAnimation::Lights3D;
using OpalAnimation::PointLight3D;

namespace {

// Remembers the shader on top of the stack while it draws.
class ShaderProbe : public OpalAnimation::DisplayObject {
public:
    // The stack has to be read during the draw, because the container takes its program off again
    // before the frame returns. The top is at shaderCount - 1, and an empty stack reads as null.
    void Draw(Opal::Graphics* g) override
    {
        drawn = true;
        seen = g->shaderCount > 0 ? g->shaderStack[static_cast<std::size_t>(g->shaderCount - 1)] : nullptr;
    }
    // Tells a probe that drew with no program from one that was never drawn, since seen is null in
    // both cases.
    bool drawn = false;
    KShaderProgram* seen = nullptr;
};

class Lights3DTest : public view3dtest::View3DFixture {
protected:
    // The size of 200 by 100 is used by the expected positions and layouts in the tests below. The
    // extra attributes go on the container's tag, not on the lights.
    std::unique_ptr<Lights3D> ReadLights(const std::string& lights, const std::string& attributes = "")
    {
        return Read<Lights3D>("<Lights3D width='200' height='100' " + attributes + "><Lights>" + lights +
                              "</Lights></Lights3D>");
    }
    // Looks a constant up by the hash of its name, as the device stores no plain names. A missing
    // one is recorded as a failure and reads as zeros, because the fatal assertions cannot be used
    // in a function that returns a value.
    std::array<float, 4> Constant(const std::string& name) const
    {
        const auto& constants = recorder.device.getGlobalShaderConstants();
        const auto found = constants.find(KShaderUniformDB::hashName(name.c_str()));
        if (found == constants.end()) {
            ADD_FAILURE() << "no constant " << name;
            return {};
        }
        return found->second;
    }
};

// Compares with a small tolerance, component by component, so a failure names the one that
// differs.
void ExpectVec4(const std::array<float, 4>& got, const std::array<float, 4>& want)
{
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-5f) << "component " << i;
}

TEST_F(Lights3DTest, ReadsTheThreeKindsWithTheirDefaults)
{
    // Covers a light with no attributes, one of each other kind with its own mode, and a tag that
    // is not supported. The position mixes commas and blanks, and both separate numbers.
    auto lights = ReadLights(
        "<AmbientLight/>"
        "<DirectionalLight color='255,0,0,255' intensity='0.5' mode='vertex' name='sun'/>"
        "<PointLight position='1, 2 3' attenuation='0,0.5,0' mode='pixel' layout='x=4'/>"
        "<SpotLight/>",
        "x='3'");
    ASSERT_TRUE(lights);
    const auto& list = lights->GetLightList();
    // The SpotLight tag adds nothing to the list, so three of the four tags remain and keep their
    // document order.
    ASSERT_EQ(list.size(), 3u);
    const Light3DBase& ambient = *list[0].get();
    EXPECT_EQ(ambient.type, Light3DBase::kAmbient);
    // A light without a mode attribute is static, which is not the same as the text "none".
    EXPECT_EQ(ambient.mode, Light3DBase::kModeStatic);
    EXPECT_FLOAT_EQ(ambient.intensity, 1.0f);
    EXPECT_FLOAT_EQ(ambient.color.g, 1.0f);
    const Light3DBase& sun = *list[1].get();
    EXPECT_EQ(sun.type, Light3DBase::kDirectional);
    EXPECT_EQ(sun.mode, Light3DBase::kModeVertex);
    EXPECT_EQ(sun.name, "sun");
    EXPECT_FLOAT_EQ(sun.color.g, 0.0f);
    EXPECT_FLOAT_EQ(sun.intensity, 0.5f);
    // From a document the direction defaults to (0, 1, 0).
    EXPECT_EQ(sun.direction, Opal::Vector3(0.0f, 1.0f, 0.0f));
    const Light3DBase& point = *list[2].get();
    EXPECT_EQ(point.type, Light3DBase::kPoint);
    EXPECT_EQ(point.mode, Light3DBase::kModePixel);
    // The layout ran at the first layout pass.
    EXPECT_EQ(point.position, Opal::Vector3(4.0f, 2.0f, 3.0f));
    EXPECT_EQ(point.attenuation, Opal::Vector3(0.0f, 0.5f, 0.0f));
    // The layout text is kept after it has been applied, so it can be run again.
    EXPECT_EQ(point.layout, "x=4");
    // The light list is not a display object; the common attributes still
    // apply.
    EXPECT_EQ(lights->GetChildCount(), 0u);
    EXPECT_FLOAT_EQ(lights->GetX(), 3.0f);
    // A light made in code points down.
    EXPECT_EQ(Light3DBase().direction, Opal::Vector3(0.0f, -1.0f, 0.0f));
}

TEST_F(Lights3DTest, ModeIsDecidedByTheFirstLetter)
{
    // "soft" counts as static because of its s, while empty text and letters other than p, v and s
    // give 0.
    const struct {
        const char* text;
        int mode;
    } cases[] = {{"pixel", 3}, {"Pixel", 3}, {"vertex", 2}, {"V", 2},  {"static", 1},
                 {"soft", 1},  {"", 0},      {"none", 0},   {"xyz", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Lights3D::ParseLightMode(c.text), c.mode);
    }
}

TEST_F(Lights3DTest, ConstantNamesByKindModeAndIndex)
{
    // Takes the light by value and returns the changed copy, so each light below can be declared
    // const.
    auto make = [](auto light, int mode) {
        light.mode = mode;
        return light;
    };
    const PointLight3D pixelPoint = make(PointLight3D(), Light3DBase::kModePixel);
    const DirLight3D vertexDir = make(DirLight3D(), Light3DBase::kModeVertex);
    const DirLight3D staticDir = make(DirLight3D(), Light3DBase::kModeStatic);
    const AmbientLight3D ambient = make(AmbientLight3D(), Light3DBase::kModePixel);
    const Light3DBase plain;
    // The index is held between 0 and 4: 7 becomes 4 and -3 becomes 0. A static light has no mode
    // part in its name, and the ambient light has neither mode nor index. A property that a kind
    // does not have, or a light of no particular kind, gives INVALID.
    const struct {
        std::string got;
        const char* want;
    } cases[] = {
        {pixelPoint.ColorIntensityName(1), "sPointLight_Pix_ColorIntensity1"},
        {pixelPoint.PositionName(1), "sPointLight_Pix_Position1"},
        {pixelPoint.AttenuationName(1), "sPointLight_Pix_Attenuation1"},
        {pixelPoint.DirectionName(1), "INVALID"},
        {vertexDir.DirectionName(7), "sDirLight_Vert_Direction4"},
        {vertexDir.ColorIntensityName(-3), "sDirLight_Vert_ColorIntensity0"},
        {vertexDir.PositionName(0), "INVALID"},
        {staticDir.ColorIntensityName(2), "sDirLight_ColorIntensity2"},
        {ambient.ColorIntensityName(-1), "sAmbient_ColorIntensity"},
        {ambient.AttenuationName(0), "INVALID"},
        {plain.ColorIntensityName(0), "INVALID"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(c.got, c.want);
    }
}

TEST_F(Lights3DTest, WritesColourDirectionAndTheConvertedPointPosition)
{
    // For the point light at (10, 20, -5) and offset 0, y becomes -(0 + 150 - 20) = -130. With
    // offset -0.5, x is 9.5 and y is -(-0.5 + 150 - 20) = -129.5. The z value is passed on
    // unchanged.
    const struct {
        float offset;
        std::array<float, 4> position;
    } cases[] = {
        // (x + o, -(o + 1.5 H - y), z) with H = 100.
        {0.0f, {10.0f, -130.0f, -5.0f, 0.0f}},
        {-0.5f, {9.5f, -129.5f, -5.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        // The offset is a static shared by the whole render system, so it has to be set before the
        // frame that converts the position.
        KRenderSystem::pixelOffset = c.offset;
        auto lights = ReadLights(
            "<DirectionalLight color='255,0,0,255' intensity='0.5' direction='0,2,0' "
            "mode='vertex'/>"
            "<PointLight position='10,20,-5' attenuation='1,2,3' mode='pixel'/>"
            "<AmbientLight intensity='0.25' mode='vertex'/>");
        ASSERT_TRUE(lights);
        Frame(*lights);
        // The colour fills the first three components and the intensity the fourth; they are not
        // multiplied together.
        ExpectVec4(Constant("sDirLight_Vert_ColorIntensity0"), {1.0f, 0.0f, 0.0f, 0.5f});
        // The document's direction (0, 2, 0) arrives with length 1.
        ExpectVec4(Constant("sDirLight_Vert_Direction0"), {0.0f, 1.0f, 0.0f, 0.0f});
        ExpectVec4(Constant("sPointLight_Pix_Position0"), c.position);
        ExpectVec4(Constant("sPointLight_Pix_Attenuation0"), {1.0f, 2.0f, 3.0f, 0.0f});
        ExpectVec4(Constant("sAmbient_ColorIntensity"), {1.0f, 1.0f, 1.0f, 0.25f});
        ExpectVec4(Constant("sVertDirLightCounts"), {1.0f, 0.0f, 0.0f, 0.0f});
        ExpectVec4(Constant("sPixPointLightCounts"), {1.0f, 0.0f, 0.0f, 0.0f});
        // Unused counts are written as 0 rather than left out; a missing constant would fail
        // inside the lookup.
        ExpectVec4(Constant("sVertSpotLightCounts"), {0.0f, 0.0f, 0.0f, 0.0f});
    }
}

TEST_F(Lights3DTest, CountsAreClampedButEveryLightIsWritten)
{
    // Each light of a kind gets a different intensity, which then serves as a label for the light
    // that wrote a given constant.
    std::string text;
    for (int i = 0; i < 6; ++i)
        text += "<DirectionalLight mode='vertex' intensity='" + std::to_string(i + 1) + "'/>";
    for (int i = 0; i < 3; ++i)
        text += "<PointLight mode='vertex' intensity='" + std::to_string(i + 1) + "'/>";
    text += "<PointLight mode='static'/><DirectionalLight mode='pixel' intensity='7'/>";
    text += "<DirectionalLight mode='pixel' intensity='8'/>";
    auto lights = ReadLights(text);
    ASSERT_TRUE(lights);
    // The light mutators switch lights off through their handles.
    Light3DBase* last = lights->GetLightList().back().get();
    // The light is switched off after reading and before the frame, so the flag must be looked at
    // when the constants are written.
    last->enabled = false;
    Frame(*lights);
    // Six directional lights are counted as 4 and three point lights as 2.
    EXPECT_EQ(Constant("sVertDirLightCounts")[0], 4.0f);
    EXPECT_EQ(Constant("sVertPointLightCounts")[0], 2.0f);
    // Two pixel lights were read, but the disabled one is not counted.
    EXPECT_EQ(Constant("sPixDirLightCounts")[0], 1.0f);
    // The fifth and sixth share index 4; the last one written wins.
    EXPECT_EQ(Constant("sDirLight_Vert_ColorIntensity4")[3], 6.0f);
    // The third point light is still written at index 2, although a count of 2 covers only the
    // indices 0 and 1.
    EXPECT_EQ(Constant("sPointLight_Vert_ColorIntensity2")[3], 3.0f);
    // The disabled one wrote nothing over the enabled pixel light.
    EXPECT_EQ(Constant("sDirLight_Pix_ColorIntensity0")[3], 7.0f);
}

TEST_F(Lights3DTest, PushesThePixelProgramThenTheVertexProgramThenNone)
{
    // One directional or point light in pixel mode is enough for the pixel program, even next to
    // vertex lights. Otherwise a vertex light or an ambient light that is not static selects the
    // vertex program. Static lights and lights with mode none select nothing.
    const struct {
        const char* lights;
        int program;  // 0 none, 1 vertex, 2 pixel
    } cases[] = {
        {"<DirectionalLight mode='pixel'/>", 2},
        {"<PointLight mode='vertex'/><DirectionalLight mode='pixel'/>", 2},
        {"<PointLight mode='vertex'/>", 1},
        {"<AmbientLight mode='pixel'/>", 1},
        {"<DirectionalLight mode='static'/><AmbientLight/>", 0},
        {"<DirectionalLight mode='none'/>", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lights);
        auto lights = ReadLights(c.lights);
        ASSERT_TRUE(lights);
        // Both programs are present whatever the lights are; the lights only decide which one is
        // pushed.
        ASSERT_NE(lights->GetVertexProgram(), nullptr);
        ASSERT_NE(lights->GetPixelProgram(), nullptr);
        auto* probe = new ShaderProbe();
        // The probe is a child of the container, so it draws between the push and the pop.
        lights->AddChild(probe, true);
        Frame(*lights);
        ASSERT_TRUE(probe->drawn);
        KShaderProgram* expected[] = {nullptr, lights->GetVertexProgram(), lights->GetPixelProgram()};
        EXPECT_EQ(probe->seen, expected[c.program]);
        // Each push must be matched by a pop, or the lighting program would stay active for
        // whatever is drawn next.
        EXPECT_EQ(recorder.get()->shaderCount, 0);
    }
}

TEST_F(Lights3DTest, LightingProgramThatDoesNotLoadIsLoggedAndPushedAllTheSame)
{
    const struct {
        int kind;
        const char* line;
        const char* lights;
    } cases[] = {
        {Lights3D::kBuiltInVertexLighting, "MISSING KSHADER_PROGRAM_LIGHTING_VERTEX", "<PointLight mode='vertex'/>"},
        {Lights3D::kBuiltInPixelLighting, "MISSING KSHADER_PROGRAM_LIGHTING_PIXEL", "<PointLight mode='pixel'/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Must be set before the document is read, because the programs are loaded, and the
        // failure logged, during reading.
        recorder.device.failBuiltInShaders = {c.kind};
        testsupport::LogCapture log;
        auto lights = ReadLights(c.lights);
        ASSERT_TRUE(lights);
        EXPECT_EQ(log.count(c.line), 1);
        // This shorter text matches the line of either program, so a count of 1 shows that the
        // other program loaded without a message.
        EXPECT_EQ(log.count("MISSING KSHADER_PROGRAM_LIGHTING"), 1);
        KShaderProgram* program =
            c.kind == Lights3D::kBuiltInVertexLighting ? lights->GetVertexProgram() : lights->GetPixelProgram();
        // A failed load still leaves a program object, so the drawing code can push it without a
        // special case.
        ASSERT_NE(program, nullptr);
        auto* probe = new ShaderProbe();
        lights->AddChild(probe, true);
        Frame(*lights);
        EXPECT_EQ(probe->seen, program);
    }
    // The last case leaves its failure set on the fixture's device, so it is removed here.
    recorder.device.failBuiltInShaders.clear();
}

TEST_F(Lights3DTest, FindLightIgnoresCaseAndClonesShareTheLights)
{
    auto lights = ReadLights("<PointLight name='Lamp'/><AmbientLight name='fill'/>", "debug='true'");
    ASSERT_TRUE(lights);
    // Compares the addresses, so the lookup must return the very light in the list and not an
    // equal copy.
    EXPECT_EQ(lights->FindLight("LAMP").get(), lights->GetLightList()[0].get());
    EXPECT_EQ(lights->FindLight("Fill").get(), lights->GetLightList()[1].get());
    // An unknown name gives an empty handle, which callers must test before they use it.
    EXPECT_FALSE(lights->FindLight("sun"));
    // The sphere exists here because the document asked for debug.
    ASSERT_NE(lights->GetDebugSphere(), nullptr);
    EXPECT_EQ(lights->GetDebugSphere()->GetVertices().size(), 60u);
    EXPECT_FALSE(lights->GetDebugSphere()->IsStatic());

    std::unique_ptr<OpalAnimation::DisplayObject> copy = lights->Clone(true);
    auto* clone = dynamic_cast<Lights3D*>(copy.get());
    ASSERT_NE(clone, nullptr);
    // Even a deep clone holds the same light objects, while its list of handles is its own.
    EXPECT_EQ(clone->GetLightList()[0].get(), lights->GetLightList()[0].get());
    EXPECT_TRUE(clone->IsDebug());
    // The debug flag is copied, but the programs and the sphere are not; the clone has neither at
    // this point.
    EXPECT_EQ(clone->GetVertexProgram(), nullptr);
    EXPECT_EQ(clone->GetDebugSphere(), nullptr);
    // A change through one container's handle shows in the other's.
    clone->FindLight("lamp")->intensity = 3.0f;
    EXPECT_FLOAT_EQ(lights->FindLight("lamp")->intensity, 3.0f);
}

TEST_F(Lights3DTest, PointLightLayoutPlacesItRelativeToTheContainer)
{
    // The parent is the container, 200 wide, so x becomes 200 / 2 = 100. The y that the layout
    // does not name keeps its value. In the second light, a name without a value changes nothing.
    auto lights = ReadLights(
        "<PointLight name='a' position='1,2,3' layout='x=parent.width/2;z=-100'/>"
        "<PointLight name='b' position='1,2,3' layout='x'/>");
    ASSERT_TRUE(lights);
    EXPECT_EQ(lights->FindLight("a")->position, Opal::Vector3(100.0f, 2.0f, -100.0f));
    EXPECT_EQ(lights->FindLight("b")->position, Opal::Vector3(1.0f, 2.0f, 3.0f));
}

TEST_F(Lights3DTest, ParseVector3ReadsUpToThreeNumbers)
{
    // Missing numbers are 0 and a fourth one is ignored. An empty place between commas does not
    // count as a number, so in "-1.5,,2" the 2 becomes y, not z.
    const struct {
        const char* text;
        Opal::Vector3 want;
    } cases[] = {{"1,2,3", {1, 2, 3}},
                 {"1 2", {1, 2, 0}},
                 {"", {0, 0, 0}},
                 {"4, 5, 6, 7", {4, 5, 6}},
                 {"-1.5,,2", {-1.5f, 2, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Lights3D::ParseVector3(c.text), c.want);
    }
}

}  // namespace
