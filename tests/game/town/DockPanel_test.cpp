/*
 * Builds docks from XML text, calls their press and click handlers directly and steps time with
 * Run, then checks places, sizes, order, sounds and log lines. The DockTest cases start from one
 * dock with items a, b and c and a recording listener whose answer decides whether a purchase goes
 * through. A press only starts an animation, so final places hold after enough time has been run:
 * 0.6 seconds for a zoom, 0.7 for a purchase. The resize test compares pairs of docks of its own,
 * and the last test uses coloured rectangles to check drawing order and hits.
 */
#include "game/town/DockPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "game/town/DockItem.h"
#include "game/town/MutatorDockItem.h"
#include "game/town/PreviewControl.h"
#include "sources/opal/Animation/controls/ButtonWidget.h"
#include "tests/game/town/TownTestSupport.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/opal/RecordingGraphics.h"

using namespace town_test;

namespace {

// Three items of 100, 120 and 100 in a 500 x 150 dock; the middle one has a
// popup with "Buy" and "Close" and a preview of two pictures.
const char kDock[] = R"(<DockPanel name="Dock" width="500" height="150" margins="10">
  <DockItem name="" width="100" height="80"/>
  <DockBuilding width="120" height="80">
    <Properties><Integer id="popup_width" value="300"/><Integer id="popup_height" value="260"/></Properties>
    <Button name="Buy" width="40" height="20"/>
    <Button name="Close" width="20" height="20"/>
    <PreviewControl name="PreviewB_02"><DisplayObject name="1"/><DisplayObject name="2"/></PreviewControl>
  </DockBuilding>
  <DockItem width="100" height="80"/>
</DockPanel>)";

// Notes down the dock's calls in the order they come, so a test can compare whole vectors. The
// item pointers are not owned here.
class RecordingListener : public DockPanelListener {
public:
    bool OnBuy(DockItem* item) override
    {
        bought.push_back(item);
        return accept;
    }
    void OnItemReturned(DockItem* item) override { returned.push_back(item); }
    // The answer OnBuy gives: true lets the purchase run on to OnItemReturned, false makes the
    // dock zoom the item out and keep its order.
    bool accept = true;
    std::vector<DockItem*> bought;
    std::vector<DockItem*> returned;
};

class DockTest : public TownObjectsTest {
protected:
    DockTest()
    {
        dock = Read<DockPanel>(kDock);
        EXPECT_NE(dock, nullptr);
        dock->InitAll();
        EXPECT_EQ(dock->GetItems().size(), 3u);
        // The three names follow the first order of the dock. They stay with their items when a
        // purchase reorders the list, so later checks can spell out the new order.
        a = dock->GetItems()[0];
        b = dock->GetItems()[1];
        c = dock->GetItems()[2];
        dock->SetListener(&listener);
    }
    // Searches only inside b, the one item of kDock that has buttons. The result is null when the
    // child found is not a ButtonWidget.
    Opal::ButtonWidget* Button(const char* name) { return dynamic_cast<Opal::ButtonWidget*>(b->FindChild(name)); }

    std::unique_ptr<DockPanel> dock;
    DockItem* a = nullptr;
    DockItem* b = nullptr;
    DockItem* c = nullptr;
    RecordingListener listener;
};

}  // namespace

