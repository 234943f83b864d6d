/*
 * Exercises the table of shader uniforms without a device: how names turn into keys, and how the
 * typed setters accept or refuse a value. Entries come into being through findUniform, which
 * inserts a missing name, while the setters work on entries that already exist. A setter either
 * stores its value and returns true, or returns false and logs a message, which the tests compare
 * through a log capture. The fixture holds a fresh table for each test.
 */
#include <gtest/gtest.h>

#include "engine/render/KShaderUniformDB.h"
#include "tests/engine/render/RenderTestSupport.h"

namespace {

class UniformTableTest : public ::testing::Test {
protected:
    KShaderUniformDB table;
    // Inserts the entry through findUniform and gives it a type and a valid location, as if a
    // shader had declared it. The returned reference points into the table.
    KShaderUniform& declare(const char* name, int32_t type)
    {
        KShaderUniform& entry = table.findUniform(name);
        entry.type = type;
        entry.location = 1;
        return entry;
    }
};

TEST_F(UniformTableTest, KeysIgnoreCaseAndStagePrefixes)
{
    KShaderUniform& lower = table.findUniform("color");
    KShaderUniform& upper = table.findUniform("COLOR");
    // The first reference is read again after the second insertion, so the table's storage must
    // not move existing entries when it grows.
    EXPECT_NE(&lower, &upper);  // two entries
    EXPECT_EQ(lower.key, upper.key);
    EXPECT_EQ(lower.key, KShaderUniformDB::hashName("Color"));

    // A stage prefix is dropped from the key when its dot is there and a name follows:
    // "vertex.Gamma" is keyed as "gamma". A bare "pixel." keeps its full text, and "pixelgamma"
    // has no dot and so no prefix.
    struct Case {
        const char* name;
        const char* keyedAs;
    } cases[] = {
        {"pixel.gamma", "gamma"}, {"vertex.Gamma", "gamma"},    {"pixel.", "pixel."},
        {"vertex.", "vertex."},   {"pixelgamma", "pixelgamma"},
    };
    for (const Case& c : cases) {
        KShaderUniform& entry = table.findUniform(c.name);
        EXPECT_EQ(entry.key, KShaderUniformDB::hashName(c.keyedAs)) << c.name;
        EXPECT_TRUE(table.hasUniform(c.name)) << c.name;  // entered under the full name
    }
    // Lookup goes by the exact name. "vertex.Gamma" shares the key of "Gamma", yet that does not
    // make "Gamma" an entry.
    EXPECT_FALSE(table.hasUniform("Gamma"));
    EXPECT_EQ(table.findUniform("new").type, K_UNIFORM_UNKNOWN);
    EXPECT_EQ(table.findUniform("new").location, -1);
}

TEST_F(UniformTableTest, SettersCheckTheDeclaredTypeWithTheirMessages)
{
    // A setter for one float or one int also accepts a vector of the same base type, so "v4" takes
    // a float and "i2" an int. A matrix accepts neither of the single values, and mixing float and
    // int is refused.
    declare("v4", K_UNIFORM_VEC4F);
    declare("i2", K_UNIFORM_VEC2I);
    declare("m", K_UNIFORM_MATRIX);
    LogCapture log;
    struct Case {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers and the rows can
        // stay in a simple array.
        bool (*call)(KShaderUniformDB&);
        bool result;
        const char* message;  // expected log text, or none
    } cases[] = {
        {"float on vec4f", [](KShaderUniformDB& t) { return t.setUniformFloat("v4", 2.0f); }, true, nullptr},
        {"matrix on vec4f", [](KShaderUniformDB& t) { return t.setUniformMatrix("v4", Opal::Matrix4()); }, false,
         "KShaderUniformDB::setUniformMatrix: v4 not typed to Matrix."},
        {"float missing", [](KShaderUniformDB& t) { return t.setUniformFloat("nope", 1); }, false,
         "KShaderUniformDB::setUniformFloat: Float not found: nope"},
        {"vec2i missing", [](KShaderUniformDB& t) { return t.setUniformVec2i("nope", 1, 2); }, false,
         "KShaderUniformDB::setUniformVec2f: Vec2I not found: nope"},
        {"bool on vec4f", [](KShaderUniformDB& t) { return t.setUniformBool("v4", 1); }, false,
         "KShaderUniformDB::setUniformBool: v4 not typed to Boolean."},
        {"vec2i on float", [](KShaderUniformDB& t) { return t.setUniformVec2i("v4", 1, 2); }, false,
         "KShaderUniformDB::setUniformVec2f:v4 not typed to  Vec2I."},
        {"vec3f on int", [](KShaderUniformDB& t) { return t.setUniformVec3f("i2", 1, 2, 3); }, false,
         "KShaderUniformDB::setUniformVec3f: i2 not typed to Vec3F."},
        {"int on vec2i", [](KShaderUniformDB& t) { return t.setUniformInt("i2", 7); }, true, nullptr},
        {"float on matrix", [](KShaderUniformDB& t) { return t.setUniformFloat("m", 1); }, false,
         "KShaderUniformDB::setUniformFloat: m not typed to Float."},
        {"matrix missing", [](KShaderUniformDB& t) { return t.setUniformMatrix("nope", Opal::Matrix4()); }, false,
         "KShaderUniformDB::setUniformMatrix: Matrix not found: nope"},
        {"odd float type", [](KShaderUniformDB& t) { return t.setFloatUniform("nope", 0, 0, 0, 0, 9); }, false,
         "KShaderUniformDB::setUniformVec4f: nope wrong type."},
    };
    // The rows share one table and one log that is not cleared in between. This works because the
    // expected messages all differ; a repeated text could be satisfied by an earlier row.
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(table), c.result) << c.what;
        if (c.message) {
            EXPECT_TRUE(log.contains(c.message)) << c.what;
        }
    }
    EXPECT_EQ(table.getUniforms().at("v4").type, K_UNIFORM_VEC4F);  // keeps its own type
    // The 2.0 comes from the first row; the refused matrix, bool and vec2i calls after it must
    // leave the value alone.
    EXPECT_EQ(table.getUniforms().at("v4").value.f[0], 2.0f);
    EXPECT_EQ(table.getUniforms().at("i2").type, K_UNIFORM_VEC2I);
    EXPECT_FALSE(table.hasUniform("nope"));  // setters never insert
}

