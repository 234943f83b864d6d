/*
 * Drives a bonus button through clicks, drags, touches and a loss of focus, and checks what it
 * tells its drop target, how its parts look and which application events it listens to. Make
 * builds the button with its parts inside the widget manager, and Move, Down and Up then send
 * pointer events through the manager and the button's own listener. The recording target logs the
 * calls it gets; Take hands over the log and starts a new one, so each check sees only what is
 * new. The device data is static and shared by all buttons, so tests that change it have to put it
 * back.
 */
#include "game/bonusbutton/BonusButton.h"

#include <gtest/gtest.h>

#include "sources/opal/app/ScreenScale.h"

#include <memory>
#include <string>
#include <vector>

#include "sources/opal/Animation/drawables/FillRect.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/Animation/mutators/framework/RegisterMutators.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "tests/support/game/RecordingBonusDropTarget.h"
#include "tests/support/opal/TestEventRegistry.h"
#include "tests/support/opal/TestLayoutServices.h"

namespace {

using Log = std::vector<std::string>;
using OpalAnimation::DisplayObject;

constexpr uint32_t kDragFlags = Opal::EventListener::kMouseEvents | Opal::EventListener::kFocusEvents;

// A 80 x 80 "BonusHammer" button at (100, 600) in a real widget manager, with
// a label along its bottom (0, 50, 80 x 30) and a 20 x 20 cursor. Pointer
// events go to the manager and, as the application would send them, to the
// button's listener when its mask held the bit before the event.
class BonusButtonTest : public ::testing::Test {
protected:
    BonusButtonTest()
    {
        OpalAnimation::RegisterAnimationMutators();
        // A fixed device keeps the tests independent of the live values; the default one has no
        // touch mode.
        BonusButton::SetDevice(BonusButtonDevice{});
        manager = std::make_unique<Opal::WidgetManager>();
        manager->width = 1024;
        manager->height = 768;
    }
    ~BonusButtonTest() override
    {
        // Destroys the manager, and with it the button, while the fixed device is still set and
        // the registry and target still exist.
        manager.reset();
        BonusButton::SetDevice(std::nullopt);
    }

    static DisplayObject* AddChild(DisplayObject* parent, std::unique_ptr<DisplayObject> child, const char* name,
                                   float x, float y, float w, float h)
    {
        // Taken before the ownership moves to the parent; it stays valid as long as the parent
        // keeps the child.
        DisplayObject* raw = child.get();
        raw->SetName(name);
        raw->SetLayout("");
        raw->SetX(x);
        raw->SetY(y);
        raw->SetWidth(w);
        raw->SetHeight(h);
        parent->AddChild(std::move(child));
        return raw;
    }
    static std::unique_ptr<DisplayObject> Rect()
    {
        auto rect = std::make_unique<OpalAnimation::FillRect>();
        // Otherwise the part would take its parent's size instead of the one AddChild gives it.
        rect->SetFillParent(false);
        return rect;
    }

    // Builds the button with its named parts, hands it to the manager and initialises it last,
    // when count and drop target are set. The fixture's pointers always refer to the button made
    // last. Without a cursor part the button takes the click-only path.
    BonusButton* Make(int count, bool withCursor = true)
    {
        auto owned = std::make_unique<BonusButton>();
        BonusButton* b = owned.get();
        b->SetName("BonusHammer");
        b->SetZOrder(3);
        counter = static_cast<OpalAnimation::TextArea*>(
            AddChild(b, std::make_unique<OpalAnimation::Label>(), "counter", 50, 0, 30, 20));
        plus = AddChild(b, Rect(), "plus", 50, 0, 20, 20);
        circle = AddChild(b, Rect(), "circle", 0, 0, 80, 50);
        label = AddChild(b, Rect(), "label", 0, 50, 80, 30);
        cursor = withCursor ? AddChild(b, Rect(), "cursor", 0, 0, 20, 20) : nullptr;
        AddChild(manager.get(), std::move(owned), "BonusHammer", 100, 600, 80, 80);
        b->SetCount(count);
        b->SetDropTarget(&target);
        b->InitAll();
        if (cursor != nullptr)
            cursor->SetVisible(false);
        button = b;
        return b;
    }