TEST_F(DockTest, ItemsFormACentredBottomAlignedRow)
{
    // The row is 100 + 10 + 120 + 10 + 100 = 340 wide, so it starts at (500 - 340) / 2 = 80. The
    // others follow at 80 + 100 + 10 = 190 and 190 + 120 + 10 = 320.
    EXPECT_FLOAT_EQ(a->GetX(), 80.0f);
    EXPECT_FLOAT_EQ(b->GetX(), 190.0f);
    EXPECT_FLOAT_EQ(c->GetX(), 320.0f);
    for (DockItem* item : dock->GetItems()) {
        // Bottom aligned: 150 - 80 = 70. The rest place is the same because nothing is zoomed yet.
        EXPECT_FLOAT_EQ(item->GetY(), 70.0f);
        EXPECT_FLOAT_EQ(item->restY, 70.0f);
        EXPECT_EQ(item->GetIndex(), -1);
        // The dock listens to its own items, which is why the tests below can stand in for a press
        // by calling the dock's handler with the item.
        EXPECT_EQ(item->GetListener(), dock.get());
    }
    // A plain item is centred at its own size: (500 - 100) / 2 = 200 and (150 - 80) / 2 = 35.
    EXPECT_FLOAT_EQ(a->zoomX, 200.0f);
    EXPECT_FLOAT_EQ(a->zoomY, 35.0f);
    // Here the 300 x 260 popup is centred instead: (500 - 300) / 2 = 100 and (150 - 260) / 2 =
    // -55, so the open popup reaches above the dock's top edge.
    EXPECT_FLOAT_EQ(b->zoomX, 100.0f) << "a dock building centres its popup";
    EXPECT_FLOAT_EQ(b->zoomY, -55.0f);
    EXPECT_EQ(Button("Buy")->GetListener(), dock.get());
    dock->Init();
    EXPECT_EQ(dock->GetItems().size(), 3u) << "a second Init lays nothing out again";
}

TEST_F(DockTest, ZoomingTheMiddleItemShiftsItsNeighboursBy65AndGrowsItsPopup)
{
    dock->OnButtonPressed(b);
    // The zoomed item and the sound change in the call itself, before any time has run. Sound 1
    // goes with opening and sound 2 with closing.
    EXPECT_EQ(dock->GetZoomed(), b);
    EXPECT_EQ(sounds.played, (std::vector<int>{1}));
    Run(*dock, 0.6f);
    // The neighbours close up as a row of their own: 100 + 10 + 100 = 210, starting at (500 - 210)
    // / 2 = 145, with the other at 145 + 110 = 255. That is 80 + 65 and 320 - 65.
    EXPECT_FLOAT_EQ(a->GetX(), 145.0f);
    EXPECT_FLOAT_EQ(c->GetX(), 255.0f);
    EXPECT_FLOAT_EQ(b->GetX(), 100.0f);
    EXPECT_FLOAT_EQ(b->GetZoom(), 1.0f);
    // The item grows from its own 120 x 80 to the popup_width and popup_height of its properties.
    EXPECT_FLOAT_EQ(b->GetWidth(), 300.0f);
    EXPECT_FLOAT_EQ(b->GetHeight(), 260.0f);
    EXPECT_FLOAT_EQ(b->GetAnimationValue(0), 1.0f);

    dock->OnButtonPressed(b);
    EXPECT_EQ(dock->GetZoomed(), b) << "a fully open item ignores presses";
    // The Close button is the way out of a fully open item, as presses on the item no longer
    // count. A growing item is different: a second press closes it.
    dock->OnButtonClicked(Button("Close"));
    EXPECT_EQ(dock->GetZoomed(), nullptr);
    EXPECT_EQ(sounds.played, (std::vector<int>{1, 2}));
    Run(*dock, 0.6f);
    EXPECT_FLOAT_EQ(a->GetX(), 80.0f);
    EXPECT_FLOAT_EQ(b->GetX(), 190.0f);
    EXPECT_FLOAT_EQ(b->GetWidth(), 120.0f);
}

