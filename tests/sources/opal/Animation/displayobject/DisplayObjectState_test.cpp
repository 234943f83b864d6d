/*
 * Checks how the state of a display object is read from attributes and written back. Reading goes
 * from attribute text through a parsed one-node document into a DisplayObjectState, whose fields
 * are then compared. Writing goes from a state through WriteDOM into a recorder that keeps the
 * name, kind and text of each attribute in order. The two directions are not mirror images:
 * reading accepts shorthands, lists and expressions, while writing leaves out most values that
 * equal a default and limits numbers to what an integer can hold.
 */
#include "sources/opal/Animation/displayobject/DisplayObjectState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "engine/system/StringUtils.h"
#include "tests/sources/opal/Animation/displayobject/LayoutDocs.h"
#include "tests/support/log/LogCapture.h"

using OpalAnimation::DisplayObjectState;
using namespace displayobject_test;

namespace {

// Wraps the attributes in a single node and reads them into a state with default values, so a
// field that no attribute names keeps its default. The text goes inside XML, so the values must be
// quoted and well formed.
DisplayObjectState Read(const std::string& attributes)
{
    auto doc = ParseDoc("<Node " + attributes + "/>");
    DisplayObjectState s;
    s.ParseDOM(FirstElement(*doc), nullptr);
    return s;
}

// Records the attributes a writer receives as "name=value" with the kind of
// value: b (bool), i (integer), f (float), s (string).
class AttributeRecorder : public Opal::DOMWriter {
public:
    bool Reset() override { return true; }
    bool Flush() override { return true; }
    bool WriteAttribute(const char* n, bool v) override { return Add(n, "b", v ? "true" : "false"); }
    bool WriteAttribute(const char* n, int v) override { return Add(n, "i", std::to_string(v)); }
    // %g drops trailing zeros: 2.0f is recorded as "2" and 2.005f as "2.005". The expected strings
    // below depend on this form.
    bool WriteAttribute(const char* n, float v) override { return Add(n, "f", Opal::FormatString("%g", v)); }
    bool WriteAttribute(const char* n, const KString& v) override { return Add(n, "s", v); }
    using DOMWriter::WriteAttribute;
    bool StartElement(const char*) override { return true; }
    bool StopElement() override { return true; }
    bool WriteText(const KString&) override { return true; }
    bool WriteCDATA(const Opal::DOMBytes&) override { return true; }
    Opal::Buffer& GetBuffer() override { return buffer; }
    bool CanWriteAttributes() override { return true; }
    KString GetError() override { return {}; }
    bool HasError() override { return false; }

    // Kept in the order of the calls, since some checks look at a fixed position such as w[1].
    std::vector<std::string> written;
    Opal::Buffer buffer;

private:
    bool Add(const char* n, const char* kind, const std::string& v)
    {
        written.push_back(std::string(n) + "=" + kind + ":" + v);
        return true;
    }
};

// The second argument of WriteDOM is the attribute name under which the object's name is written,
// which is why each result starts with "id=s:" for an unnamed state.
std::vector<std::string> Written(DisplayObjectState& s)
{
    AttributeRecorder r;
    s.WriteDOM(&r, "id");
    return r.written;
}

}  // namespace

