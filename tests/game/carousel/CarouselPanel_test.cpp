/*
 * Drives a CarouselPanel through document attributes, simulated mouse input and fixed 1/60 s
 * frames, then checks slots, positions, motion states and the order of callbacks.
 * CarouselTest::Make builds the panel from an XML string, fills it with items that write to one
 * shared log and attaches a recording listener. The tests then scroll, swipe or drag, and mostly
 * run frames until rest before they look at the centred item. Two times are kept apart: the
 * scripted clock, which moves only when a test adds to it, and the frame time handed to Update.
 * Direction 0 moves the items left, 1 moves them right.
 */
#include "game/carousel/CarouselPanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/document/DOM.h"
#include "tests/support/opal/TestLayoutServices.h"

namespace {

using Log = std::vector<std::string>;

// A carousel whose clock the test moves.
class ScriptedCarousel : public CarouselPanel {
public:
    // Milliseconds. RunUntilRest does not advance it, so only Drag and the tests themselves decide
    // how fast a gesture looks.
    uint32_t now = 1000;

protected:
    uint32_t Now() const override { return now; }
};

// An item that logs its hooks as "<name>.<hook>".
class LoggingItem : public CarouselItem {
public:
    // The log belongs to the fixture and is shared by the items, so hooks of different items keep
    // their relative order in it.
    explicit LoggingItem(Log* target) : log(target) {}
    void OnClicked() override { Add("Clicked"); }
    void OnPressed() override { Add("Pressed"); }
    void OnReleased() override { Add("Released"); }
    void OnPressCancelled() override { Add("Cancelled"); }

private:
    void Add(const char* hook) { log->push_back(std::string(GetName().c_str()) + "." + hook); }
    Log* log;
};

// Records panel events as "<event>(<item name>)"; the two scroll events carry no item and are
// logged as bare words.
class LoggingListener : public CarouselPanelListener {
public:
    void OnItemClicked(CarouselPanel*, CarouselItem* item) override { Add("Clicked", item); }
    void OnItemPressed(CarouselPanel*, CarouselItem* item) override { Add("Pressed", item); }
    void OnItemCentered(CarouselPanel*, CarouselItem* item) override { Add("Centered", item); }
    void OnScrollStopped(CarouselPanel*) override { log.push_back("Stopped"); }
    void OnScrollStarted(CarouselPanel*) override { log.push_back("Started"); }
    // Swapping empties the log, so each call returns just the events since the previous one. Tests
    // also call it and drop the result to forget earlier events.
    Log Take()
    {
        Log out;
        out.swap(log);
        return out;
    }
    Log log;

private:
    void Add(const char* what, CarouselItem* item)
    {
        log.push_back(std::string(what) + "(" + item->GetName().c_str() + ")");
    }
};

std::unique_ptr<Opal::DOMDoc> Parse(const std::string& xml)
{
    return std::unique_ptr<Opal::DOMDoc>(
        Opal::DOMDoc::FromBytes(reinterpret_cast<const unsigned char*>(xml.data()), xml.size(), Opal::DOMDOC_XML));
}

Opal::DOMNodeIterator FirstElement(Opal::DOMDoc& doc)
{
    // The root is the document node, not the element, so the search goes through its children and
    // skips those that are not elements. A document without an element gives an empty iterator.
    const Opal::DOMNodeIterator root = doc.GetRoot();
    for (const Opal::DOMNodeIterator& e : Opal::Children(root))
        if (e.GetType() == Opal::DOMNODE_ELEMENT)
            return e;
    return {};
}

// A 600 x 200 carousel at the origin with 100 x 100 logging items named
// i0, i1, ...; with 3 shown the slot centres are -25, 121.6, 300, 478.4, 625.
class CarouselTest : public ::testing::Test {
protected:
    CarouselTest() {}

