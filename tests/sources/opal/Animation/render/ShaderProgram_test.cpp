// Shader-program objects on the in-memory render device: the mock program
// declares one uniform per word of its path ("name:type").

#include "sources/opal/Animation/render/ShaderProgram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/math/FastMath.h"
#include "engine/render/KShaderProgram.h"
#include "sources/opal/image/RenderTexture.h"
#include "tests/sources/opal/Animation/render/RenderObjectsFixture.h"
#include "tests/support/log/LogCapture.h"

using OpalAnimation::ShaderProgram;

namespace {

// Checks shader-program objects by reading them from layout text, drawing them on a device that
// records its commands, and then inspecting two things: the program's uniform table and the
// recorded command lines. ReadProgram supplies an object with one filled rectangle as its child,
// so a frame has something to draw with or without the shader. The usual order is Update,
// ShadedFrame, then Uniform or DrewThroughShader, since an update's values are looked up only
// after a frame has been drawn. ShadedFrame empties the record first, which makes
// DrewThroughShader speak for that one frame.
class ShaderProgramTest : public rendertest::RenderObjectsFixture {
protected:
    std::unique_ptr<ShaderProgram> ReadProgram(const std::string& attributes)
    {
        auto object = Read<ShaderProgram>("<ShaderProgram " + attributes +
                                          "><FillRect size='10,10' bgcolor='255,0,0,255'/></ShaderProgram>");
        // A function that returns a value cannot use ASSERT, so a failed read is recorded here and
        // the null pointer still goes back to the caller.
        EXPECT_TRUE(object);
        return object;
    }

    // The four floats of a uniform of the object's program.
    static std::array<float, 4> Uniform(const ShaderProgram& object, const char* name)
    {
        // The object must have a loaded program, as the pointer is used unchecked; tests assert
        // GetProgram() first where loading is itself in question.
        KShaderProgram* program = object.GetProgram();
        const auto found = program->getUniforms().find(name);
        // An undeclared name marks the test as failed and yields four zeros, so the end iterator
        // is never dereferenced.
        if (found == program->getUniforms().end()) {
            ADD_FAILURE() << "no uniform " << name;
            return {};
        }
        // Reads the float view of the value; integer and bool uniforms are checked through value.i
        // in the tests instead.
        const float* f = found->second.value.f;
        return {f[0], f[1], f[2], f[3]};
    }

    // Whether the last frame drew through the program.
    bool DrewThroughShader() { return recorder.device.count("program.setActive 1") > 0; }

    std::size_t ShadedFrame(ShaderProgram& object)
    {
        // Without this, a program.setActive left from an earlier shaded frame would still be
        // counted after a plain one.
        recorder.device.clearRecord();
        return Frame(object);
    }
};

void ExpectVec4(const std::array<float, 4>& got, const std::array<float, 4>& want)
{
    // Uses EXPECT, so one wrong component does not hide the others.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-5f) << "component " << i;
}

}  // namespace