// Each row reads its attributes into a new state and checks the fields they reach. Attribute names
// match in any letter case. Plain numbers are expressions whose variables last from one attribute
// to the next: x='a=10' y='a*2' gives 10 and 20. Fields of a list do not see those variables, so
// position='a*2,5' replaces x with 0.
TEST(DisplayObjectState, AttributesTable)
{
    testsupport::LogCapture log;
    struct Case {
        const char* attributes;
        std::function<void(const DisplayObjectState&)> check;
    } cases[] = {
        {"",
         [](const DisplayObjectState& s) {
             EXPECT_EQ(s.width, 0.0f);
             EXPECT_EQ(s.scale_x, 1.0f);
             EXPECT_TRUE(s.visible);
             // A width and height of -1 mark a clip rectangle that was never set, which keeps it
             // apart from an empty one at 0,0,0,0.
             EXPECT_EQ(s.clip_rect, Opal::RectF(0, 0, -1, -1));
         }},
        {"Alpha='128'", [](const DisplayObjectState& s) { EXPECT_FLOAT_EQ(s.alpha, 128.0f / 255.0f); }},
        {"ALPHA='300'", [](const DisplayObjectState& s) { EXPECT_FLOAT_EQ(s.alpha, 300.0f / 255.0f); }},
        {"Animation_Value3='7' animation_value='2'",
         [](const DisplayObjectState& s) {
             // The numbers in the attribute names start at 1 and the one without a number is the
             // first, so animation_value3 lands at index 2.
             EXPECT_EQ(s.animation_value[2], 7.0f);
             EXPECT_EQ(s.animation_value[0], 2.0f);
         }},
        {"size='100'",
         [](const DisplayObjectState& s) {
             // A single number fills both width and height.
             EXPECT_EQ(std::make_pair(s.width, s.height), std::make_pair(100.0f, 100.0f));
         }},
        {"size='100,50'",
         [](const DisplayObjectState& s) {
             EXPECT_EQ(std::make_pair(s.width, s.height), std::make_pair(100.0f, 50.0f));
         }},
        {"size='100;50;7'",
         [](const DisplayObjectState& s) {
             // A semicolon separates like a comma, and fields after the second are ignored.
             EXPECT_EQ(std::make_pair(s.width, s.height), std::make_pair(100.0f, 50.0f));
         }},
        {"size='100,'",
         [](const DisplayObjectState& s) {
             EXPECT_EQ(std::make_pair(s.width, s.height), std::make_pair(100.0f, 0.0f));
         }},
        {"size=',50'",
         [](const DisplayObjectState& s) {
             // An empty field at the front is skipped instead of counting as 0, so 50 becomes the
             // width and the height is left at 0.
             EXPECT_EQ(std::make_pair(s.width, s.height), std::make_pair(50.0f, 0.0f));
         }},
        {"rotation_deg='180'", [](const DisplayObjectState& s) { EXPECT_NEAR(s.rotation, 3.14159f, 1e-4f); }},
        {"rot='0.5' X_ROT_DEG='90'",
         [](const DisplayObjectState& s) {
             EXPECT_EQ(s.rotation, 0.5f);
             EXPECT_NEAR(s.x_rotation, 1.5708f, 1e-4f);
         }},
        {"rgb_shade='255,128,0'",
         [](const DisplayObjectState& s) {
             EXPECT_FLOAT_EQ(s.g_shade, 128.0f / 255.0f);
             EXPECT_EQ(s.b_shade, 0.0f);
             // Three fields leave alpha alone; only a fourth one sets it, as the next row shows.
             EXPECT_EQ(s.alpha, 1.0f);
         }},
        {"rgb_shade='255,128,0,64'", [](const DisplayObjectState& s) { EXPECT_FLOAT_EQ(s.alpha, 64.0f / 255.0f); }},
        {"rgb_shade='300,-5,10'",
         [](const DisplayObjectState& s) {
             // Shades are limited to 0..255 before they are used, so 300 gives 1 and -5 gives 0.
             // The alpha attribute has no such limit on reading: 300 above stays 300/255. A shade
             // list with fewer than three fields changes nothing.
             EXPECT_EQ(s.r_shade, 1.0f);
             EXPECT_EQ(s.g_shade, 0.0f);
             EXPECT_FLOAT_EQ(s.b_shade, 10.0f / 255.0f);
         }},
        {"rgb_shade='1,2'", [](const DisplayObjectState& s) { EXPECT_EQ(s.r_shade, 1.0f); }},
        {"x='a=10' y='a*2'",
         [](const DisplayObjectState& s) { EXPECT_EQ(std::make_pair(s.x, s.y), std::make_pair(10.0f, 20.0f)); }},
        {"x='a=10' position='a*2,5'",
         [](const DisplayObjectState& s) { EXPECT_EQ(std::make_pair(s.x, s.y), std::make_pair(0.0f, 5.0f)); }},
        {"position='1,2' x='7' rect='3,4,5,6'",
         [](const DisplayObjectState& s) {
             // Attributes apply in document order, so the rect at the end overrides both position
             // and x.
             EXPECT_EQ(Opal::RectF(s.x, s.y, s.width, s.height), Opal::RectF(3, 4, 5, 6));
         }},
        {"scale='2' skew='0.5,0.25' rot_c='3,4'",
         [](const DisplayObjectState& s) {
             EXPECT_EQ(std::make_pair(s.scale_x, s.scale_y), std::make_pair(2.0f, 2.0f));
             EXPECT_EQ(std::make_pair(s.skew_x, s.skew_y), std::make_pair(0.5f, 0.25f));
             EXPECT_EQ(s.rotation_center.y, 4.0f);
         }},
        {"z_order='-2' blendmode='1' visible='false' mouse_visible='0' clip_rect='1,2,3,4' mirror_x='true'",
         [](const DisplayObjectState& s) {
             EXPECT_EQ(s.z_order, -2);
             EXPECT_EQ(s.blendmode, 1);
             EXPECT_FALSE(s.visible);
             EXPECT_FALSE(s.mouse_visible);
             EXPECT_EQ(s.clip_rect, Opal::RectF(1, 2, 3, 4));
             EXPECT_TRUE(s.mirror_x);
         }},
        {"x='1/0' width='unknown_name' name='n'",
         [](const DisplayObjectState& s) {
             // A division by zero and an unknown name both evaluate to 0, and the attributes after
             // them are still read.
             EXPECT_EQ(s.x, 0.0f);
             EXPECT_EQ(s.width, 0.0f);
             EXPECT_EQ(std::string(s.name), "n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        c.check(Read(c.attributes));
    }
}

TEST(DisplayObjectState, WritesOnlyWhatDiffersFromTheDefaults)
{
    // Animation values are compared with -1, not with their default of 0, so a new state still
    // writes all five.
    DisplayObjectState fresh;
    EXPECT_EQ(Written(fresh),
              (std::vector<std::string>{"id=s:", "animation_value=f:0", "animation_value2=f:0", "animation_value3=f:0",
                                        "animation_value4=f:0", "animation_value5=f:0"}));

    struct Case {
        float sx, sy;
        std::vector<std::string> scale;
    } scales[] = {
        {2.0f, 2.0f, {"scale=f:2"}},
        {2.0f, 2.005f, {"scale=f:2.005"}},
        {2.0f, 1.0f, {"scale_x=f:2"}},
        {1.0f, 3.0f, {"scale_y=f:3"}},
    };
    for (const Case& c : scales) {
        SCOPED_TRACE(c.sx);
        DisplayObjectState s;
        // At -1 the animation values are left out, so the name and the scale are all that remains
        // to compare.
        for (float& v : s.animation_value)
            v = -1.0f;
        s.scale_x = c.sx;
        s.scale_y = c.sy;
        std::vector<std::string> expected{"id=s:"};
        expected.insert(expected.end(), c.scale.begin(), c.scale.end());
        EXPECT_EQ(Written(s), expected);
    }

    DisplayObjectState s;
    s.alpha = 0.5f;
    s.clip_rect = Opal::RectF(0, 0, 0, 0);
    s.animation_value[0] = -1.0f;
    const std::vector<std::string> w = Written(s);
    // The factor is cut to a whole number, not rounded: 0.5 * 255 = 127.5 gives 127.
    EXPECT_EQ(w[1], "alpha=i:127");
    EXPECT_NE(std::find(w.begin(), w.end(), "clip_rect=s:0.000000,0.000000,0.000000,0.000000"), w.end());
    EXPECT_EQ(std::find(w.begin(), w.end(), "animation_value=f:-1"), w.end());
}

TEST(DisplayObjectState, DocumentNumbersThatOverflowWriteInRange)
{
    // alpha = -inf or NaN from a document must not become an out-of-range
    // integer when written.
    DisplayObjectState s = Read("alpha='0-99999999999999999999999999999999999999*99'");
    // The product lies beyond the float range of about 3.4e38, so the expression ends as minus
    // infinity and is stored that way. The limit is applied on writing.
    EXPECT_TRUE(std::isinf(s.alpha));
    const std::vector<std::string> w = Written(s);
    EXPECT_EQ(w[1], "alpha=i:" + std::to_string(INT_MIN));
    // Converting NaN or an out-of-range float to int is undefined in C++, so FactorToByte has to
    // pick a result first: 0 for NaN and the nearest int limit for the rest. Despite its name the
    // result is not held to 0..255.
    EXPECT_EQ(OpalAnimation::FactorToByte(std::nanf("")), 0);
    EXPECT_EQ(OpalAnimation::FactorToByte(1e30f), INT_MAX);
}