TEST_F(UniformTableTest, AnUntypedEntryTakesTheTypeOfTheFirstSetter)
{
    // findUniform leaves these entries with an unknown type, which lets the first setter fix it
    // instead of failing the type check.
    table.findUniform("a");
    table.findUniform("b");
    table.findUniform("c");
    EXPECT_TRUE(table.setUniformBool("a", 5));
    EXPECT_EQ(table.getUniforms().at("a").type, K_UNIFORM_BOOLEAN);
    // Booleans are normalised on storing: 5 becomes 1.
    EXPECT_EQ(table.getUniforms().at("a").value.i[0], 1);
    EXPECT_TRUE(table.getUniforms().at("a").set);
    EXPECT_TRUE(table.setUniformVec3f("b", 1, 2, 3));
    EXPECT_EQ(table.getUniforms().at("b").type, K_UNIFORM_VEC3F);
    Opal::Matrix4 m;
    // Element 12 must land at index 12, which shows that the matrix is copied without transposing;
    // a transposed copy would put the 4 at index 3.
    m.m[12] = 4.0f;
    EXPECT_TRUE(table.setUniformMatrix("c", m));
    EXPECT_EQ(table.getUniforms().at("c").type, K_UNIFORM_MATRIX);
    EXPECT_EQ(table.getUniforms().at("c").value.f[12], 4.0f);
}

}  // namespace
