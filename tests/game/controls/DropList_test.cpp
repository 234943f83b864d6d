/*
 * Checks a list that folds its entries onto a head and unfolds them again over time. Clicks on the
 * head, presses elsewhere, moves of the list and direct calls choose the direction; Update then
 * carries the motion out and reports its end to the listener. The list takes mouse events from the
 * registry only while it is open or opening, which Subscribed lets the tests observe.
 */
#include "game/controls/DropList.h"

#include <gtest/gtest.h>

#include "tests/game/controls/AppMouseEvents.h"
#include "tests/sources/opal/Animation/controls/ControlsTestSupport.h"

namespace {

class FoldLog : public DropListListener {
public:
    void OnOpened() override { log.push_back("opened"); }
    void OnClosed() override { log.push_back("closed"); }
    std::vector<std::string> log;
};

// The head C comes last in the document and sits at y 0. B and A have their open places at 50 and
// 100.
constexpr const char* kDoc =
    "<DropList name='d' x='100' y='100'>"
    "<DisplayObject name='A' x='0' y='100' width='50' height='40'/>"
    "<DisplayObject name='B' x='0' y='50' width='50' height='40'/>"
    "<Button name='C' x='0' y='0' width='50' height='40'/>"
    "</DropList>";

class DropListTest : public controls_test::ControlsTest {
protected:
    DropListTest()
    {
        list = ReadInto<DropList>(kDoc);
        if (list != nullptr)
            list->SetListener(&folds);
    }
    void Press(int x, int y)
    {
        controls_test::AppPress(registry, x, y);
        controls_test::AppRelease(registry, x, y);
    }
    void Run(float seconds)
    {
        // The small slack keeps rounding in the running sum from adding a step: 0.15 seconds must
        // be exactly three steps of 0.05.
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.05f)
            list->Update(0.05f);
    }
    float EntryY(std::size_t i) const { return list->GetItems()[i].object->GetY(); }
    bool Subscribed() { return (registry.masks[list] & Opal::EventListener::kMouseEvents) != 0; }

    FoldLog folds;
    DropList* list = nullptr;
};

}  // namespace

TEST_F(DropListTest, TheLastChildIsTheHeadAndTheOthersFoldOntoIt)
{
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItems().size(), 3u);
    // Items run in the reverse of document order, so index 0 is the head and EntryY(1) and
    // EntryY(2) are B and A.
    EXPECT_EQ(list->GetItems()[0].object->GetName(), "C");
    EXPECT_EQ(list->GetItems()[1].object->GetName(), "B");
    EXPECT_EQ(list->GetItems()[2].object->GetName(), "A");
    EXPECT_FLOAT_EQ(list->GetItems()[2].homeY, 100.0f);
    // The first update folds a newly read list and reports it closed, which is why other tests
    // make this call before they click.
    list->Update(0.01f);
    EXPECT_EQ(folds.log, (std::vector<std::string>{"closed"}));
    EXPECT_FLOAT_EQ(EntryY(2), 0.0f);
    EXPECT_FLOAT_EQ(list->GetItems()[2].object->GetAlpha(), 0.0f);
    EXPECT_FALSE(list->GetItems()[2].object->GetMouseVisible());
}

TEST_F(DropListTest, AHeadClickUnfoldsWithOvershootAndASecondClickReversesIt)
{
    ASSERT_NE(list, nullptr);
    list->Update(0.01f);
    folds.log.clear();
    Click(110, 110);
    EXPECT_FALSE(list->IsClosing());
    EXPECT_TRUE(Subscribed());
    Run(0.15f);
    // Half open after 0.15 seconds means a full unfold takes 0.3. At this point B is at about
    // 54.4, already beyond its open place of 50.
    EXPECT_NEAR(list->GetOpenness(), 0.5f, 1e-4f);
    EXPECT_NEAR(EntryY(1), 50.0f * 1.08770f, 0.01f) << "back-out easing overshoots";
    EXPECT_TRUE(folds.log.empty());

    Click(110, 110);
    EXPECT_TRUE(list->IsClosing()) << "a click during the unfold reverses it";
    EXPECT_FALSE(Subscribed());
    Run(0.1f);
    EXPECT_LT(list->GetOpenness(), 0.5f);
    // Folding starts from the half-open position. With the earlier 0.1 seconds this makes 0.3,
    // enough to finish, and the listener hears closed but never opened.
    Run(0.2f);
    EXPECT_EQ(folds.log, (std::vector<std::string>{"closed"}));
    EXPECT_FLOAT_EQ(EntryY(1), 0.0f);
}