TEST_F(ShaderProgramTest, BuiltInUniformsFollowTimeAndScreen)
{
    auto object = ReadProgram("path='sTime:3 sDeltaTime:3 sScreenParams:3 sSinTime:3 sCosTime:3 other:3'");
    ASSERT_NE(object->GetProgram(), nullptr);
    EXPECT_EQ(object->GetTypeName(), "ShaderProgram");

    // The first frame had no time step: 1/d is 0, not infinite.
    ShadedFrame(*object);
    EXPECT_TRUE(DrewThroughShader());
    ExpectVec4(Uniform(*object, "sDeltaTime"), {0.0f, 0.0f, 0.0f, 0.0f});
    // The last two components are 1 + 1/width and 1 + 1/height: 1 + 1/1024 = 1.0009766 and 1 +
    // 1/768 = 1.0013021.
    ExpectVec4(Uniform(*object, "sScreenParams"), {1024.0f, 768.0f, 1.0009766f, 1.0013021f});

    // Two updates before one frame separate the sum from the step: sTime must show 0.25 + 1 =
    // 1.25, while sDeltaTime shows the last step, 1, and its inverse.
    object->Update(0.25f);
    object->Update(1.0f);
    ShadedFrame(*object);
    const float t = 1.25f;
    ExpectVec4(Uniform(*object, "sTime"), {t, t / 20.0f, t * 2.0f, 0.25f});
    ExpectVec4(Uniform(*object, "sDeltaTime"), {1.0f, 1.0f, 0.0f, 0.0f});
    // The arguments are 1.25, 0.625, 0.3125 and 0.15625. Expected values come from the engine's
    // fast functions, so their approximation error does not count against the 1e-5 tolerance.
    ExpectVec4(Uniform(*object, "sSinTime"),
               {FastSinPrecise(t), FastSinPrecise(t / 2), FastSinPrecise(t / 4), FastSinPrecise(t / 8)});
    ExpectVec4(Uniform(*object, "sCosTime"),
               {FastCosPrecise(t), FastCosPrecise(t / 2), FastCosPrecise(t / 4), FastCosPrecise(t / 8)});
    // A name that is not built in keeps its zeros, although it is declared with the same type.
    ExpectVec4(Uniform(*object, "other"), {0.0f, 0.0f, 0.0f, 0.0f});

    // Disabled: time stands still and the children are drawn plainly.
    object->SetDisabled(true);
    object->Update(0.5f);
    // The 0.5 step is dropped, not saved up: the time stays 1.25 instead of reaching 1.75.
    EXPECT_FLOAT_EQ(object->GetShaderTime(), t);
    EXPECT_GT(ShadedFrame(*object), 0u);
    EXPECT_FALSE(DrewThroughShader());

    // The first frame after: the step of that frame alone.
    object->SetDisabled(false);
    object->Update(0.125f);
    ShadedFrame(*object);
    EXPECT_TRUE(DrewThroughShader());
    // 1 / 0.125 = 8; a step carried over from the disabled period would give a larger delta and a
    // smaller inverse.
    ExpectVec4(Uniform(*object, "sDeltaTime"), {0.125f, 8.0f, 0.0f, 0.0f});
    ExpectVec4(Uniform(*object, "sScreenParams"), {1024.0f, 768.0f, 1.0009766f, 1.0013021f});

    // The uniforms are refreshed once per update, not per draw.
    object->SetUniformVec4("sTime", 9.0f, 9.0f, 9.0f, 9.0f);
    ShadedFrame(*object);
    ExpectVec4(Uniform(*object, "sTime"), {9.0f, 9.0f, 9.0f, 9.0f});
    object->ResetTime();
    EXPECT_EQ(object->GetShaderTime(), 0.0f);
}

