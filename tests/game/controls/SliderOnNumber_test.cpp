/*
 * Checks the conversion between a slider position from 0 to 1 and a whole number described by a
 * table of ranges, and then the control that joins the two to a label and a pop-up. Moving the
 * slider updates the number and the text, and setting a number moves the slider, which gives the
 * same number back. The control registers for mouse events while it is open and drops them when it
 * closes.
 */
#include "game/controls/SliderOnNumber.h"

#include <gtest/gtest.h>

#include "sources/opal/Animation/drawables/Label.h"
#include "tests/game/controls/ControlsTestSupport.h"
#include "tests/support/opal/TestEventRegistry.h"

using controls_test::GameControlsTest;

namespace {

class SliderOnNumberTest : public GameControlsTest {
protected:
    // The attributes are inserted into the control's own tag, and the slider and label are always
    // present. The result is initialised, or null if reading failed.
    std::unique_ptr<SliderOnNumber> Make(const std::string& attributes)
    {
        auto s = Read<SliderOnNumber>("<SliderOnNumber width='40' height='20' " + attributes +
                                      "><Slider name='track' width='100' height='10'/><Label name='value'/>"
                                      "</SliderOnNumber>");
        if (s)
            s->InitAll();
        return s;
    }
    // The placeholder text keeps a missing label distinct from a label with empty text.
    static KString LabelText(SliderOnNumber& s)
    {
        auto* label = dynamic_cast<OpalAnimation::Label*>(s.FindChild("value"));
        return label != nullptr ? label->GetText() : KString("<no label>");
    }
    testsupport::TestEventRegistry events;
};

}  // namespace

TEST_F(SliderOnNumberTest, RangeTablesMapPositionsToNumbersAndBack)
{
    struct Case {
        const char* range;
        float position;
        int number;
    };
    // In "0,10;10,100" the spans are 10 and 90, so the first range ends at 0.1. Position 0.55 is
    // halfway through the second: 10 + 0.5 * 90 = 55. Stray semicolons add no ranges, "5,5" has no
    // span and gives 5 everywhere, and the falling "10,0" gives 7.5 at 0.25, cut to 7.
    const Case cases[] = {
        {"0,10;10,100", 0.05f, 5}, {"0,10;10,100", 0.55f, 55}, {";0,10;;10,100;", 0.05f, 5}, {"5,5", 0.0f, 5},
        {"5,5", 0.7f, 5},          {"10,0", 0.25f, 7},         {"0,10;10,100", 1.0f, 100},   {"0,100", 0.5f, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.range) + " at " + std::to_string(c.position));
        const std::vector<RangeSegment> table = ParseRangeTable(c.range);
        EXPECT_EQ(RangeNumberAt(table, c.position), c.number);
    }
    const std::vector<RangeSegment> table = ParseRangeTable("0,10;10,100");
    ASSERT_EQ(table.size(), 2u);
    // The position held by a segment is where it ends, so the last one ends at 1.
    EXPECT_FLOAT_EQ(table[0].position, 0.1f);
    EXPECT_FLOAT_EQ(table[1].position, 1.0f);
    // The position stands for 55.5, half a step above 55: 0.1 + 0.9 * 45.5 / 90 = 0.555. Because
    // fractions are dropped on the way back, that margin keeps a rounding error from turning 55
    // into 54.
    EXPECT_NEAR(RangePositionOf(table, 55), 0.555f, 1e-6f);
    EXPECT_EQ(RangeNumberAt(table, RangePositionOf(table, 55)), 55);
    EXPECT_EQ(RangePositionOf(table, 101), 0.0f) << "a number outside every segment";
    // The reverse lookup expects rising ranges, so even 5 is not found between 10 and 0, and the
    // answer is the start of the slider.
    EXPECT_EQ(RangePositionOf(ParseRangeTable("10,0"), 5), 0.0f) << "a falling segment holds no number";
}