TEST_F(DropListTest, PressesInsideKeepItOpenAndPressesOutsideOrAMoveFoldIt)
{
    ASSERT_NE(list, nullptr);
    list->Update(0.01f);
    Click(110, 110);
    Run(0.3f);
    ASSERT_FLOAT_EQ(list->GetOpenness(), 1.0f);
    EXPECT_FLOAT_EQ(EntryY(2), 100.0f);
    // The list is at y 100 and A opens at 100 within it, so A covers 200 to 240 on screen.
    EXPECT_TRUE(list->HitTest(110, 210)) << "an open entry is in the hit area";

    Press(110, 210);
    EXPECT_FALSE(list->IsClosing()) << "a press on an entry keeps the list open";
    Press(600, 600);
    EXPECT_TRUE(list->IsClosing());
    EXPECT_FALSE(Subscribed());
    Run(0.3f);
    EXPECT_FALSE(list->HitTest(110, 210));

    Click(110, 110);
    Run(0.3f);
    ASSERT_FALSE(list->IsClosing());
    list->SetPosition(Opal::PointF(300, 100), false);
    EXPECT_TRUE(list->IsClosing()) << "moving the list folds it";
    EXPECT_FALSE(list->GetItems()[1].object->GetMouseVisible());
    // The move has started a second fold, but no update has followed it, so the last closed is not
    // reported yet.
    EXPECT_EQ(folds.log, (std::vector<std::string>{"closed", "opened", "closed", "opened"}));
}

TEST_F(DropListTest, WithoutAButtonHeadOnlyCodeUnfoldsIt)
{
    auto* plain = ReadInto<DropList>("<DropList><DisplayObject name='A' y='60'/><DisplayObject name='H'/></DropList>");
    ASSERT_NE(plain, nullptr);
    plain->Update(0.01f);
    // The head is a plain object that takes no click. After this call a single short update is
    // enough to put A at its full 60.
    plain->Open(false);
    plain->Update(0.01f);
    EXPECT_FLOAT_EQ(plain->GetItems()[1].object->GetY(), 60.0f);
    EXPECT_TRUE(plain->GetItems()[1].object->GetMouseVisible());
}

TEST_F(DropListTest, AClonedListWorksOnItsOwnChildren)
{
    ASSERT_NE(list, nullptr);
    std::unique_ptr<OpalAnimation::DisplayObject> copy = list->Clone(true);
    auto* clone = dynamic_cast<DropList*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetTypeName(), "DropList");
    // Moving the clone to 500 keeps the two heads apart, so the click at 510 reaches only the
    // clone.
    clone->SetX(500);
    manager->AddChild(std::move(copy));
    clone->InitAll();
    FoldLog cloneFolds;
    clone->SetListener(&cloneFolds);
    ASSERT_EQ(clone->GetItems().size(), 3u);
    EXPECT_NE(clone->GetItems()[0].object, list->GetItems()[0].object);
    clone->Update(0.01f);
    Click(510, 110);
    // Eight steps make 0.4 seconds, more than the 0.3 an unfold needs.
    for (int i = 0; i < 8; ++i)
        clone->Update(0.05f);
    EXPECT_EQ(cloneFolds.log, (std::vector<std::string>{"closed", "opened"}));
    EXPECT_TRUE(list->IsClosing()) << "the source heard nothing";
}