TEST_F(ShaderProgramTest, ScriptVariablesBecomeUniforms)
{
    struct Case {
        const char* script;
        const char* uniform;
        float value;
    } cases[] = {
        {"amount = sin(sTime) * 0.5", "amount", std::sin(0.5f) * 0.5f},
        {"a = 2; shader.amount = a * 3; ignored = 1;", "amount", 6.0f},
        {"fx.amount.extra = sDeltaTime * 4", "amount", 2.0f},
    };
    // With one step of 0.5, sTime and sDeltaTime are both 0.5, so the third script gives 0.5 * 4 =
    // 2. In a dotted name the part after the first dot picks the uniform. The second script also
    // sets names the program lacks, yet its one match is enough to clear the dirty flag.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        auto object = ReadProgram(std::string("path='amount:0' script='") + c.script + "'");
        EXPECT_TRUE(object->IsScriptDirty());
        object->Update(0.5f);
        ShadedFrame(*object);
        EXPECT_NEAR(Uniform(*object, "amount")[0], c.value, 1e-5f);
        EXPECT_FALSE(object->IsScriptDirty());
        // Not dirty any more: a later frame keeps the value.
        object->SetUniformFloat("amount", -1.0f);
        object->Update(0.5f);
        ShadedFrame(*object);
        EXPECT_EQ(Uniform(*object, "amount")[0], -1.0f);
    }

    // always_dirty runs the script in every update.
    auto always = ReadProgram("path='amount:0' script='amount = sTime' always_dirty='true'");
    // The time grows by 0.25 per update; a script run just once would leave 0.25 in the second
    // round.
    for (float expected : {0.25f, 0.5f}) {
        always->Update(0.25f);
        ShadedFrame(*always);
        EXPECT_FLOAT_EQ(Uniform(*always, "amount")[0], expected);
    }

    // A script whose variables find no uniform stays pending; a dotted name
    // of its own that the program lacks is reported, the preset layout
    // names (parent.width ...) are not.
    testsupport::LogCapture log;
    auto parent = Read(
        "<DisplayObject size='10,10'><ShaderProgram name='s' path='amount:0' script='missing = 1; fx.absent = 2'/>"
        "</DisplayObject>");
    auto* lacking = dynamic_cast<ShaderProgram*>(parent->FindChild("s"));
    ASSERT_NE(lacking, nullptr);
    // Updating the parent reaches the child, which is then drawn alone.
    parent->Update(0.1f);
    ShadedFrame(*lacking);
    EXPECT_TRUE(lacking->IsScriptDirty());
    EXPECT_TRUE(log.contains("Float not found: absent")) << log.text();
    // A count of one also shows that the undotted name "missing" goes unreported.
    EXPECT_EQ(log.count("Float not found"), 1) << log.text();
}

TEST_F(ShaderProgramTest, DebugFlashAppliesTheShaderInTheFirstHalfOfEachSecond)
{
    auto object = ReadProgram("path='sTime:3' debug_flash='1'");
    // The running times are 0.25, 0.75, 0.99, 1.01 and 2.01. Only the fraction matters: .25 and
    // .01 are shaded, .75 and .99 are not.
    const struct {
        float step;
        bool shaded;
    } steps[] = {{0.25f, true}, {0.5f, false}, {0.24f, false}, {0.02f, true}, {1.0f, true}};
    for (const auto& s : steps) {
        object->Update(s.step);
        SCOPED_TRACE(object->GetShaderTime());
        EXPECT_GT(ShadedFrame(*object), 0u);
        EXPECT_EQ(DrewThroughShader(), s.shaded);
    }
}

TEST_F(ShaderProgramTest, FailedOrMissingProgramDrawsTheChildrenPlainly)
{
    {
        testsupport::LogCapture log;
        auto object = ReadProgram("path='fail'");
        EXPECT_TRUE(log.contains("ShaderProgram:: can't init 'fail'")) << log.text();
        // A failed load disables the object, which is what sends its children down the plain
        // drawing path.
        EXPECT_TRUE(object->IsDisabled());
        EXPECT_GT(ShadedFrame(*object), 0u);
        EXPECT_FALSE(DrewThroughShader());
        object->SetUniformFloat("fail", 1.0f);  // no uniform, no harm
    }
    auto none = ReadProgram("");
    EXPECT_EQ(none->GetProgram(), nullptr);
    EXPECT_GT(ShadedFrame(*none), 0u);
    EXPECT_FALSE(DrewThroughShader());
    // There is no program to hold the value; the check is simply that the call returns.
    none->SetUniformVec4("x", 1, 2, 3, 4);
}

TEST_F(ShaderProgramTest, CloneLoadsItsOwnProgram)
{
    auto object = ReadProgram("path='sTime:3' script='sTime = 1'");
    // Taken after the source has loaded, so the count already includes the source's program.
    const int before = recorder.device.programsAlive.load();
    std::unique_ptr<OpalAnimation::DisplayObject> copy = object->Clone(true);
    auto* clone = dynamic_cast<ShaderProgram*>(copy.get());
    ASSERT_NE(clone, nullptr);
    // Cloning copies the path but loads nothing; the program appears with InitAll.
    EXPECT_EQ(clone->GetProgram(), nullptr);
    EXPECT_EQ(clone->GetPath(), object->GetPath());
    clone->InitAll();
    ASSERT_NE(clone->GetProgram(), nullptr);
    EXPECT_NE(clone->GetProgram(), object->GetProgram());
    EXPECT_EQ(recorder.device.programsAlive.load(), before + 1);
    // A second Init keeps the program.
    KShaderProgram* loaded = clone->GetProgram();
    clone->Init();
    EXPECT_EQ(clone->GetProgram(), loaded);
    // Destroys the clone and its program, leaving clone and loaded dangling. The count falls back
    // to the source's program alone.
    copy.reset();
    EXPECT_EQ(recorder.device.programsAlive.load(), before);
}