// A dock given a new size (the town's follows the game's width when the
// display mode changes) puts its row, its zoom place and every item where a
// dock of that size from the start has them: at rest, with the middle item
// zoomed, and in the middle of that zoom, which then ends at once.
TEST_F(DockTest, ANewSizeMovesTheRowTheZoomPlaceAndTheItemsAsADockOfThatSizeHasThem)
{
    // The wide text differs from kDock in its size alone. The searched part must match kDock
    // letter for letter: otherwise find gives npos and replace throws std::out_of_range.
    std::string wideText = kDock;
    const std::string size = "width=\"500\" height=\"150\"";
    wideText.replace(wideText.find(size), size.size(), "width=\"800\" height=\"190\"");
    struct Case {
        const char* state;
        float zoomSeconds;  // of the middle item's zoom before the new size; none below 0
    };
    // 0.6 seconds is past the end of the zoom, 0.2 is in the middle of it, and -1 skips the press.
    for (const Case& step : {Case{"at rest", -1.0f}, Case{"zoomed", 0.6f}, Case{"zooming", 0.2f}}) {
        SCOPED_TRACE(step.state);
        const std::unique_ptr<DockPanel> resized = Read<DockPanel>(kDock);
        const std::unique_ptr<DockPanel> wide = Read<DockPanel>(wideText.c_str());
        ASSERT_TRUE(resized && wide);
        resized->InitAll();
        wide->InitAll();
        if (step.zoomSeconds >= 0.0f) {
            resized->OnButtonPressed(resized->GetItems()[1]);
            Run(*resized, step.zoomSeconds);
            wide->OnButtonPressed(wide->GetItems()[1]);
            // The wide dock finishes its zoom even in the "zooming" case, because the new size
            // ends the other dock's zoom at once and has to land on the finished state.
            Run(*wide, 0.6f);
        }
        resized->SetWidth(800.0f);
        resized->SetHeight(190.0f);
        // By the sums used for the first dock, the row now starts at (800 - 340) / 2 = 230, the
        // items rest at 190 - 80 = 110 and the popup opens at x (800 - 300) / 2 = 250.
        resized->EvaluateLayout(false);
        // The two docks hold different item objects, so the wide dock's state is translated to the
        // resized dock's own middle item.
        EXPECT_EQ(resized->GetZoomed(), wide->GetZoomed() != nullptr ? resized->GetItems()[1] : nullptr);
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const DockItem* got = resized->GetItems()[i];
            const DockItem* want = wide->GetItems()[i];
            EXPECT_FLOAT_EQ(got->GetX(), want->GetX());
            EXPECT_FLOAT_EQ(got->GetY(), want->GetY());
            EXPECT_FLOAT_EQ(got->GetZoom(), want->GetZoom());
            EXPECT_FLOAT_EQ(got->GetWidth(), want->GetWidth());
            EXPECT_FLOAT_EQ(got->restX, want->restX);
            EXPECT_FLOAT_EQ(got->restY, want->restY);
            EXPECT_FLOAT_EQ(got->zoomX, want->zoomX);
            EXPECT_FLOAT_EQ(got->zoomY, want->zoomY);
        }
        // Nothing still moves the items to the old places.
        Run(*resized, 0.6f);
        EXPECT_FLOAT_EQ(resized->GetItems()[0]->GetX(), wide->GetItems()[0]->GetX());
        EXPECT_FLOAT_EQ(resized->GetItems()[1]->GetX(), wide->GetItems()[1]->GetX());
    }
}

TEST_F(DockTest, PressingAnotherItemSwitchesWithOneSoundAndAGrowingItemZoomsOutSilently)
{
    dock->OnButtonPressed(a);
    Run(*dock, 0.2f);
    // Drops the sound of the first zoom, so the list shows the switch alone: one opening sound for
    // c and no closing sound for a.
    sounds.played.clear();
    host.now += 1000;
    dock->OnButtonPressed(c);
    EXPECT_EQ(dock->GetZoomed(), c);
    EXPECT_EQ(sounds.played, (std::vector<int>{1}));
    Run(*dock, 0.1f);
    // The next press closes c only while it is still growing; had it opened fully, the press would
    // be ignored and the checks below would mean nothing.
    ASSERT_LT(c->GetZoom(), 1.0f);
    dock->OnButtonPressed(c);
    EXPECT_EQ(dock->GetZoomed(), nullptr);
    EXPECT_EQ(sounds.played.size(), 1u) << "no sound for zooming out the pressed item";
    // Nothing is zoomed any more, so there is nothing to close and the answer is false.
    EXPECT_FALSE(dock->CloseZoomed());
}

// The log says when a zoom has ended (the popup's buttons are then in
// place); a zoom that another press cuts short says nothing.
TEST_F(DockTest, TheLogSaysWhenAnOffersZoomHasEnded)
{
    testsupport::LogCapture log;
    dock->OnButtonPressed(a);
    // A zoom takes more than 0.3 seconds, as the check below shows, so after 0.2 the zoom of a is
    // cut short by the press on c.
    Run(*dock, 0.2f);
    dock->OnButtonPressed(c);
    Run(*dock, 0.3f);
    EXPECT_FALSE(log.contains("zoomed in")) << "the zoom still runs";
    Run(*dock, 0.3f);
    EXPECT_FLOAT_EQ(c->GetZoom(), 1.0f);
    // Offers are numbered from 1 by their place in the dock: c, at index 2, is offer 3.
    EXPECT_EQ(log.count("GAME: DockPanel: offer 3 zoomed in"), 1);
    EXPECT_FALSE(log.contains("offer 1 zoomed in"));
}

