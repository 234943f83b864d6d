/*
 * Checks what mutShader elements do to a shader as time passes. Run parses an element, adds it to
 * the recording shader and steps the clock, while the uniform setters put each value as text into
 * one list, so a test can compare the whole sequence of writes. The list and the shader's flags
 * last for a whole test, so cases in a loop clear the list first.
 */
#include "sources/opal/Animation/mutators/render/MutatorShader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sources/opal/Animation/render/ShaderProgram.h"
#include "tests/sources/opal/Animation/mutators/framework/MutatorTimeline.h"
#include "tests/support/log/LogCapture.h"

using namespace OpalAnimation;

namespace {

// Records the uniforms set on it instead of handing them to a program.
class RecordingShader : public ShaderProgram {
public:
    void SetUniformFloat(const char* uniform, float value) override { Log(uniform, std::to_string(value)); }
    void SetUniformInt(const char* uniform, int value) override { Log(uniform, std::to_string(value)); }
    void SetUniformBool(const char* uniform, bool value) override { Log(uniform, value ? "true" : "false"); }
    void SetUniformVec2(const char* uniform, float x, float y) override
    {
        Log(uniform, std::to_string(x) + "," + std::to_string(y));
    }
    void SetUniformColor(const char* uniform, const Opal::Color& c) override
    {
        Log(uniform,
            std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a));
    }
    // Entries read like u=0.250000: std::to_string prints floats with six decimals, and the
    // expected texts below rely on that.
    void Log(const char* uniform, const std::string& value) { set.push_back(std::string(uniform) + "=" + value); }
    std::vector<std::string> set;
};

class ShaderMutatorTest : public mutator_test::MutatorTimeline {
protected:
    void SetUp() override { MutatorTimeline::SetUp(); }
    // Runs the mutator on the shader for `steps` quarter seconds.
    void Run(const std::string& xml, int steps)
    {
        // An empty text adds no mutator and only lets time go on for those already there, which is
        // how the delay test takes its third step.
        if (!xml.empty())
            shader.AddMutator(Parse(xml), false);
        for (int i = 0; i < steps; ++i)
            shader.Update(kStep);
    }
    RecordingShader shader;
};

TEST_F(ShaderMutatorTest, SetCommandsEaseTheUniformToItsEndValue)
{
    struct Case {
        const char* xml;
        std::vector<std::string> want;
    };
    // At a quarter second per step, 0 to 10 over one second passes 2.5, 5, 7.5 and 10, and the
    // integer uniform gets 2, 5, 7 and 10: the fraction is cut off, not rounded. The bool is still
    // false at 0.5 and true at 1.
    const Case cases[] = {
        {"<mutShader type='set:float' uniform='u' start='0' end='1' time='1'/>",
         {"u=0.250000", "u=0.500000", "u=0.750000", "u=1.000000"}},
        {"<mutShader command='SET:INT' uniform='u' start='0' end='10' time='1'/>", {"u=2", "u=5", "u=7", "u=10"}},
        {"<mutShader type='set:bool' uniform='u' start='0' end='1' time='0.5'/>", {"u=false", "u=true"}},
        {"<mutShader type='set:point' uniform='u' end='0.5' time='0'/>", {"u=0.500000,0.500000"}},
        {"<mutShader type='set:color' uniform='u' end='1,0,0' time='0'/>", {"u=1.000000,0.000000,0.000000,1.000000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        shader.set.clear();
        // Six steps last 1.5 seconds, past the longest case, so a write after the end value would
        // show as an extra entry.
        Run(c.xml, 6);
        EXPECT_EQ(shader.set, c.want);
        EXPECT_EQ(shader.GetMutatorManager()->GetCount(), 0);
    }
}

TEST_F(ShaderMutatorTest, ActionsActAtOnceWhateverTheirDelay)
{
    // With zero steps Update is not called, so the flag must change while the mutator is being
    // added, in spite of the delay of one second.
    Run("<mutShader type='disable' delay='1'/>", 0);
    EXPECT_TRUE(shader.IsDisabled());
    EXPECT_EQ(shader.GetMutatorManager()->GetCount(), 0);
    Run("<mutShader type='Enable'/>", 0);
    EXPECT_FALSE(shader.IsDisabled());
    Run("<mutShader type='loopscript'/>", 0);
    EXPECT_TRUE(shader.IsScriptLooping());
    Run("<mutShader type='runscript'/>", 0);
    EXPECT_TRUE(shader.IsScriptDirty());
    Run("<mutShader type='endscript'/>", 0);
    EXPECT_FALSE(shader.IsScriptDirty());
    EXPECT_TRUE(shader.IsScriptLooping());
}

TEST_F(ShaderMutatorTest, DelaysHoldTheChangeAndUnknownCommandsAreLoggedAndDropped)
{
    Run("<mutShader type='set:float' uniform='u' start='0' end='1' time='0.5' delay='0.5'/>", 2);
    EXPECT_EQ(shader.set, (std::vector<std::string>{"u=0.500000"}));  // the delay ran out with a full step
    Run("", 1);
    EXPECT_EQ(shader.set.back(), "u=1.000000");
    EXPECT_EQ(shader.GetMutatorManager()->GetCount(), 0);
    shader.set.clear();
    // A bare set, a set with an unknown kind and an unknown command. The one step taken gives a
    // mutator that stayed in the list the chance to write.
    for (const char* bad : {"set", "set:vector", "explode"}) {
        SCOPED_TRACE(bad);
        testsupport::LogCapture log;
        Run(std::string("<mutShader type='") + bad + "' uniform='u' end='1'/>", 1);
        EXPECT_TRUE(log.contains("Invalid shader mutator command: " + std::string(bad))) << log.text();
        EXPECT_TRUE(shader.set.empty());
    }
    // On a plain object nothing happens.
    DisplayObject plain;
    plain.AddMutator(Parse("<mutShader type='set:float' uniform='u' end='1'/>"), false);
    EXPECT_EQ(plain.GetMutatorManager()->GetCount(), 0);
}

TEST_F(ShaderMutatorTest, WritesTypeAlwaysAndTheRestWhenSet)
{
    std::unique_ptr<Mutator> m = Parse("<mutShader command='Set:Float' uniform='u' end='1' time='2'/>");
    // Position 0 tests only the beginning, so what is written after time is left open. The command
    // attribute comes back as type in lower case, and the absent start is written as an empty one.
    EXPECT_EQ(Written(*m).find("<mutShader type=\"set:float\" uniform=\"u\" start=\"\" end=\"1\" time=\"2\""), 0u)
        << Written(*m);
    EXPECT_EQ(std::string(m->Describe()), "{ShaderMutator} Type: set:float Uniform: u  Start:  End: 1 Time: 2");
}

}  // namespace
