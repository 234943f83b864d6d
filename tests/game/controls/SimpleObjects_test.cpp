/*
 * Reads three small display objects from markup and checks what they compute or draw: a source
 * rectangle cut from an image, a box that is drawn just for debugging, and an object that can
 * ignore its parent's transform. The expected values come from a recording renderer or from
 * coordinate conversion, so nothing has to reach a real screen.
 */
#include "game/controls/SimpleObjects.h"

#include <gtest/gtest.h>

#include "tests/game/controls/ControlsTestSupport.h"

using controls_test::GameControlsTest;

TEST_F(GameControlsTest, ImageRectEvaluatesItsRectangleAgainstTheImageAndTakesItsSize)
{
    AddImage("picture", 100, 50);
    struct Case {
        const char* rect;
        Opal::RectF source;
    };
    // All cases use an image of 100 x 50. "10,10" leaves out the size and takes what remains, 90 x
    // 40. In "200;0;-1;-1" the x is held at the image's edge, 100, and each -1 means the rest,
    // which is 0 wide and 50 high. Commas and semicolons both separate values, and expressions may
    // use the image's size.
    const Case cases[] = {
        {"10,10", {10, 10, 90, 40}},
        {"200;0;-1;-1", {100, 0, 0, 50}},
        {"image_width/2, 5, 20, image_height-10", {50, 5, 20, 40}},
        {"", {0, 0, 100, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rect);
        auto r = Read<ImageRect>(std::string("<ImageRect IMAGE='picture' image_rect='") + c.rect + "'/>");
        ASSERT_NE(r, nullptr);
        r->InitAll();
        EXPECT_EQ(r->GetSourceRect().x, c.source.x);
        EXPECT_EQ(r->GetSourceRect().y, c.source.y);
        EXPECT_EQ(r->GetSourceRect().width, c.source.width);
        EXPECT_EQ(r->GetSourceRect().height, c.source.height);
        EXPECT_EQ(r->GetWidth(), c.source.width);
        EXPECT_EQ(r->GetHeight(), c.source.height);
    }
    // A name that finds no image must give a width of 0 and draw nothing, even with a valid
    // rectangle.
    auto missing = Read<ImageRect>("<ImageRect image='none' image_rect='1,2,3,4'/>");
    missing->InitAll();
    EXPECT_EQ(missing->GetImageWidth(), 0);
    missing->Draw(recorder.get());
    EXPECT_TRUE(recorder.device.draws.empty());
}

TEST_F(GameControlsTest, InvisibleDrawsOnlyWithDebugAndAtLeastOnePixel)
{
    auto quiet = Read<Invisible>("<Invisible width='10' height='10'><Sprite/></Invisible>");
    ASSERT_NE(quiet, nullptr);
    EXPECT_EQ(quiet->GetChildCount(), 0u) << "no children are read";
    quiet->Draw(recorder.get());
    // Ending the batch flushes anything queued, so an empty list really means that nothing was
    // drawn.
    recorder.get()->EndBatch();
    EXPECT_TRUE(recorder.device.draws.empty());

    auto box = Read<Invisible>("<Invisible debug='true' color='255,0,0' x='5'/>");
    ASSERT_NE(box, nullptr);
    box->SetAlpha(0.5f);
    EXPECT_EQ(box->GetX(), 5.0f);
    box->Draw(recorder.get());
    recorder.get()->BeginBatch();
    recorder.get()->EndBatch();
    ASSERT_EQ(recorder.device.draws.size(), 1u);
    // The markup gives no size, so the box is widened to one pixel each way to remain visible.
    EXPECT_EQ(recorder.Bounds(0).width, 1.0f);
    EXPECT_EQ(recorder.Bounds(0).height, 1.0f);
    const Opal::Color c = recorder.DrawColors().front();
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 0.0f);
    // The colour string has three components, so the 0.5 comes from the object's own alpha.
    EXPECT_FLOAT_EQ(c.a, 0.5f);
}

TEST_F(GameControlsTest, SimpleObjectWithTransformIgnoreStandsAtItsOwnScreenPosition)
{
    OpalAnimation::DisplayObject parent;
    parent.SetX(100);
    parent.SetY(50);
    parent.SetScaleX(2);
    parent.SetScaleY(2);
    std::unique_ptr<SimpleObject> freeObject = Read<SimpleObject>("<SimpleObject x='10' y='20' transform_ignore='1'/>");
    std::unique_ptr<SimpleObject> boundObject = Read<SimpleObject>("<SimpleObject x='10' y='20'/>");
    // Plain pointers are kept because AddChild takes ownership of both objects.
    SimpleObject* free = freeObject.get();
    SimpleObject* bound = boundObject.get();
    parent.AddChild(std::move(freeObject));
    parent.AddChild(std::move(boundObject));
    const Opal::PointF a = free->LocalToGlobal(Opal::PointF(0, 0));
    const Opal::PointF b = bound->LocalToGlobal(Opal::PointF(0, 0));
    EXPECT_FLOAT_EQ(a.x, 10.0f);
    EXPECT_FLOAT_EQ(a.y, 20.0f);
    // The bound object follows its parent: 100 + 2 * 10 = 120 and 50 + 2 * 20 = 90. The free one
    // keeps its own 10 and 20.
    EXPECT_FLOAT_EQ(b.x, 120.0f);
    EXPECT_FLOAT_EQ(b.y, 90.0f);
}