    // A listener that is not in the registry reads as 0, the same as one that listens to nothing.
    uint32_t Mask() { return registry.masks[&button->GetAppEvents()]; }
    Opal::EventListener& Events() { return manager->Events(); }
    void Move(int x, int y)
    {
        const bool hears = (Mask() & Opal::EventListener::kMouseEvents) != 0;
        Events().MouseMove(x, y);
        if (hears)
            button->GetAppEvents().MouseMove(x, y);
    }
    void Down(int x, int y)
    {
        const bool hears = (Mask() & Opal::EventListener::kMouseEvents) != 0;
        Events().MouseDown(x, y, 1);
        if (hears)
            button->GetAppEvents().MouseDown(x, y, 1);
    }
    void Up(int x, int y)
    {
        // Read before the manager gets the event, because handling it can change the mask. When a
        // click makes the bonus follow the pointer, the button starts listening during this very
        // release, and passing the release on as well would be an event the application never
        // sent.
        const bool hears = (Mask() & Opal::EventListener::kMouseEvents) != 0;
        Events().MouseUp(x, y, 1);
        if (hears)
            button->GetAppEvents().MouseUp(x, y, 1);
    }
    // Presses at the button's centre and drags to (x, y): the drag starts in
    // this move, so the button hears application moves from the next one.
    void PressAndDrag(int x, int y)
    {
        Move(140, 640);
        Down(140, 640);
        Move(x, y);
    }
    // Runs the cursor's mutators in 10 ms steps until none is left; the
    // seconds it took.
    float RunCursorBack(bool* overshot = nullptr)
    {
        float seconds = 0.0f;
        // The limit of 200 steps is 2 s, so a cursor that never arrives ends the loop with a time
        // that fails the tests' limit of about half a second.
        for (int step = 0; step < 200 && cursor->HasMutators(); ++step) {
            cursor->GetMutatorManager()->Update(0.01f);
            seconds += 0.01f;
            // The label centre is (40, 65) in the button; the cursor comes from above.
            if (overshot != nullptr && cursor->GetY() > 65.01f)
                *overshot = true;
        }
        return seconds;
    }
    // Idle means the button is enabled, back at the z order 3 that Make gave it, neither armed nor
    // dragging, and listening to no application events.
    void ExpectIdleLook(int count)
    {
        EXPECT_EQ(button->GetCount(), count);
        EXPECT_FALSE(button->IsDisabled());
        EXPECT_EQ(button->GetZOrder(), 3);
        EXPECT_EQ(Mask(), 0u);
        EXPECT_FALSE(button->IsArmed());
        EXPECT_FALSE(button->IsDragging());
    }