    // Replaces the previous panel, so pointers from Item() die with the next call. The item and
    // listener logs are not cleared here; tests that call this in a loop empty the log they
    // compare.
    ScriptedCarousel& Make(int count, const std::string& attributes = "")
    {
        auto doc = Parse("<CarouselPanel name='c' width='600' height='200' " + attributes + "/>");
        panel = std::make_unique<ScriptedCarousel>();
        panel->ParseDOM(FirstElement(*doc), nullptr);
        for (int i = 0; i < count; ++i) {
            // Items go in after ParseDOM and before InitAll. While the attributes are parsed there
            // is no item yet, so a start item can only be put in the middle later.
            auto item = std::make_unique<LoggingItem>(&itemLog);
            item->SetName(("i" + std::to_string(i)).c_str());
            item->SetWidth(100.0f);
            item->SetHeight(100.0f);
            panel->AddChild(std::move(item));
        }
        panel->InitAll();
        // Attached after InitAll, so whatever happens during set-up stays out of the listener's
        // log.
        panel->SetListener(&listener);
        return *panel;
    }

    CarouselItem* Item(int i) const { return panel->GetItem(i); }
    std::vector<int> Slots() const
    {
        std::vector<int> out;
        for (CarouselItem* item : panel->GetItems())
            out.push_back(item->GetSlot());
        return out;
    }
    // The cast drops the fraction: a centre at 121.646 reads as 121. The tests compare only the
    // middle slot this way, whose centre is exactly 300.
    static int CentreX(const CarouselItem* item) { return static_cast<int>(item->GetX() + item->GetWidth() / 2); }

    // Frames of 1/60 s until the carousel rests; false when it never does.
    bool RunUntilRest(int maxFrames = 3000)
    {
        for (int i = 0; i < maxFrames; ++i) {
            // Tested before each Update, so a carousel already at rest gets no extra frame. The
            // default limit of 3000 frames stands for 50 s of running.
            if (panel->GetMotion() == kMotionRest)
                return true;
            panel->Update(1.0f / 60.0f);
        }
        // The last Update of the loop may be the one that brings the carousel to rest.
        return panel->GetMotion() == kMotionRest;
    }
    // A slow drag from x0 to x1 in steps of `step` pixels at the panel's middle height.
    void Drag(int x0, int x1, int step)
    {
        // Presses and moves but does not release; the caller sends MouseUp. Drag(300, 330, 10)
        // presses at 300, moves to 310, 320 and 330, and adds 60 ms to the clock. The end point is
        // reached exactly only when the distance is a multiple of the step.
        panel->MouseDown(x0, 100);
        const int sign = x1 > x0 ? 1 : -1;
        for (int x = x0 + sign * step; sign * (x1 - x) >= 0; x += sign * step) {
            panel->now += 20;
            panel->MouseDrag(x, 100);
        }
    }

