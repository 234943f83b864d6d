/*
 * Checks how a slider turns pointer positions into a value from 0 to 1, how it places its thumb or
 * fill, and what its listener hears. MakeSlider() puts a 200-pixel slider at x = 100, so the value
 * under the pointer is (x - 100) / 200, less any offset kept from grabbing the thumb. Most input
 * goes through stage events; the zero-length and vertical sliders are called directly with local
 * coordinates.
 */
#include "sources/opal/Animation/controls/Slider.h"

#include <cmath>

#include "sources/opal/Animation/drawables/FillRect.h"
#include "tests/sources/opal/Animation/controls/ControlsTestSupport.h"

using Opal::Slider;

namespace controls_test {
namespace {

class SliderTest : public ControlsTest {
protected:
    // A 200 x 20 slider at (100, 100) with a 20-pixel thumb.
    Slider* MakeSlider(float length = 200.0f, bool withThumb = true)
    {
        auto slider = std::make_unique<Slider>("volume", &listener);
        if (withThumb) {
            auto thumb = std::make_unique<OpalAnimation::FillRect>();
            thumb->AddTag("thumb");
            thumb->SetWidth(20);
            thumb->SetHeight(20);
            thumb->SetLayout("");
            thumb->SetFillParent(false);
            thumbObject = thumb.get();
            slider->AddChild(std::move(thumb));
        }
        Slider* s = Place(std::move(slider), 100, 100, length, 20);
        s->InitAll();
        return s;
    }
    OpalAnimation::DisplayObject* thumbObject = nullptr;
};

TEST_F(SliderTest, TrackPressJumpsToThreeQuartersAndTheDragFollows)
{
    Slider* s = MakeSlider();
    // The thumb is centred on the value point, so at value 0 half of its 20 pixels lies outside
    // the slider.
    EXPECT_FLOAT_EQ(thumbObject->GetX(), -10.0f);
    // 150 pixels along 200 give 0.75, and the thumb starts at 150 - 10 = 140.
    Events().MouseMove(250, 110);
    Events().MouseDown(250, 110, 1);
    EXPECT_EQ(listener.Take(), (Log{"Slider(volume,0.75)"}));
    EXPECT_FLOAT_EQ(thumbObject->GetX(), 140.0f);
    Events().MouseMove(200, 110);
    Events().MouseUp(200, 110, 1);
    // The move reports 0.5, and the release reports the same value once more.
    EXPECT_EQ(listener.Take(), (Log{"Slider(volume,0.5)", "Slider(volume,0.5)"}));
    EXPECT_FLOAT_EQ(s->GetValue(), 0.5f);
}

TEST_F(SliderTest, ThumbGrabKeepsItsOffsetAndDragsClampWithoutRepeating)
{
    Slider* s = MakeSlider();
    s->SetValue(0.5f, false);
    listener.logByName = true;
    // The value point is at 200 + 100; press 5 pixels right of it.
    Events().MouseMove(205, 110);
    Events().MouseDown(205, 110, 1);
    // Grabbing the thumb leaves the value alone. The log also shows that SetValue() with false as
    // its second argument stayed silent.
    EXPECT_TRUE(listener.Take().empty());
    EXPECT_FLOAT_EQ(s->GetValue(), 0.5f);
    // The grab offset of 5 is taken off: 225 - 5 - 100 = 120, and 120 / 200 = 0.6. Without it the
    // thumb would jump on the first move.
    Events().MouseMove(225, 110);
    EXPECT_FLOAT_EQ(s->GetValue(), 0.6f);
    listener.Take();
    // Past the end, far outside: clamped, reported once, the drag continues.
    Events().MouseMove(600, 400);
    Events().MouseMove(700, 400);
    EXPECT_EQ(listener.Take(), (Log{"SliderByName(volume,1)", "Slider(volume,1)"}));
    EXPECT_EQ(manager->GetPressedWidget(), s);
    // The offset survives the clamping at both ends: 45 - 5 - 100 is below zero and gives 0, then
    // 155 - 5 - 100 = 50 gives 0.25.
    Events().MouseMove(45, 110);
    EXPECT_FLOAT_EQ(s->GetValue(), 0.0f);
    Events().MouseMove(155, 110);
    EXPECT_FLOAT_EQ(s->GetValue(), 0.25f);
}

TEST_F(SliderTest, ZeroLengthSliderPressedAndDraggedStaysAtZero)
{
    Slider* s = MakeSlider(0.0f, false);
    s->SetWidth(0.0f);
    s->SetValue(0.4f, false);
    // A zero-width slider is not hit; press it through the manager's capture.
    s->MouseDown(0, 0, 1, 1);
    // A length of zero cannot divide the position, so the press sets 0 instead of keeping 0.4 or
    // giving NaN.
    EXPECT_FLOAT_EQ(s->GetValue(), 0.0f);
    s->MouseDrag(30, 0);
    EXPECT_FLOAT_EQ(s->GetValue(), 0.0f);
    EXPECT_FALSE(std::isnan(s->GetValue()));
}

TEST_F(SliderTest, VerticalSliderUsesYAndWritesHorizFalse)
{
    std::unique_ptr<OpalAnimation::DisplayObject> read = Read(
        "<Slider name='v' horiz='false' width='20' height='100'><FillRect tags='fill' width='20' height='0' "
        "layout=''/></Slider>");
    auto* s = dynamic_cast<Slider*>(read.get());
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->IsHorizontal());
    s->InitAll();
    // The fill grows with the value along y: 0.3 x 100 = 30.
    s->SetValue(0.3f, false);
    OpalAnimation::DisplayObject* fill = s->FindChildByTag("fill");
    ASSERT_NE(fill, nullptr);
    EXPECT_FLOAT_EQ(fill->GetHeight(), 30.0f);
    // y = 80 of 100 gives 0.8; had x been used, 5 of 20 would give 0.25.
    s->MouseDown(5, 80, 1, 1);
    EXPECT_FLOAT_EQ(s->GetValue(), 0.8f);
    EXPECT_NE(displayobject_test::WriteObject(*s, 0).find("horiz=\"0\""), std::string::npos);
}

}  // namespace
}  // namespace controls_test