TEST_F(DockTest, BuyingTheMiddleItemMovesItToTheEndAndReturnsIt)
{
    dock->OnButtonPressed(b);
    Run(*dock, 0.6f);
    dock->OnButtonClicked(Button("Buy"));
    EXPECT_EQ(listener.bought, (std::vector<DockItem*>{b}));
    // The order changes as soon as the purchase is accepted, before the item has travelled.
    // GetRemoving stays set until the item is back, and meanwhile another Buy does not reach the
    // listener.
    EXPECT_EQ(dock->GetRemoving(), b);
    EXPECT_EQ(dock->GetItems(), (std::vector<DockItem*>{a, c, b}));
    dock->OnButtonClicked(Button("Buy"));
    EXPECT_EQ(listener.bought.size(), 1u) << "no second purchase while the first item is away";
    Run(*dock, 0.7f);
    EXPECT_EQ(listener.returned, (std::vector<DockItem*>{b}));
    EXPECT_EQ(dock->GetRemoving(), nullptr);
    // The rest places 80, 190 and 320 keep their values and are handed out in the new order. A row
    // measured afresh would put b at 190 + 100 + 10 = 300, since c is narrower than b.
    EXPECT_FLOAT_EQ(a->GetX(), 80.0f);
    EXPECT_FLOAT_EQ(c->GetX(), 190.0f);
    EXPECT_FLOAT_EQ(b->GetX(), 320.0f);
    EXPECT_FLOAT_EQ(b->restX, 320.0f);
    EXPECT_FLOAT_EQ(c->restX, 190.0f);
    EXPECT_FLOAT_EQ(b->GetScaleX(), 1.0f);
    EXPECT_TRUE(b->visible) << "its preview has a picture for the next stage";
}

TEST_F(DockTest, ARefusedPurchaseZoomsOutAndAFinishedBuildingStaysHidden)
{
    listener.accept = false;
    dock->OnButtonPressed(b);
    Run(*dock, 0.6f);
    dock->OnButtonClicked(Button("Buy"));
    EXPECT_EQ(dock->GetZoomed(), nullptr);
    EXPECT_EQ(dock->GetRemoving(), nullptr);
    EXPECT_EQ(dock->GetItems(), (std::vector<DockItem*>{a, b, c}));
    Run(*dock, 0.6f);

    listener.accept = true;
    // Moves the preview on before the purchase, so that its two pictures are used up afterwards
    // and b has nothing left to show.
    dynamic_cast<PreviewControl*>(b->FindChild("PreviewB_02"))->SetStage(1);
    dock->OnButtonPressed(b);
    Run(*dock, 0.6f);
    dock->OnButtonClicked(Button("Buy"));
    Run(*dock, 0.7f);
    EXPECT_FALSE(b->visible) << "no picture for the stage after: the building is finished";

    // The next purchase moves the first item behind the last visible one.
    dock->OnButtonPressed(a);
    Run(*dock, 0.6f);
    // Item a has no Buy button, so its removal is started directly.
    dock->RemoveItem(a);
    Run(*dock, 0.7f);
    // The purchase of b left the order a, c, b. Now a goes behind c but stays in front of the
    // hidden b, and the first two places, 80 and 190, pass to c and a.
    EXPECT_EQ(dock->GetItems(), (std::vector<DockItem*>{c, a, b}));
    EXPECT_FLOAT_EQ(c->restX, 80.0f);
    EXPECT_FLOAT_EQ(a->restX, 190.0f);
}

