// Transforms, point mapping, outlines, inherited colour and clip, and the
// drawing pass of display objects.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "tests/sources/opal/Animation/displayobject/Probe.h"
#include "tests/support/opal/RecordingGraphics.h"
#include "tests/support/opal/TestLayoutServices.h"

using Opal::PointF;
using OpalAnimation::DisplayObject;
using namespace displayobject_test;

namespace {

// Gives each test an empty root and a short way to hang positioned probes below it. The layout
// services are declared before the root, so they are still there when the tree is destroyed.
class TransformTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProbes();
        root = std::make_unique<Probe>();
        root->name = "root";
    }
    // The new probe is placed relative to its parent, and the pointer returned is for use only;
    // the tests do not delete it.
    Probe* Child(DisplayObject& parent, float x, float y, float w, float h, const std::string& name = "c", int z = 0)
    {
        Probe* p = MakeProbe(name, z, 0);
        p->SetX(x);
        p->SetY(y);
        p->SetWidth(w);
        p->SetHeight(h);
        parent.AddChild(p, true);
        return p;
    }

    testsupport::TestLayoutServices app;
    std::unique_ptr<Probe> root;
};

void ExpectPoint(const PointF& got, float x, float y, float tolerance = 1e-3f)
{
    EXPECT_NEAR(got.x, x, tolerance);
    EXPECT_NEAR(got.y, y, tolerance);
}

}  // namespace

TEST_F(TransformTest, LocalTransformsAndOutlines)
{
    Probe* c = Child(*root, 10, 20, 100, 50);
    const Opal::Polygon p = c->GetWorldPolygon();
    // The outline is closed: the first corner is repeated as the fifth point.
    ASSERT_EQ(p.points.size(), 5u);
    const float expected[5][2] = {{10, 20}, {110, 20}, {110, 70}, {10, 70}, {10, 20}};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        ExpectPoint(p.points[k], expected[k][0], expected[k][1]);
    }
    ExpectPoint(c->GetLocalTransform().TransformPoint(0.0f, 0.0f), 10, 20);

    c->SetScaleX(2);
    c->SetScaleY(2);
    // Scaling works about the middle of the object, which is 60,45 here. The corner lies 50 left
    // of it and 25 above, doubled to 100 and 50, which gives -40,-5.
    ExpectPoint(c->LocalToGlobal(PointF(0, 0)), -40, -5);

    // Values within 0.001 of their neutral value count as neutral.
    Probe* d = Child(*root, 10, 20, 100, 50, "d");
    const Opal::Matrix4 plain = d->GetLocalTransform().GetMatrix();
    d->SetScaleX(1.0005f);
    d->SetRotation(0.0005f);
    d->SetSkewY(0.0005f);
    const Opal::Matrix4 nearly = d->GetLocalTransform().GetMatrix();
    // Compared exactly, because near-neutral values must be skipped altogether and not merely have
    // a small effect.
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(plain.m[k], nearly.m[k]) << k;

    Probe* odd = Child(*root, 0, 0, 101, 51, "odd");
    // Without a centre of its own an object turns about half its size cut to whole numbers: 101 by
    // 51 gives 50,25, not 50.5,25.5.
    ExpectPoint(odd->GetRotationCenter(false), 50, 25);
    odd->SetRotationCenter(PointF(0, 0), false);
    // With false the centre is measured from the top-left corner, with true from the default
    // middle. The corner 0,0 is therefore -50,-25 from 50,25.
    ExpectPoint(odd->GetRotationCenter(true), -50, -25);
    odd->SetRotation(3.14159265f);
    // Half a turn about the top-left corner.
    ExpectPoint(odd->LocalToGlobal(PointF(10, 5)), -10, -5);
}