TEST_F(ShaderProgramTest, TypedSettersCheckNameAndType)
{
    // Each uniform is declared with the type its setter below writes, since the table refuses
    // other kinds.
    auto object = ReadProgram("path='v4:3,v2:1,m:12,b:8,i:4,f:0'");
    object->SetUniformColor("v4", Opal::Color(0.25f, 0.5f, 0.75f, 1.0f));
    ExpectVec4(Uniform(*object, "v4"), {0.25f, 0.5f, 0.75f, 1.0f});
    object->SetUniformVec2("v2", 3.0f, 4.0f);
    ExpectVec4(Uniform(*object, "v2"), {3.0f, 4.0f, 0.0f, 0.0f});
    object->SetUniformFloat("f", 7.5f);
    EXPECT_EQ(Uniform(*object, "f")[0], 7.5f);
    Opal::Matrix4 matrix;
    // An element well past the first four shows that the whole matrix is copied, not just one
    // vector.
    matrix.m[12] = 42.0f;
    object->SetUniformMatrix("m", matrix);
    EXPECT_EQ(object->GetProgram()->getUniforms().find("m")->second.value.f[12], 42.0f);
    object->SetUniformInt("i", 12);
    EXPECT_EQ(object->GetProgram()->getUniforms().find("i")->second.value.i[0], 12);
    object->SetUniformBool("b", true);
    EXPECT_EQ(object->GetProgram()->getUniforms().find("b")->second.value.i[0], 1);

    // A name the program lacks is ignored without entering the table; a
    // value of the wrong kind is refused by the table.
    const std::size_t declared = object->GetProgram()->getUniforms().size();
    object->SetUniformFloat("absent", 1.0f);
    EXPECT_EQ(object->GetProgram()->getUniforms().size(), declared);
    object->SetUniformInt("f", 3);
    // Still the 7.5 set above, so the refused integer neither replaced nor cleared it.
    EXPECT_EQ(Uniform(*object, "f")[0], 7.5f);
}

TEST_F(ShaderProgramTest, TexturesBindToStagesOneToThree)
{
    auto object = ReadProgram("path='sTime:3'");
    Opal::RenderTexture picture(&recorder.device);
    ASSERT_TRUE(picture.Create(4, 4));
    const std::string applyStage1 = "applyTextureCommand 255 1";

    ShadedFrame(*object);
    EXPECT_EQ(recorder.device.count(applyStage1), 0);

    // Valid indices are 0 to 2, for stages 1 to 3. Index 3 lies just past the end and must not
    // wrap round to stage 1.
    object->SetTexture(3, Opal::SharedItem<Opal::Image>(&picture, false));
    ShadedFrame(*object);
    EXPECT_EQ(recorder.device.count(applyStage1), 0);

    // Index 0 lands on stage 1; stage 2 stays untouched because index 1 was never set.
    object->SetTexture(0, Opal::SharedItem<Opal::Image>(&picture, false));
    ShadedFrame(*object);
    EXPECT_GT(recorder.device.count(applyStage1), 0);
    EXPECT_EQ(recorder.device.count("applyTextureCommand 255 2"), 0);
    // The stage is unbound again when the object is done.
    EXPECT_FALSE(recorder.get()->stageBound[1]);
    // picture is declared after object and so is destroyed before it; emptying the slot keeps the
    // object from holding a texture that is gone.
    object->SetTexture(0, {});
}