TEST_F(DockTest, ADockItemMutatorWhoseEndIsTheZoomIsDropped)
{
    // Item a rests at zoom 0, which is already this mutator's end, so Start answers false.
    MutatorDockItem same(0.0f, 0.5f, 1, 3);
    same.Bind(a, nullptr);
    EXPECT_FALSE(same.Start());
    MutatorDockItem other(1.0f, 0.5f, 1, 3);
    other.Bind(a, nullptr);
    EXPECT_TRUE(other.Start());
    MutatorDockItem noItem(1.0f, 0.5f, 1, 3);
    // Bound to the dock itself, which is no DockItem, so there is no zoom to drive.
    noItem.Bind(dock.get(), nullptr);
    EXPECT_FALSE(noItem.Start());
    std::unique_ptr<OpalAnimation::Mutator> copy = other.Clone();
    EXPECT_FLOAT_EQ(static_cast<MutatorDockItem*>(copy.get())->GetEndZoom(), 1.0f);
    EXPECT_FLOAT_EQ(static_cast<MutatorDockItem*>(copy.get())->GetTime(), 0.0f);
}

namespace {

// Three offers whose badge and popup are plain rectangles: the badges red,
// the first offer's popup blue, so the recorded draws tell which came last.
const char kBadgedDock[] = R"(<DockPanel width="600" height="400" margins="10">
  <DockBuilding width="150" height="130">
    <Properties><Integer id="popup_width" value="380"/><Integer id="popup_height" value="330"/></Properties>
    <FillRect name="SignNote" bgcolor="255,0,0,255" x="116" y="-12" width="40" height="40"/>
    <FillRect name="Popup" bgcolor="0,0,255,255" width="380" height="330"/>
  </DockBuilding>
  <DockBuilding width="150" height="130">
    <FillRect name="SignNote" bgcolor="255,0,0,255" x="116" y="-12" width="40" height="40"/>
  </DockBuilding>
  <DockBuilding width="150" height="130">
    <FillRect name="SignNote" bgcolor="255,0,0,255" x="116" y="-12" width="40" height="40"/>
  </DockBuilding>
</DockPanel>)";

}  // namespace

TEST_F(TownObjectsTest, TheZoomedOffersPopupIsDrawnAndHitAboveTheRestingOffersBadges)
{
    std::unique_ptr<DockPanel> dock = Read<DockPanel>(kBadgedDock);
    ASSERT_NE(dock, nullptr);
    dock->InitAll();
    ASSERT_EQ(dock->GetItems().size(), 3u);
    DockItem* first = dock->GetItems()[0];
    dock->ZoomIn(first);
    Run(*dock, 0.6f);
    ASSERT_FLOAT_EQ(first->GetZoom(), 1.0f);

    testsupport::RecordingGraphics recorder;
    dock->Render(recorder.get());
    // The colours come in drawing order, so a higher index means drawn later and therefore on top.
    const std::vector<Opal::Color> colours = recorder.DrawColors();
    const auto popup = std::find_if(colours.begin(), colours.end(), [](const Opal::Color& c) { return c.b > 0.5f; });
    ASSERT_NE(popup, colours.end());
    const auto lastBadge =
        std::find_if(colours.rbegin(), colours.rend(), [](const Opal::Color& c) { return c.r > 0.5f; });
    ASSERT_NE(lastBadge, colours.rend());
    // Both sides are indexes from the front. With four colours and the last red at index 2, rend -
    // lastBadge is 3, and less 1 gives 2; the first blue must come after it.
    EXPECT_GT(popup - colours.begin(), colours.rend() - lastBadge - 1) << "a resting badge is drawn over the popup";

    // A press where a resting badge overlaps the popup reaches the popup.
    const Opal::PointF badge = dock->GetItems()[1]->FindChild("SignNote")->LocalToGlobal(Opal::PointF(20.0f, 20.0f));
    // (20, 20) is the middle of the 40 x 40 badge. Its y in the dock is 400 - 130 - 12 + 20 = 278,
    // inside the popup's span from (400 - 330) / 2 = 35 to 365.
    OpalAnimation::DisplayObject* hit =
        dock->FindChildAt(static_cast<int>(badge.x), static_cast<int>(badge.y), false, true);
    ASSERT_NE(hit, nullptr);
    // The answer is the zoomed item itself, not the Popup rectangle inside it.
    EXPECT_EQ(hit, first);
    EXPECT_EQ(dock->GetItems(), (std::vector<DockItem*>{first, dock->GetItems()[1], dock->GetItems()[2]}))
        << "the dock order stays";
}