TEST_F(TransformTest, StampChainRebuildsOnlyWhatChanged)
{
    Probe* parent = Child(*root, 100, 0, 10, 10, "parent");
    Probe* child = Child(*parent, 5, 5, 10, 10, "child");
    ExpectPoint(child->GetPosition(true), 105, 5);
    const int stamp = child->GetTransformStamp();
    (void)child->GetWorldTransform();
    // Asking again without a change must not rebuild the transform; the unchanged stamp proves it.
    EXPECT_EQ(child->GetTransformStamp(), stamp);
    EXPECT_TRUE(child->IsTransformCurrent());

    parent->SetX(200);
    // Moving the parent does not touch the child. The child notices that its transform is out of
    // date by comparing stamps, and rebuilds when its global position is next asked for.
    EXPECT_FALSE(child->IsTransformCurrent());
    ExpectPoint(child->GetPosition(true), 205, 5);
    EXPECT_NE(child->GetTransformStamp(), stamp);
    EXPECT_TRUE(child->IsTransformCurrent());

    parent->SetAlwaysDirty(true);
    const int s1 = child->GetTransformStamp();
    (void)child->GetWorldTransform();
    const int s2 = child->GetTransformStamp();
    (void)child->GetWorldTransform();
    // An always-dirty parent has no stamp to rely on, so the child rebuilds and takes a new stamp
    // on each request, although nothing has moved.
    EXPECT_NE(s1, s2);
    EXPECT_NE(s2, child->GetTransformStamp());
    parent->SetAlwaysDirty(false);
    // A stamp of 0 is how an always-dirty object shows itself, so turning the setting off has to
    // bring back a real one.
    EXPECT_NE(parent->GetTransformStamp(), 0);
}

TEST_F(TransformTest, ScreenPointsMapBackIncludingThroughA3DView)
{
    Probe* c = Child(*root, 40, 30, 100, 60);
    c->SetRotation(0.5f);
    c->SetScaleX(1.5f);
    const PointF local(12, 7);
    // Rotation and unequal scale together would expose an inverse that undoes the steps in the
    // wrong order.
    ExpectPoint(c->GlobalToLocal(c->LocalToGlobal(local)), 12, 7);
    Probe* inner = Child(*c, 10, 10, 20, 20, "inner");
    // With true the point is a screen position, which has to be mapped back through the turned and
    // stretched parent before it is stored.
    inner->SetPosition(PointF(300, 200), true);
    ExpectPoint(inner->GetPosition(true), 300, 200, 1e-2f);

    c->SetYRotation(0.6f);
    c->AddUpdateFlags(OpalAnimation::kUpdateFlag3D);
    // Flags set on a node also count for the nodes below it, so inner reports the flag without
    // having been given it.
    EXPECT_EQ(inner->GetUpdateFlags(), OpalAnimation::kUpdateFlag3D);
    // In a 3D view the screen point has lost its depth, so the way back finds where a ray through
    // it meets the object's plane. The tolerance is wider for the extra arithmetic.
    ExpectPoint(c->GlobalToLocal(c->LocalToGlobal(local)), 12, 7, 1e-2f);

    // Turned edge-on, the ray runs along the plane: a finite point, no NaN.
    c->SetYRotation(1.5707964f);
    const PointF edge = c->GlobalToLocal(PointF(50, 50));
    EXPECT_TRUE(std::isfinite(edge.x) && std::isfinite(edge.y));
    // A zero scale has no inverse: still finite.
    c->SetYRotation(0);
    c->SetScaleX(0);
    const PointF flat = c->GlobalToLocal(PointF(50, 50));
    EXPECT_TRUE(std::isfinite(flat.x) && std::isfinite(flat.y));
}

TEST_F(TransformTest, HitTestsFollowTheOutline)
{
    Probe* c = Child(*root, 100, 100, 100, 20);
    // A quarter turn about the middle 150,110 makes the 100 by 20 box cover x 140..160 and y
    // 60..160. So 110,110 is a miss although it lies in the unturned box, and 155,75 is a hit
    // although it lies outside that box.
    c->SetRotation(1.5707964f);
    struct Case {
        int x, y;
        bool hit;
    } cases[] = {{150, 110, true}, {150, 140, true}, {110, 110, false}, {190, 110, false}, {155, 75, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.x << "," << k.y);
        EXPECT_EQ(c->HitTest(k.x, k.y), k.hit);
    }
}