    // Declared before the panel, so it exists before a panel is built and is destroyed after it.
    testsupport::TestLayoutServices layout;
    std::unique_ptr<ScriptedCarousel> panel;
    Log itemLog;
    LoggingListener listener;
};

TEST_F(CarouselTest, DocumentKeysAndTheDefaultHiddenScale)
{
    struct Case {
        const char* attributes;
        int shown;
        float hidden;
        bool looped;
    };
    // An even count is raised to the next odd one, which gives the carousel a middle slot: 4
    // becomes 5. The expected hidden scale continues the fall from front to back by one more slot:
    // with 1.0 and 0.75 and 3 shown, the fall is 0.25 per slot and 0.75 - 0.25 = 0.5; with 5 shown
    // it is 0.125 and 0.75 - 0.125 = 0.625. An explicit hidden_scale replaces this.
    const Case cases[] = {
        {"", 3, 0.5f, true},
        {"items_shown='4'", 5, 0.625f, true},
        {"ITEMS_SHOWN='5' front_scale='1.0' back_scale='0.75'", 5, 0.625f, true},
        // One or no shown item: the division is by 1, never by 0.
        {"items_shown='1'", 1, 0.5f, true},
        {"items_shown='0'", 1, 0.5f, true},
        {"items_shown='1' front_scale='0.75'", 1, 0.75f, true},
        {"items_shown='5' hidden_scale='0.3'", 5, 0.3f, true},
        {"looped='false'", 3, 0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        CarouselPanel& p = Make(0, c.attributes);
        EXPECT_EQ(c.shown, p.GetItemsShown());
        EXPECT_FLOAT_EQ(c.hidden, p.GetHiddenScale());
        EXPECT_EQ(c.looped, p.IsLooped());
        EXPECT_EQ(kMotionRest, p.GetMotion());
    }
}

TEST_F(CarouselTest, SlotTableCentresTheMiddleAndPutsTheHiddenSlotsBeyondTheEdges)
{
    CarouselPanel& p = Make(5);
    ASSERT_EQ(5, p.GetSlotCount());
    EXPECT_NEAR(106.25f, p.GetSpacing(), 1e-3f);
    const float xs[] = {-25.0f, 121.646f, 300.0f, 478.354f, 625.0f};
    const float scales[] = {0.5f, 0.75f, 1.0f, 0.75f, 0.5f};
    const float alphas[] = {0.0f, 1.0f, 1.0f, 1.0f, 0.0f};
    const int zs[] = {0, 1, 2, 1, 0};
    // Slot numbers start at -1, the left hidden slot, and end at 3, the right one, while the
    // arrays start at 0; hence s + 1. Slots 0 to 2 are the shown ones.
    for (int s = -1; s <= 3; ++s) {
        SCOPED_TRACE(s);
        const CarouselSlot slot = p.GetSlot(s);
        EXPECT_NEAR(xs[s + 1], slot.x, 0.5f);
        EXPECT_FLOAT_EQ(100.0f, slot.y);
        EXPECT_FLOAT_EQ(scales[s + 1], slot.scale);
        EXPECT_FLOAT_EQ(alphas[s + 1], slot.alpha);
        EXPECT_EQ(zs[s + 1], slot.z_order);
    }
    // Outside the table the nearest entry answers.
    EXPECT_FLOAT_EQ(p.GetSlot(-1).x, p.GetSlot(-7).x);
    // Clamping matters because items may sit outside the table: item 4 starts in slot 4, one
    // beyond the last entry.
    EXPECT_FLOAT_EQ(p.GetSlot(3).x, p.GetSlot(9).x);

    // Item i starts in slot i: item 1 (the middle of 3) is centred.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), Slots());
    EXPECT_EQ(300, CentreX(Item(1)));
    EXPECT_EQ(Item(1), p.GetCenterItem());
    EXPECT_EQ(kCarouselCentered, Item(1)->GetState());
    EXPECT_EQ(kCarouselShown, Item(0)->GetState());
    EXPECT_EQ(kCarouselShown, Item(3)->GetState());  // slot n counts as shown
    EXPECT_EQ(kCarouselHidden, Item(4)->GetState());
    EXPECT_TRUE(Item(2)->visible);
    // State and visibility differ here: the item in slot 3 counts as shown, yet that slot has
    // alpha 0 and the item is not visible.
    EXPECT_FALSE(Item(3)->visible);
    EXPECT_EQ(1, Item(1)->GetIndex());
}

TEST_F(CarouselTest, StartItemAboveZeroIsCentredAndZeroLeavesTheLayout)
{
    // Both 0 and an index beyond the five items keep the initial layout, in which item 1 is in the
    // middle. So item 0 cannot be asked for as the start item through this attribute.
    Make(5, "start_item='0'");
    EXPECT_EQ(Item(1), panel->GetCenterItem());
    Make(5, "start_item='3'");
    EXPECT_EQ(Item(3), panel->GetCenterItem());
    EXPECT_EQ(300, CentreX(Item(3)));
    Make(5, "start_item='9'");
    EXPECT_EQ(Item(1), panel->GetCenterItem());
}

TEST_F(CarouselTest, LoopingCarouselMovesTheItemLeavingOneSideToTheOtherHiddenSlot)
{
    Make(5);
    // Item 3 goes from slot 3 to the middle slot 1, so the items shift by -2 and item 0 ends in
    // slot -2, beyond the left hidden slot.
    panel->ScrollToItem(3, false);
    EXPECT_EQ((std::vector<int>{-2, -1, 0, 1, 2}), Slots());
    // Item 0 left on the left; the next step to the left brings it back from
    // the right's hidden slot.
    ASSERT_TRUE(panel->BeginStep(0));
    // The wrap happens when the step begins, not when it is committed: item 0 jumps from -2 to 3
    // first and then has slot 2 as its target. It therefore enters from the right instead of
    // crossing the panel.
    EXPECT_EQ((std::vector<int>{3, -1, 0, 1, 2}), Slots());
    EXPECT_EQ(2, Item(0)->GetTargetSlot());
    panel->CommitStep();

    // Centring keeps going round: item 0 comes to the middle from the right.
    panel->ScrollToItem(0, false);
    // After the commit item 0 stood in slot 2, one step right of the middle.
    EXPECT_EQ(Item(0), panel->GetCenterItem());
    EXPECT_EQ(300, CentreX(Item(0)));
    for (CarouselItem* item : panel->GetItems())
        EXPECT_TRUE(item->GetSlot() >= -2 && item->GetSlot() <= 3) << item->GetSlot();
}

TEST_F(CarouselTest, LoopingCarouselWithoutMoreItemsThanSlotsNeverWraps)
{
    struct Case {
        int count;
        const char* attributes;
    };
    // Each count is at most the number of shown slots, so no spare item could fill the gap a wrap
    // would leave. IsLooped still reports true; only the wrapping is held back.
    const Case cases[] = {{3, ""}, {2, ""}, {5, "items_shown='5'"}, {1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " " + c.attributes);
        Make(c.count, c.attributes);
        ASSERT_TRUE(panel->IsLooped());
        const std::vector<int> before = Slots();
        // No item jumps to the other side, whichever way the items move.
        for (int d : {0, 1}) {
            // A step may be refused at an end, and then there is nothing to check. A wrap would
            // show as a difference other than 1 between slot and target.
            if (panel->BeginStep(d)) {
                for (CarouselItem* item : panel->GetItems())
                    EXPECT_EQ(1, std::abs(item->GetTargetSlot() - item->GetSlot()));
                // Reversing before the commit makes the step end where it began, so the slots must
                // equal those saved earlier.
                panel->ReverseStep();
                panel->CommitStep();
            }
            EXPECT_EQ(before, Slots());
        }
        // Flung to either end it stops at its last item.
        panel->ScrollToItem(0, false);
        for (int d : {0, 1, 0}) {
            panel->OnSwipe(d, 10.0f);
            ASSERT_TRUE(RunUntilRest());
            ASSERT_NE(nullptr, panel->GetCenterItem());
            const int lowest = panel->GetItems().front()->GetSlot();
            // The front item is item 0. With 3 items and middle slot 1 it may rest between -1,
            // where the last item is in the middle, and 1, where it is there itself.
            EXPECT_GE(lowest, panel->GetMiddleSlot() - c.count + 1);
            EXPECT_LE(lowest, panel->GetMiddleSlot());
        }
    }
}

TEST_F(CarouselTest, FixedCarouselFlungPastItsEndStopsAtOnePointOneTurnsAndSlows)
{
    Make(5, "looped='false'");
    ASSERT_FALSE(panel->IsLooped());
    // The first item is one slot left of the middle: a hard fling right
    // brings it to the middle and on past the edge.
    ASSERT_TRUE(panel->OnSwipe(1, 9.0f));
    float maxPosition = 0.0f;
    bool turned = false;
    for (int frame = 0; frame < 600 && !turned; ++frame) {
        // Taken before Update, since the frame in which the carousel turns both slows it and cuts
        // its speed.
        const float speedBefore = panel->GetSpeed();
        panel->Update(1.0f / 60.0f);
        maxPosition = std::max(maxPosition, panel->GetController().GetPosition());
        if (panel->GetDirection() == 0) {
            turned = true;
            EXPECT_FLOAT_EQ(CarouselController::kEdgeOvershoot, panel->GetController().GetPosition());
            // The frame keeps 0.98 of the speed and the turn keeps 0.6 of that, so 0.588 of the
            // earlier speed is left.
            EXPECT_NEAR(speedBefore * 0.98f * 0.6f, panel->GetSpeed(), 1e-4f);
            // The turn leaves the slots alone: item 0 is still assigned to the middle and only the
            // position within the step lies past the edge.
            EXPECT_EQ(panel->GetMiddleSlot(), Item(0)->GetSlot());
        }
    }
    EXPECT_TRUE(turned);
    EXPECT_LE(maxPosition, CarouselController::kEdgeOvershoot + 1e-6f);
    ASSERT_TRUE(RunUntilRest());
    ASSERT_NE(nullptr, panel->GetCenterItem());
    EXPECT_LE(Item(0)->GetSlot(), panel->GetMiddleSlot());
    // At its first item a fixed carousel refuses a fling further right.
    panel->ScrollToItem(0, false);
    EXPECT_FALSE(panel->OnSwipe(1, 5.0f));
    EXPECT_EQ(kMotionRest, panel->GetMotion());
}

TEST_F(CarouselTest, DragPastTheFixedEdgeIsNotClampedAndSettlesBack)
{
    Make(5, "looped='false'");
    panel->ScrollToItem(0, false);
    Drag(300, 700, 20);
    EXPECT_EQ(kMotionDrag, panel->GetMotion());
    // The overshoot limit holds for a flung carousel only; under the finger the position may go
    // beyond it.
    EXPECT_GT(panel->GetController().GetPosition(), CarouselController::kEdgeOvershoot);
    // The long pause makes the release slow, so it settles the carousel instead of counting as a
    // swipe.
    panel->now += 1000;
    panel->MouseUp(700, 100);
    EXPECT_EQ(kMotionSettle, panel->GetMotion());
    EXPECT_EQ(0, panel->GetDirection());
    ASSERT_TRUE(RunUntilRest());
    EXPECT_EQ(Item(0), panel->GetCenterItem());
    EXPECT_EQ(300, CentreX(Item(0)));
}

TEST_F(CarouselTest, ReleaseBelowFourTenthsOfAStepUndoesIt)
{
    struct Case {
        int dragTo;
        bool undone;
    };
    // 10 pixels of a drag are 10 / 181.25 of a step times a ramp that grows
    // by 0.05 per drag: 16 of them reach 0.375, 17 reach 0.422.
    const Case cases[] = {{330, true}, {460, true}, {470, false}, {500, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dragTo);
        Make(5);
        Drag(300, c.dragTo, 10);
        const float position = panel->GetController().GetPosition();
        EXPECT_EQ(c.undone, position < CarouselController::kUndoBelow) << position;
        panel->now += 1000;
        panel->MouseUp(c.dragTo, 100);
        // Drops the events of the press and the drag, so that the comparison below sees only how
        // the carousel came to rest.
        listener.Take();
        ASSERT_TRUE(RunUntilRest());
        EXPECT_EQ(c.undone ? Item(1) : Item(0), panel->GetCenterItem());
        // Order matters: the stop is reported before the newly centred item. An undone step
        // reports its item too, although that was in the middle before.
        EXPECT_EQ(Log({"Stopped", std::string("Centered(") + (c.undone ? "i1" : "i0") + ")"}), listener.Take());
    }
}

TEST_F(CarouselTest, TapOnTheMiddleItemIsAClickAndOnASideItemScrollsIt)
{
    Make(5);
    panel->MouseDown(300, 100);
    panel->MouseUp(300, 100);
    // The item hears the release before the click, while the listener gets no release event at
    // all.
    EXPECT_EQ(Log({"i1.Pressed", "i1.Released", "i1.Clicked"}), itemLog);
    EXPECT_EQ(Log({"Pressed(i1)", "Clicked(i1)"}), listener.Take());
    itemLog.clear();

    // Slot 2 has its centre at 478.354, so 484 falls on item 2. Only the middle item is clicked; a
    // side item is pressed and released, and then the carousel seeks it.
    panel->MouseDown(484, 100);
    panel->MouseUp(484, 100);
    EXPECT_EQ(Log({"i2.Pressed", "i2.Released"}), itemLog);
    EXPECT_EQ(Log({"Pressed(i2)", "Started"}), listener.Take());
    EXPECT_EQ(kMotionSeek, panel->GetMotion());
    EXPECT_EQ(Item(2), panel->GetTargetItem());
    ASSERT_TRUE(RunUntilRest());
    EXPECT_EQ(Log({"Stopped", "Centered(i2)"}), listener.Take());
    EXPECT_EQ(Item(2), panel->GetCenterItem());
    EXPECT_EQ(300, CentreX(Item(2)));
    // A tap on empty space at rest does nothing.
    itemLog.clear();
    // Items are 100 high around y = 100, so even at full scale they end at 150 and y = 190 misses
    // them.
    panel->MouseDown(10, 190);
    panel->MouseUp(10, 190);
    EXPECT_TRUE(itemLog.empty());
    EXPECT_EQ(kMotionRest, panel->GetMotion());
}

TEST_F(CarouselTest, PressThatTurnsIntoADragIsCancelledNotReleased)
{
    Make(5);
    Drag(300, 420, 10);
    panel->now += 1000;
    panel->MouseUp(420, 100);
    // The cancel takes the place of both release and click; the later MouseUp adds nothing to the
    // log.
    EXPECT_EQ(Log({"i1.Pressed", "i1.Cancelled"}), itemLog);
}

TEST_F(CarouselTest, FastReleaseIsASwipeThatCoastsAndComesToRest)
{
    Make(7);
    panel->MouseDown(300, 100);
    panel->now += 50;
    panel->MouseDrag(260, 100);
    panel->now += 50;
    panel->MouseUp(100, 100);  // 200 pixels in 0.1 s: 2 pixels per ms
    EXPECT_EQ(kMotionCoast, panel->GetMotion());
    EXPECT_EQ(0, panel->GetDirection());
    // Releases and drags after the swipe are ignored.
    panel->MouseUp(100, 100);
    EXPECT_EQ(kMotionCoast, panel->GetMotion());
    ASSERT_TRUE(RunUntilRest());
    ASSERT_NE(nullptr, panel->GetCenterItem());
    EXPECT_NE(Item(1), panel->GetCenterItem());
    EXPECT_EQ(300, CentreX(panel->GetCenterItem()));
}

TEST_F(CarouselTest, AnimatedCentringPlacesItemsAlongTheSplinesEachFrame)
{
    Make(5);
    // Item 3 travels from the right hidden slot 3 through slot 2 to the middle.
    panel->ScrollToItem(3, true);
    float lastX = Item(3)->GetX();
    bool sawEntering = false;
    while (panel->GetMotion() != kMotionRest) {
        panel->Update(1.0f / 60.0f);
        EXPECT_LE(Item(3)->GetX(), lastX + 1e-3f);  // moves left only
        lastX = Item(3)->GetX();
        // Remembered across frames, because the entering state holds for only part of the way and
        // is gone once the item is centred.
        sawEntering = sawEntering || Item(3)->GetState() == kCarouselEntering;
        EXPECT_GE(Item(3)->GetCarouselScale(), 0.5f - 1e-3f);
    }
    EXPECT_TRUE(sawEntering);
    EXPECT_EQ(kCarouselCentered, Item(3)->GetState());
    EXPECT_FLOAT_EQ(1.0f, Item(3)->GetScaleX());
    EXPECT_EQ(Item(3), panel->GetCenterItem());
}

TEST_F(CarouselTest, WrittenElementKeepsTheNonDefaultValues)
{
    Make(5, "items_shown='5' looped='false' min_speed='2'");
    std::unique_ptr<Opal::DOMWriter> writer(Opal::CreateDOMWriter(Opal::DOMDOC_XML));
    panel->WriteDOM(writer.get(), "name");
    // Flushed before the buffer is read as text.
    writer->Flush();
    const std::string text(reinterpret_cast<const char*>(writer->GetBuffer().GetData()),
                           static_cast<std::size_t>(writer->GetBuffer().GetDataSize()));
    EXPECT_NE(std::string::npos, text.find("items_shown=\"5\"")) << text;
    // No start item was given. The written one is the item now in the middle, which with 5 shown
    // slots is item 2 in slot 2.
    EXPECT_NE(std::string::npos, text.find("start_item=\"2\"")) << text;
    // Booleans are read as words such as 'false' but written as digits.
    EXPECT_NE(std::string::npos, text.find("looped=\"0\"")) << text;
    // No closing quote in the pattern, so both "2" and a form with decimals match.
    EXPECT_NE(std::string::npos, text.find("min_speed=\"2")) << text;
    EXPECT_EQ(std::string::npos, text.find("front_scale")) << text;

    // Cloning with false copies the settings but not the five items.
    auto copy = panel->Clone(false);
    auto* copied = dynamic_cast<CarouselPanel*>(copy.get());
    ASSERT_NE(nullptr, copied);
    EXPECT_FALSE(copied->IsLooped());
    EXPECT_EQ(0, copied->GetItemCount());
    EXPECT_EQ(5, copied->GetItemsShown());
}

}  // namespace
