// A screen of controls read from a document, set to known values and drawn
// on the OpenGL back end through the widget manager, then read back from the
// frame: solid regions exactly, edges within 2 per channel.

#include "tests/support/gl/GLTestSupport.h"

#include <memory>
#include <string>

#include "sources/opal/Animation/controls/Checkbox.h"
#include "sources/opal/Animation/controls/ScrollbarWidget.h"
#include "sources/opal/Animation/controls/Slider.h"
#include "sources/opal/Animation/displayobject/DisplayObjectReader.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/graphics/Graphics.h"
#include "tests/support/opal/GLAppFixture.h"
#include "tests/support/opal/TestEventRegistry.h"

using namespace gltest;

namespace {

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kYellow{255, 255, 0, 255};
constexpr Rgba kBlack{0, 0, 0, 255};

// The slider's fill has no width, its thumb no x, and the scroll bar's thumb neither y nor height,
// so the pixels expected below depend on what the controls work out from their values. The two
// list rows are 60 high each, 120 together, to overflow a list of 100.
const char kScreen[] = R"(<DisplayObject name='screen' width='1024' height='768'>
  <Slider name='volume' x='100' y='100' width='200' height='20'>
    <FillRect tags='fill' x='0' y='0' height='20' color='0,255,0'/>
    <FillRect tags='thumb' y='0' width='20' height='20' color='255,0,0'/>
  </Slider>
  <Scrollbar name='bar' x='400' y='100' width='20' height='200'>
    <FillRect x='0' y='0' width='20' height='200' color='0,0,255'/>
    <FillRect tags='thumb' x='0' width='20' color='255,255,0'/>
  </Scrollbar>
  <Checkbox name='sound' x='500' y='100' width='40' height='40'>
    <FillRect tags='checked' x='0' width='40' height='40' color='0,255,0'/>
    <FillRect tags='unchecked' x='0' width='40' height='40' color='255,0,0'/>
  </Checkbox>
  <ListWidget name='list' x='600' y='100' width='200' height='100' prototype='FillRect'>
    <ListItems><li width='200' height='60' color='255,0,0'/><li width='200' height='60' color='0,0,255'/></ListItems>
  </ListWidget>
</DisplayObject>)";

class ControlsScreenTest : public testsupport::GLAppFixture<> {
protected:
    ::testing::AssertionResult Solid(int x1, int y1, int x2, int y2, Rgba c)
    {
        // Both ranges are half-open, so x2 and y2 themselves are not read. The scan stops at the
        // first wrong pixel and reports its place; near with tolerance 0 only supplies the wording
        // of the failure.
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x) {
                const Rgba got = readPixel(x, y, kHeight);
                if (got != c)
                    return ::testing::AssertionFailure()
                           << "at (" << x << ", " << y << ") " << near(got, c, 0).message();
            }
        return ::testing::AssertionSuccess();
    }
    testsupport::TestEventRegistry registry;
};

}  // namespace

TEST_F(ControlsScreenTest, SliderScrollBarCheckBoxAndClippedList)
{
    Opal::WidgetManager manager;
    manager.SetWidth(1024.0f);
    manager.SetHeight(768.0f);
    // The size leaves out the literal's closing zero byte, which is not part of the document.
    std::unique_ptr<OpalAnimation::DisplayObject> screen = OpalAnimation::ReadDisplayObjectBytes(
        reinterpret_cast<const unsigned char*>(kScreen), sizeof kScreen - 1, Opal::DOMDOC_XML, nullptr);
    ASSERT_NE(screen, nullptr);
    // The raw pointer is taken first because the move below empties screen; from then on the tree
    // is reached through root.
    OpalAnimation::DisplayObject* root = screen.get();
    manager.AddChild(std::move(screen));
    root->InitAll();

    auto* slider = dynamic_cast<Opal::Slider*>(root->FindChild("volume"));
    auto* bar = dynamic_cast<Opal::ScrollbarWidget*>(root->FindChild("bar"));
    auto* box = dynamic_cast<Opal::Checkbox*>(root->FindChild("sound"));
    // dynamic_cast gives null both for a missing child and for one of another class, so this stops
    // the test before the pointers are used.
    ASSERT_TRUE(slider != nullptr && bar != nullptr && box != nullptr);
    // Half of the 200-pixel slider that starts at x 100 puts the value point at x 200, so the
    // 20-pixel thumb covers 190 to 210.
    slider->SetValue(0.5f, false);
    bar->SetMaximum(100.0f);
    bar->SetPageSize(25.0f);
    bar->SetValue(50.0f);
    box->SetChecked(true, false);

    Opal::Graphics g(true);
    manager.Events().Draw(&g);
    g.EndBatch();

    // Slider: the fill to the value point, the thumb centred on it.
    EXPECT_TRUE(Solid(102, 102, 188, 118, kGreen));
    EXPECT_TRUE(Solid(192, 102, 208, 118, kRed));
    EXPECT_TRUE(Solid(212, 102, 298, 118, kBlack));
    // Scroll bar: a 50.5-pixel thumb from 100.17 down the 200-pixel track.
    EXPECT_TRUE(Solid(402, 102, 418, 198, kBlue));
    // On the screen the thumb runs from 100 + 100.17 = 200.17 to 250.67. The solid checks keep
    // clear of both ends, and row 251 below is the first one wholly past the thumb.
    EXPECT_TRUE(Solid(402, 202, 418, 249, kYellow));
    EXPECT_TRUE(Solid(402, 252, 418, 298, kBlue));
    // Check box: only the checked movie shows.
    EXPECT_TRUE(Solid(502, 102, 538, 138, kGreen));
    // List: two stacked rows clipped to the list's 100 pixels.
    EXPECT_TRUE(Solid(602, 102, 798, 158, kRed));
    EXPECT_TRUE(Solid(602, 162, 798, 198, kBlue));
    // Unclipped, the second row would run from y 160 to 220, so blue in rows 202 to 219 would mean
    // that the clip failed.
    EXPECT_TRUE(Solid(602, 202, 798, 260, kBlack));
    // Edges within 2.
    EXPECT_TRUE(near(readPixel(410, 200, kHeight), kYellow));
    EXPECT_TRUE(near(readPixel(410, 251, kHeight), kBlue));
    EXPECT_TRUE(near(readPixel(189, 110, kHeight), kGreen));
    EXPECT_TRUE(near(readPixel(700, 199, kHeight), kBlue));
}