TEST_F(TransformTest, InheritedColourHighlightAndClip)
{
    Probe* parent = Child(*root, 100, 100, 50, 50, "parent");
    parent->SetShade(0.5f);
    parent->SetHighlight(0.25f);
    Probe* child = Child(*parent, 5, 5, 10, 10, "child");
    child->SetRShade(0.8f);
    child->SetAlpha(0.5f);
    const Opal::Color c = child->GetWorldColor();
    // Between parent and child the colours multiply: 0.5 * 0.8 = 0.4.
    EXPECT_NEAR(c.r, 0.5f * 0.8f, 1e-5f);
    EXPECT_NEAR(c.a, 0.5f, 1e-6f);
    Probe lone;
    lone.SetShade(0.5f);
    lone.SetRShade(0.8f);
    // Within one object the overall shade and the channel shade add up, less 1: 0.5 + 0.8 - 1 =
    // 0.3, not the product 0.4.
    EXPECT_NEAR(lone.GetWorldColor().r, 0.3f, 1e-5f);
    EXPECT_EQ(child->GetWorldHighlight(), 0.25f);

    child->SetClipRect(Opal::RectF(0, 0, 10, 10));
    EXPECT_EQ(child->GetWorldClipRect(), Opal::RectF(105, 105, 10, 10));
    parent->SetClipRect(Opal::RectF(0, 0, 8, 8));
    // The parent's clip covers 100..108 on both axes and the child's 105..115, so only 105..108 is
    // left, 3 wide and 3 high.
    EXPECT_EQ(child->GetWorldClipRect(), Opal::RectF(105, 105, 3, 3));
    // An object with no clip of its own reports the whole screen.
    EXPECT_EQ(root->GetClipRect(), Opal::RectF(0, 0, 1024, 768));
}

TEST_F(TransformTest, RenderOrderThroughTheRecordingContext)
{
    testsupport::RecordingGraphics graphics;
    Probe* parent = Child(*root, 0, 0, 100, 100, "parent");
    parent->code = 10;
    parent->SetHighlight(0.5f);
    const struct {
        const char* name;
        int z, code;
    } kids[] = {{"z3", 3, 13}, {"z0", 0, 12}, {"m1", -1, 11}, {"m2", -2, 9}};
    for (const auto& k : kids)
        Child(*parent, 0, 0, 10, 10, k.name, k.z)->code = k.code;
    Probe* faint = Child(*root, 0, 0, 10, 10, "faint");
    // Below the smallest alpha that is still drawn. The whole branch is skipped, so under-faint
    // must not appear although its own alpha is full.
    faint->SetAlpha(0.0009f);
    Child(*faint, 0, 0, 10, 10, "under-faint");
    Probe* hidden = Child(*root, 0, 0, 10, 10, "hidden");
    hidden->SetVisible(false);
    ProbeJournal().clear();

    root->Render(graphics.get());
    // Children inherit the parent's highlight, so each draws its own pass.
    EXPECT_EQ(ProbeJournal(), (std::vector<std::string>{"draw root", "draw m2", "highlight m2", "draw m1",
                                                        "highlight m1", "draw parent", "highlight parent", "draw z0",
                                                        "highlight z0", "draw z3", "highlight z3"}));
    const std::vector<Opal::Color> colors = graphics.DrawColors();
    // One draw for the root, which has no highlight, and two for each of the five others.
    ASSERT_EQ(colors.size(), 11u);
    const int codes[] = {0, 9, 9, 11, 11, 10, 10, 12, 12, 13, 13};
    for (int k = 0; k < 11; ++k) {
        EXPECT_EQ(colors[k].GetRed(), codes[k]) << k;
        // The highlight pass draws at the highlight's strength.
        EXPECT_NEAR(colors[k].a, k == 0 || k % 2 == 1 ? 1.0f : 0.5f, 1e-3f) << k;
    }
    // Each state saved while drawing must have been restored, or later draws would inherit a stray
    // clip or transform.
    EXPECT_EQ(graphics.get()->GetSavedStateCount(), 0);
}

TEST_F(TransformTest, RenderAppliesTransformsAndClips)
{
    testsupport::RecordingGraphics graphics;
    Probe* parent = Child(*root, 100, 50, 40, 40, "parent");
    parent->SetClipChildren(true);
    Probe* child = Child(*parent, 10, 20, 10, 10, "child");
    child->SetClipRect(Opal::RectF(0, 0, 500, 500));
    ProbeJournal().clear();
    root->Render(graphics.get());
    // The child draws through its position on the screen (y up).
    EXPECT_NEAR(child->lastTransform.m[12], 110, 1e-3f);
    EXPECT_NEAR(child->lastTransform.m[13], -70, 1e-3f);
    // Children are clipped to the parent's screen bounds.
    EXPECT_EQ(child->lastClip, Opal::RectF(100, 50, 40, 40));
    child->SetClipIgnore(true);
    root->Render(graphics.get());
    // Ignoring the parent's clip leaves the child's own rectangle, in the numbers it was given and
    // not moved to the child's position.
    EXPECT_EQ(child->lastClip, Opal::RectF(0, 0, 500, 500));
}
