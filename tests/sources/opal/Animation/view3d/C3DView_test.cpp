// The 3D view: its document, its camera and how it brackets its drawing.

#include "sources/opal/Animation/view3d/C3DView.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/sources/opal/Animation/view3d/View3DFixture.h"

using OpalAnimation::C3DView;

namespace {

// An empty subclass that gives the suite its own name. Reading documents, running a frame and the
// recording device come from the shared fixture.
class C3DViewTest : public view3dtest::View3DFixture {};

TEST_F(C3DViewTest, PovIsClampedToFortyFiveToNinetyDegrees)
{
    // The values 30 and 120 lie outside the range and are moved to its nearer end. A missing
    // attribute or one that is not a number reads as 45. Three spellings of the attribute are
    // accepted.
    const struct {
        const char* attributes;
        float pov;
    } cases[] = {
        {"pov='30'", 45.0f},       {"pov='120'", 90.0f},  {"", 45.0f},
        {"pov_angle='60'", 60.0f}, {"POV_A='70'", 70.0f}, {"pov='many'", 45.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        auto view = Read<C3DView>(std::string("<View3D width='200' height='100' ") + c.attributes + "/>");
        ASSERT_TRUE(view);
        EXPECT_FLOAT_EQ(view->GetPovAngle(), c.pov);
    }
}

TEST_F(C3DViewTest, CullWordsInAnyCase)
{
    // Words that are not recognised, including an empty one, all select mode 3.
    const struct {
        const char* word;
        int mode;
    } cases[] = {{"none", 0}, {"CW", 1}, {"ccw", 2}, {"CcW", 2}, {"default", 3}, {"back", 3}, {"", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        auto view = Read<C3DView>(std::string("<View3D cull='") + c.word + "'/>");
        ASSERT_TRUE(view);
        EXPECT_EQ(view->GetCullMode(), c.mode);
    }
}

TEST_F(C3DViewTest, WritesPovOnlyWhenNotTheDefault)
{
    // The cull word here differs from the default, so its absence from the text below is not just
    // a default being left out.
    auto plain = Read<C3DView>("<View3D pov='45' cull='cw'/>");
    auto wide = Read<C3DView>("<View3D pov='60'/>");
    const std::string plainText = displayobject_test::WriteObject(*plain, 0);
    const std::string wideText = displayobject_test::WriteObject(*wide, 0);
    EXPECT_NE(plainText.find("<View3D"), std::string::npos);
    EXPECT_EQ(plainText.find("pov"), std::string::npos);
    EXPECT_EQ(plainText.find("cull"), std::string::npos);
    // The search stops after the digits and leaves out the closing quote, so a value written with
    // decimals also matches.
    EXPECT_NE(wideText.find("pov=\"60"), std::string::npos) << wideText;
}

TEST_F(C3DViewTest, AddingAChildAnywhereBelowMarksTheWholeSubtree)
{
    auto view = Read<C3DView>("<View3D><DisplayObject name='a'><DisplayObject name='b'/></DisplayObject></View3D>");
    ASSERT_TRUE(view);
    OpalAnimation::DisplayObject* a = view->FindChild("a");
    OpalAnimation::DisplayObject* b = view->FindChild("b");
    ASSERT_TRUE(a && b);
    // The new object goes under b, two levels below the view, so the flag must reach it through
    // ordinary display objects that are not views themselves.
    auto* added = new OpalAnimation::DisplayObject();
    b->AddChild(added, true);
    // The cast gives the list a single element type, which the range needs to be deduced.
    for (OpalAnimation::DisplayObject* o : {static_cast<OpalAnimation::DisplayObject*>(view.get()), a, b, added}) {
        SCOPED_TRACE(o->GetName().c_str());
        EXPECT_NE(o->GetUpdateFlags() & OpalAnimation::kUpdateFlag3D, 0);
    }
}

TEST_F(C3DViewTest, CameraIsTheLeftHandedLookAtThenPerspective)
{
    // w 200, h 100, 90 degrees: f = 1, aspect 2; the eye at (100, -100, -50)
    // looks along +z with up (0, -1, 0), so the view turns x and y round.
    const Opal::Matrix4 m = C3DView::CameraMatrix(200.0f, 100.0f, 90.0f);
    // The last four numbers are the translation. With the x axis turned round, the eye's x of 100
    // gives +100, halved by the aspect to 50. The distance to the eye, 50, appears as w, and the
    // depth is 50 * 0.5 + 0.5 = 25.5.
    const float expected[16] = {-0.5f, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0.5f, 1, 50, -100, 25.5f, 50};
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(m[k], expected[k], 1e-4f);
    }
}

TEST_F(C3DViewTest, LocalTransformMapsThroughTheCameraOntoTheRectangle)
{
    auto view = Read<C3DView>("<View3D x='0' y='0' width='200' height='100' pov='90'/>");
    ASSERT_TRUE(view);
    // Screen points on the plane z = 0: the camera's axis passes through
    // (100, 100), which lands on the middle of the view; the camera turns
    // the plane half round, so (0, 100) lands on the right edge and
    // (100, 50) on the bottom edge.
    const struct {
        // Traced for x = 0: the camera matrix gives 0 * -0.5 + 50 = 50, divided by w = 50 that is
        // 1, the right edge at 200. For x = 100 the sum is 0, the middle at 100.
        Opal::Vector3 in;
        Opal::Vector3 out;
    } cases[] = {
        {{100.0f, 100.0f, 0.0f}, {100.0f, 50.0f, 0.5f}},
        {{0.0f, 100.0f, 0.0f}, {200.0f, 50.0f, 0.5f}},
        {{100.0f, 50.0f, 0.0f}, {100.0f, 100.0f, 0.5f}},
    };
    const Opal::Transform& t = view->GetLocalTransform();
    for (const auto& c : cases) {
        // Builds a distinct trace number from x and y, so a failure names its case.
        SCOPED_TRACE(c.in.x * 1000 + c.in.y);
        const Opal::Vector3 p = t.TransformPoint(c.in);
        EXPECT_NEAR(p.x, c.out.x, 1e-3f);
        EXPECT_NEAR(p.y, c.out.y, 1e-3f);
        // On the plane z = 0 the depth is 25.5 / 50 = 0.51, which is the listed 0.5 plus 0.01.
        EXPECT_NEAR(p.z, c.out.z + 0.01f, 0.02f);
    }
    // The cache is returned until something moves the view.
    const Opal::Matrix4 before = t.matrix;
    // The matrix was copied by value beforehand, so a rebuild of the view's transform cannot
    // change the old one being compared.
    view->SetX(10.0f);
    const Opal::Vector3 moved = view->GetLocalTransform().TransformPoint(cases[0].in);
    EXPECT_FALSE(before == view->GetLocalTransform().matrix);
    EXPECT_TRUE(std::isfinite(moved.x));
}

TEST_F(C3DViewTest, RenderBracketsTheSubtreeWithBeginAndEnd3D)
{
    auto view = Read<C3DView>(
        "<View3D width='200' height='100' cull='ccw'>"
        "<FillRect size='20,20' bgcolor='255,0,0,255'/></View3D>");
    ASSERT_TRUE(view);
    EXPECT_EQ(Frame(*view), 1u);
    const auto& calls = recorder.device.calls;
    std::vector<std::string> order;
    // Keeps only the three kinds of call that matter and cuts each at its first blank, so "begin3D
    // 1 1 2" becomes "begin3D" and the order can be compared without arguments.
    for (const std::string& call : calls)
        if (call.rfind("begin3D", 0) == 0 || call.rfind("end3D", 0) == 0 || call.rfind("drawGeometry", 0) == 0)
            order.push_back(call.substr(0, call.find(' ')));
    EXPECT_EQ(order, (std::vector<std::string>{"begin3D", "drawGeometry", "end3D"}));
    // The final 2 is the same number as the cull mode that "ccw" reads as.
    EXPECT_EQ(recorder.device.count("begin3D 1 1 2"), 1);
}

TEST_F(C3DViewTest, EmptySizeBuildsNoProjectionAndDrawsNothing)
{
    // Height 0 leaves no aspect ratio; width 0 an aspect of 0, by which the
    // projection divides.
    for (const char* size : {"width='200' height='0'", "width='0' height='100'", "width='0' height='0'"}) {
        SCOPED_TRACE(size);
        auto view =
            Read<C3DView>(std::string("<View3D ") + size + "><FillRect size='20,20' bgcolor='255,0,0,255'/></View3D>");
        ASSERT_TRUE(view);
        // The transform is asked for before any frame is drawn, so it must cope with an empty size
        // by itself and not rely on drawing being skipped.
        const Opal::Matrix4& m = view->GetLocalTransform().matrix;
        for (int k = 0; k < 16; ++k)
            EXPECT_TRUE(std::isfinite(m[k])) << k;
        // The rectangle has a size of its own, so it is the view's empty size that stops the
        // drawing. Begin and end are both left out, which keeps the bracket balanced.
        EXPECT_EQ(Frame(*view), 0u);
        EXPECT_EQ(recorder.device.count("begin3D"), 0);
        EXPECT_EQ(recorder.device.count("end3D"), 0);
    }
}

}  // namespace
