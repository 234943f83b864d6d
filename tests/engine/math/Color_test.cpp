/*
 * Checks the float colour type, its packed and text forms, and the colour matrix with its gamma.
 * Components are floats with 1.0 standing for 255, and they may lie outside 0 to 1 until something
 * clamps or packs them. Many expected values therefore depend on where a conversion cuts off
 * fractions or limits the range. The text parsers never report an error directly: unusable input
 * shows up as white or as the identity matrix.
 */
#include "engine/math/Color.h"

#include <gtest/gtest.h>

#include <cmath>

using Opal::Color;
using Opal::ColorMatrix;

namespace {

// Compares with a tolerance of a few float steps, since values such as 51 / 255 need not equal
// 0.2f bit for bit.
void ExpectColor(const Color& c, float r, float g, float b, float a, const std::string& what)
{
    EXPECT_FLOAT_EQ(c.r, r) << what;
    EXPECT_FLOAT_EQ(c.g, g) << what;
    EXPECT_FLOAT_EQ(c.b, b) << what;
    EXPECT_FLOAT_EQ(c.a, a) << what;
}

// The argument types pick the constructor: four floats are kept as they are, four ints are divided
// by 255, so 510 becomes 2. After a packed value, an int is the alpha and a bool says whether to
// ignore the alpha in the top byte. Changing the type of a literal here can silently test another
// overload.
TEST(Color, Constructors)
{
    ExpectColor(Color(), 0, 0, 0, 1, "default");
    ExpectColor(Color(0.25f, 2.0f, -1.0f, 0.5f), 0.25f, 2.0f, -1.0f, 0.5f, "floats kept");
    ExpectColor(Color(255, 0, 510, 51), 1, 0, 2, 0.2f, "ints not clamped");
    ExpectColor(Color(0xFF8000u, 128), 1, 128 / 255.0f, 0, 128 / 255.0f, "rgb + alpha");
    ExpectColor(Color(0x80FF0000u, false), 1, 0, 0, 128 / 255.0f, "argb");
    ExpectColor(Color(0x80FF0000u, true), 1, 0, 0, 1, "argb forced opaque");
}

TEST(Color, ComponentsAndPacking)
{
    const Color c(1.0f, 0.5f, 0.0f, 1.0f);
    // The getters multiply by 255 and cut off the fraction: 0.5 gives 127.5 and so 127. They stop
    // at the limits of int, not at 255, as the huge values below show; ToInt limits each component
    // to one byte.
    EXPECT_EQ(c.GetRed(), 255);
    EXPECT_EQ(c.GetGreen(), 127);  // truncated, not rounded
    EXPECT_EQ(c.GetBlue(), 0);
    EXPECT_EQ(c.GetAlpha(), 255);
    // Packed as alpha, red, green, blue from the top byte down.
    EXPECT_EQ(c.ToInt(), 0xFFFF7F00u);
    // Out-of-range components never spill into a neighbouring byte.
    EXPECT_EQ(Color(1.5f, -0.5f, 0.0f, 1.0f).ToInt(), 0xFFFF0000u);
    // Huge and NaN components convert without undefined behaviour.
    EXPECT_EQ(Color(1e20f, NAN, -1e20f, 0.0f).GetRed(), INT_MAX);
    EXPECT_EQ(Color(1e20f, NAN, -1e20f, 0.0f).GetGreen(), 0);
    EXPECT_EQ(Color(1e20f, NAN, -1e20f, 0.0f).GetBlue(), INT_MIN);
}

// Colours are equal when their components match as whole steps of 255. 0.501 * 255 is 127.8 and
// equals 0.5, while 0.51 * 255 is 130.05 and differs. 0.002 * 255 is 0.51, which counts as 0.
// Alpha is compared too: 0.99 gives 252 against 255.
TEST(Color, CompareBySteps)
{
    struct Case {
        Color a, b;
        bool differ;
    };
    const Case cases[] = {
        {{0.5f, 0.0f, 0.0f, 1.0f}, {0.501f, 0.0f, 0.0f, 1.0f}, false},  // both 127
        {{0.5f, 0.0f, 0.0f, 1.0f}, {0.51f, 0.0f, 0.0f, 1.0f}, true},
        {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.99f}, true},
        {{0.0f, 0.0f, 0.002f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, false},
    };
    for (const Case& tc : cases) {
        EXPECT_EQ(tc.a != tc.b, tc.differ);
        EXPECT_EQ(tc.a == tc.b, !tc.differ);
    }
}

TEST(Color, IndexClampAndProduct)
{
    Color c(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(c[0], 0.1f);
    EXPECT_EQ(c[3], 0.4f);
    c[2] = 0.9f;
    EXPECT_EQ(c.b, 0.9f);
    c[7] = 5.0f;  // scratch: no component changes
    c[-1] = 5.0f;
    ExpectColor(c, 0.1f, 0.2f, 0.9f, 0.4f, "scratch");

    Color wild(-1.0f, 2.0f, 0.5f, 7.0f);
    wild.Clamp();
    ExpectColor(wild, 0, 1, 0.5f, 1, "clamp");
    ExpectColor(Color(0.5f, 1, 0, 1) * Color(0.5f, 0.5f, 1, 0.25f), 0.25f, 0.5f, 0, 0.25f, "product");
}

// Names match in any case, and "none" is transparent black. Otherwise three or four numbers are
// expected, limited to 0 to 255 and divided by 255: 300 becomes 1, -5 becomes 0 and 51 becomes
// 0.2. A missing alpha means opaque. Any other count and unknown names give white.
TEST(Color, ParseColor)
{
    struct Case {
        const char* text;
        Color want;
    };
    const Color white(1.0f, 1.0f, 1.0f, 1.0f);
    const Case cases[] = {
        {"WHITE", white},
        {"Black", {0.0f, 0.0f, 0.0f, 1.0f}},
        {"red", {1.0f, 0.0f, 0.0f, 1.0f}},
        {"blue", {0.0f, 0.0f, 1.0f, 1.0f}},
        {"gReen", {0.0f, 1.0f, 0.0f, 1.0f}},
        {"yellow", {1.0f, 1.0f, 0.0f, 1.0f}},
        {"CYAN", {0.0f, 1.0f, 1.0f, 1.0f}},
        {"none", {0.0f, 0.0f, 0.0f, 0.0f}},
        {"255,0,0", {1.0f, 0.0f, 0.0f, 1.0f}},
        {"300, 0, 0, 128", {1.0f, 0.0f, 0.0f, 128 / 255.0f}},
        {"-5,51,102", {0.0f, 0.2f, 0.4f, 1.0f}},
        {"12", white},
        {"", white},
        {"1,2,3,4,5", white},
        {"purple", white},
        {"99999999999999,0,0", {1.0f, 0.0f, 0.0f, 1.0f}},
    };
    for (const Case& tc : cases)
        ExpectColor(Opal::ParseColor(tc.text), tc.want.r, tc.want.g, tc.want.b, tc.want.a, tc.text);
}

// The text needs 17 numbers, 16 for the matrix and one for gamma, and further ones are ignored.
// Gamma is limited to 0.01 to 2.5, so 9 becomes 2.5. With too few numbers the object stays at
// identity and gamma 1.
TEST(ColorMatrix, Parse)
{
    const ColorMatrix byDefault;
    EXPECT_TRUE(byDefault.IsIdentity());
    EXPECT_EQ(byDefault.gamma, 1.0f);

    struct Case {
        const char* text;
        bool parsed;
        float gamma;
    };
    const Case cases[] = {
        {"1 0 0 0, 0 1 0 0, 0 0 1 0, 0.5 0 0 1, 9", true, 2.5f},
        {"1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1,0.001", true, 0.01f},
        {"1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1,1.5,77,88", true, 1.5f},
        {"1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1", false, 1.0f},  // 16 numbers only
        {"", false, 1.0f},
    };
    for (const Case& tc : cases) {
        const ColorMatrix m(tc.text);
        // Two of the parsed cases hold an identity matrix and differ just in gamma, so IsIdentity
        // has to take gamma into account as well.
        EXPECT_EQ(m.IsIdentity(), !tc.parsed) << tc.text;
        EXPECT_FLOAT_EQ(m.gamma, tc.gamma) << tc.text;
    }
    // An unreadable part still uses up its place: x becomes element 13, and the final 1 of the
    // matrix stays at 15 instead of moving up.
    const ColorMatrix shifted("1 0 0 0, 0 1 0 0, 0 0 1 0, 0.5 x 0 1, 1");
    EXPECT_EQ(shifted.GetMatrix()[12], 0.5f);
    EXPECT_EQ(shifted.GetMatrix()[13], 0.0f);  // unreadable part -> 0
    EXPECT_EQ(shifted.GetMatrix()[15], 1.0f);

    // Transform operations act on the colour matrix: a translation adds to
    // the red, green and blue outputs.
    ColorMatrix add;
    add.Translate3D(0.1f, 0.2f, 0.3f);
    const Opal::Vector3 out = add.GetMatrix().TransformPoint(Opal::Vector3(0.5f, 0.5f, 0.5f));
    EXPECT_FLOAT_EQ(out.x, 0.6f);
    EXPECT_FLOAT_EQ(out.y, 0.7f);
    EXPECT_FLOAT_EQ(out.z, 0.8f);
}

}  // namespace