TEST_F(SliderOnNumberTest, TheSliderDrivesTheNumberAndTheLabel)
{
    auto s = Make("RANGE='0,10;10,100' transparent_click='true'");
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->GetSlider(), nullptr);
    EXPECT_TRUE(s->GetTransparentClick());
    EXPECT_EQ(s->GetNumber(), 0);
    EXPECT_EQ(LabelText(*s), "0");
    s->NumberToPosition(55);
    EXPECT_NEAR(s->GetSlider()->GetValue(), 0.555f, 1e-6f);
    EXPECT_EQ(s->GetNumber(), 55);
    EXPECT_EQ(LabelText(*s), "55");
    s->GetSlider()->SetValue(0.05f, true);
    EXPECT_EQ(s->GetNumber(), 5);

    auto clone = std::unique_ptr<OpalAnimation::DisplayObject>(s->Clone(true));
    auto* copy = dynamic_cast<SliderOnNumber*>(clone.get());
    ASSERT_NE(copy, nullptr);
    copy->InitAll();
    ASSERT_NE(copy->GetSlider(), nullptr);
    EXPECT_NE(copy->GetSlider(), s->GetSlider());
    copy->NumberToPosition(20);
    EXPECT_EQ(copy->GetNumber(), 20);
    EXPECT_EQ(LabelText(*copy), "20");
    EXPECT_EQ(s->GetNumber(), 5) << "the original keeps its own number";
}

TEST_F(SliderOnNumberTest, AnEmptyRangeReadsZero)
{
    // Segments of nothing but spaces are dropped, leaving an empty table that the conversions must
    // accept.
    auto s = Make("range=' ; ;'");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->GetRange().empty());
    EXPECT_EQ(s->GetNumber(), 0);
    s->GetSlider()->SetValue(0.7f, true);
    EXPECT_EQ(s->GetNumber(), 0);
    // With no range to search, the slider goes back from 0.7 to 0.
    s->NumberToPosition(30);
    EXPECT_EQ(s->GetSlider()->GetValue(), 0.0f);
}

TEST_F(SliderOnNumberTest, ASingleClickPopsTheSliderOpenAndAWheelTurnClosesIt)
{
    auto s = Make("");
    ASSERT_NE(s, nullptr);
    Opal::Slider* slider = s->GetSlider();
    s->Update(0.01f);
    EXPECT_FLOAT_EQ(slider->GetAlpha(), 0.0f);
    EXPECT_FLOAT_EQ(slider->GetScaleX(), 0.2f);
    EXPECT_FALSE(slider->GetMouseVisible());
    EXPECT_FALSE(s->GetPopUp().IsAnimating());

    // The last argument is the click count. IsClosing is also true for a pop-up resting closed, so
    // it shows here that nothing was opened.
    s->MouseDown(1, 1, 1, 2);
    EXPECT_TRUE(s->GetPopUp().IsClosing()) << "a double click does not toggle";
    s->MouseDown(1, 1, 1, 1);
    EXPECT_FALSE(s->GetPopUp().IsClosing());
    EXPECT_TRUE(slider->GetMouseVisible());
    // Opening takes 0.2 seconds, so this is the halfway point. Alpha grows evenly to 0.5, while an
    // even scale would be 0.2 + 0.8 * 0.5 = 0.6 and the pop must already be larger.
    s->Update(0.1f);
    EXPECT_FLOAT_EQ(slider->GetAlpha(), 0.5f);
    EXPECT_GT(slider->GetScaleX(), 0.2f + 0.8f * 0.5f) << "the back-out pop runs ahead";
    s->Update(0.1f);
    EXPECT_FLOAT_EQ(slider->GetAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(slider->GetScaleX(), 1.0f);

    ASSERT_EQ(events.masks.size(), 1u);
    Opal::EventListener* listener = events.masks.begin()->first;
    EXPECT_EQ(events.masks.begin()->second, Opal::EventListener::kMouseEvents);
    listener->MouseWheel(1);
    EXPECT_TRUE(s->GetPopUp().IsClosing());
    // Closing sets the mask to 0 but leaves the entry in the registry, which is why it can still
    // be read here.
    EXPECT_EQ(events.masks.begin()->second, 0u);
    EXPECT_FALSE(slider->GetMouseVisible());
}