    testsupport::TestEventRegistry registry;
    testsupport::TestLayoutServices layout;
    testsupport::RecordingBonusDropTarget target;
    std::unique_ptr<Opal::WidgetManager> manager;
    BonusButton* button = nullptr;
    OpalAnimation::TextArea* counter = nullptr;
    DisplayObject* plus = nullptr;
    DisplayObject* circle = nullptr;
    DisplayObject* label = nullptr;
    DisplayObject* cursor = nullptr;
};

TEST_F(BonusButtonTest, CountShowsCappedNumberPlusCircleAndDimmedLabel)
{
    struct Case {
        int count;
        const char* text;
        bool counterShown, plusShown, circleShown;
        float labelAlpha;
    };
    // The number stops at 99, an empty stock swaps the number for the plus, and the -1 of a locked
    // bonus hides number, plus and circle.
    const Case cases[] = {
        {150, "99", true, false, true, 1.0f},
        {7, "7", true, false, true, 1.0f},
        {0, "0", false, true, true, 0.5f},
        {-1, "-1", false, false, false, 0.5f},
    };
    Make(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // The same button runs through all the cases, so each count must also undo what the one
        // before it showed or hid.
        button->SetCount(c.count);
        EXPECT_STREQ(counter->GetText().c_str(), c.text);
        EXPECT_EQ(counter->visible, c.counterShown);
        EXPECT_EQ(plus->visible, c.plusShown);
        EXPECT_EQ(circle->visible, c.circleShown);
        EXPECT_FLOAT_EQ(label->GetAlpha(), c.labelAlpha);
    }
}

TEST_F(BonusButtonTest, ClickWithoutStockOffersTheStoreAndOnALockedBonusTheNotice)
{
    Make(0);
    Move(140, 640);
    Down(140, 640);
    Up(140, 640);
    button->SetCount(-1);
    Down(140, 640);
    Up(140, 640);
    EXPECT_EQ(target.Take(), (Log{"OnNoBonusLeft(BonusHammer)", "OnBonusLocked(BonusHammer)"}));
    ExpectIdleLook(-1);
}

TEST_F(BonusButtonTest, DragStartsPastFiveUnitsAndAnAcceptedDropTakesOne)
{
    Make(3);
    // 145 - 140 = 5 units, exactly the limit, so the button is armed but the drag has not begun;
    // the move to 146 makes it 6.
    PressAndDrag(145, 640);
    EXPECT_TRUE(button->IsArmed());
    EXPECT_FALSE(button->IsDragging());
    EXPECT_TRUE(target.Take().empty());
    Move(146, 640);
    EXPECT_TRUE(button->IsDragging());
    EXPECT_EQ(target.Take(), (Log{"BeginDrag(BonusHammer)"}));
    EXPECT_TRUE(cursor->visible);
    EXPECT_TRUE(button->IsDisabled());
    EXPECT_EQ(button->GetZOrder(), BonusButton::kDragZOrder);
    EXPECT_FLOAT_EQ(label->GetAlpha(), 0.5f);
    EXPECT_EQ(Mask(), kDragFlags);

    Move(400, 300);
    Opal::PointF at = cursor->GetPosition(true);
    EXPECT_FLOAT_EQ(at.x, 400.0f);
    EXPECT_FLOAT_EQ(at.y, 300.0f);
    Up(400, 300);
    // The move that started the drag is not in the log as a DragOver, since the button was not yet
    // listening when it was sent.
    EXPECT_EQ(target.Take(),
              (Log{"DragOver(BonusHammer,400,300)", "DropAt(BonusHammer,400,300)", "EndDrag(BonusHammer)"}));
    EXPECT_FALSE(cursor->visible);
    EXPECT_STREQ(counter->GetText().c_str(), "2");
    EXPECT_FLOAT_EQ(label->GetAlpha(), 1.0f);
    ExpectIdleLook(2);
}

TEST_F(BonusButtonTest, RefusedDropKeepsTheStockAndTheCursorReturnsToTheLabelWithinHalfASecond)
{
    Make(3);
    target.accept = false;
    // One long move only starts the drag, which is why no DragOver comes before the drop.
    PressAndDrag(900, 100);
    Up(900, 100);
    EXPECT_EQ(target.Take(), (Log{"BeginDrag(BonusHammer)", "DropAt(BonusHammer,900,100)", "PutBack(BonusHammer)"}));
    EXPECT_EQ(button->GetCount(), 3);
    // Still out while it flies back.
    EXPECT_TRUE(cursor->visible);
    EXPECT_TRUE(button->IsDisabled());
    bool overshot = false;
    const float seconds = RunCursorBack(&overshot);
    // Half a second plus one 10 ms step, with a little room for rounding in the sum.
    EXPECT_LE(seconds, 0.5f + 0.011f);
    EXPECT_TRUE(overshot);
    // The label's centre within the button: 0 + 80 / 2 = 40 and 50 + 30 / 2 = 65.
    EXPECT_FLOAT_EQ(cursor->GetX(), 40.0f);
    EXPECT_FLOAT_EQ(cursor->GetY(), 65.0f);
    EXPECT_FALSE(cursor->visible);
    // The button is idle again only once the cursor has arrived; until then it stayed disabled.
    ExpectIdleLook(3);
}

TEST_F(BonusButtonTest, ClickWithoutMovementFollowsThePointerUntilTheNextPress)
{
    Make(2);
    Move(140, 640);
    Down(140, 640);
    // Released 2 units across and 1 down from the press, within the limit of 5, so this counts as
    // a click and not as a drag.
    Up(142, 641);
    EXPECT_EQ(target.Take(), (Log{"BeginDrag(BonusHammer)"}));
    EXPECT_EQ(Mask(), kDragFlags);
    EXPECT_TRUE(button->IsArmed());
    Move(300, 200);
    // Releasing elsewhere does not drop a followed bonus; the next press does.
    Up(300, 200);
    // This press makes the drop. After it the button listens to nothing, so the release that
    // follows adds no entry to the log.
    Down(310, 210);
    Up(310, 210);
    EXPECT_EQ(target.Take(),
              (Log{"DragOver(BonusHammer,300,200)", "DropAt(BonusHammer,310,210)", "EndDrag(BonusHammer)"}));
    ExpectIdleLook(1);
}

TEST_F(BonusButtonTest, TouchGivesUpAStillPressAndLiftsTheCursorAboveTheFinger)
{
    struct Case {
        bool small;
        const char* drop;
    };
    // Scales 2 x 4: 70 / 4 = 17.5 up, 70 / 2 = 35 left on a small device.
    const Case cases[] = {{false, "DropAt(BonusHammer,400,282)"}, {true, "DropAt(BonusHammer,365,282)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.small);
        // Set before Make, so the new button works with this device from the start.
        BonusButton::SetDevice(BonusButtonDevice{true, c.small, 2.0f, 4.0f});
        Make(2);
        Move(140, 640);
        Down(140, 640);
        Up(140, 640);
        // With a mouse the same click would begin a drag that follows the pointer; by touch
        // nothing is reported and the stock stays at 2.
        EXPECT_TRUE(target.Take().empty());
        ExpectIdleLook(2);

        PressAndDrag(400, 300);
        Up(400, 300);
        const Log log = target.Take();
        ASSERT_EQ(log.size(), 3u);
        // 300 - 17.5 = 282.5 is logged as 282. The x stays at 400, or becomes 400 - 35 = 365 on
        // the small device.
        EXPECT_EQ(log[1], c.drop);
        ExpectIdleLook(1);
        // Destroys this round's button at once, so the next one is alone at its place in the
        // manager.
        std::unique_ptr<DisplayObject>(manager->RemoveChild(button)).reset();
    }
}

TEST_F(BonusButtonTest, LosingFocusMidDragReturnsTheCursorWithoutUsingTheBonus)
{
    Make(2);
    PressAndDrag(400, 300);
    ASSERT_EQ(Mask(), kDragFlags);
    button->GetAppEvents().LostFocus();
    // The release goes to the manager alone and must not cause a drop. The log shows EndDrag
    // without a DropAt, and the stock stays at 2.
    Events().MouseUp(400, 300, 1);
    EXPECT_EQ(target.Take(), (Log{"BeginDrag(BonusHammer)", "EndDrag(BonusHammer)"}));
    EXPECT_LE(RunCursorBack(), 0.5f + 0.011f);
    EXPECT_FALSE(cursor->visible);
    ExpectIdleLook(2);
}

TEST_F(BonusButtonTest, WithoutCursorAClickUsesTheBonusAtTheButtonCentre)
{
    Make(1, false);
    Move(130, 630);
    Down(130, 630);
    Up(130, 630);
    // The drop is reported at the button's centre, 100 + 80 / 2 = 140 and 600 + 80 / 2 = 640, not
    // at the pressed point (130, 630).
    EXPECT_EQ(target.Take(), (Log{"BeginDrag(BonusHammer)", "DropAt(BonusHammer,140,640)", "EndDrag(BonusHammer)"}));
    EXPECT_EQ(button->GetCount(), 0);
    button->SetCount(1);
    target.accept = false;
    Down(130, 630);
    Up(130, 630);
    EXPECT_EQ(target.Take(), (Log{"BeginDrag(BonusHammer)", "DropAt(BonusHammer,140,640)", "PutBack(BonusHammer)"}));
    // The refused drop leaves the stock at 1, and with no cursor to fly back the button is idle
    // immediately.
    ExpectIdleLook(1);
}

TEST_F(BonusButtonTest, CloneIsABonusButtonThatListensAgainIdle)
{
    Make(4);
    std::unique_ptr<DisplayObject> copy = button->Clone(true);
    auto* twin = dynamic_cast<BonusButton*>(copy.get());
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->GetTypeName(), KString("ButtonBonus"));
    // Checked before the mask is read, because the index operator below would add a missing
    // listener with 0 and so hide that it was never registered.
    ASSERT_EQ(registry.masks.count(&twin->GetAppEvents()), 1u);
    EXPECT_EQ(registry.masks[&twin->GetAppEvents()], 0u);
    EXPECT_EQ(twin->GetCount(), 4);
    EXPECT_FALSE(twin->IsArmed());
}

}  // namespace

TEST(BonusButtonDevice, WithoutAFixedDeviceTheLiveValuesCount)
{
    // Without a fixed device GetDevice reads the live values: the size from the "device_size"
    // property, where 1 counts as small, and the scales from the screen scale.
    BonusButton::SetDevice(std::nullopt);
    testsupport::TestLayoutServices app;
    app.properties.SetInteger("device_size", 1);
    Opal::ScreenScale scale;
    scale.scaleX = 1.5f;
    scale.scaleY = 2.0f;
    Opal::SetScreenScale(scale);
    const BonusButtonDevice live = BonusButton::GetDevice();
    // No application: no touch mode.
    EXPECT_FALSE(live.touch);
    EXPECT_TRUE(live.small);
    EXPECT_FLOAT_EQ(live.scale_x, 1.5f);
    EXPECT_FLOAT_EQ(live.scale_y, 2.0f);
    // A fixed device takes precedence: touch is now reported although the live value was false.
    BonusButton::SetDevice(BonusButtonDevice{true, false, 1.0f, 1.0f});
    EXPECT_TRUE(BonusButton::GetDevice().touch);
    // The device and the screen scale are both global, so they are reset for the tests that run
    // afterwards.
    BonusButton::SetDevice(std::nullopt);
    Opal::SetScreenScale(Opal::ScreenScale());
}
