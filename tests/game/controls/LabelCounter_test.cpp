/*
 * Checks a label whose count jumps to its target at once while the shown text runs after it in
 * Update, and how attribute order, prefix, postfix and plain text act on it.
 */
#include "game/controls/LabelCounter.h"

#include <gtest/gtest.h>

#include "tests/game/controls/ControlsTestSupport.h"

using controls_test::GameControlsTest;

TEST_F(GameControlsTest, LabelCounterCountsThroughTruncatedValuesToItsTarget)
{
    auto label = Read<LabelCounter>("<LabelCounter text_prefix='x' count='0' count_time='0.25'/>");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetText(), KString("x0"));
    label->SetCount(10, true);
    EXPECT_EQ(label->GetText(), KString("x0")) << "the text moves with the updates";
    EXPECT_EQ(label->GetCount(), 10);
    // After 0.1 of 0.25 s the value is 10 * 0.1 / 0.25 = 4; the next step passes the end and stops
    // at 10.
    label->Update(0.1f);
    EXPECT_EQ(label->GetText(), KString("x4"));
    label->Update(0.2f);
    EXPECT_EQ(label->GetText(), KString("x10"));
    EXPECT_EQ(label->GetCount(), 10);

    label->SetCount(5, true);
    label->Update(0.01f);
    label->SetCount(5, true);
    EXPECT_EQ(label->GetText(), KString("x5")) << "the value already targeted shows at once";
}

TEST_F(GameControlsTest, LabelCounterKeysApplyInDocumentOrderAndSetTextResetsTheCount)
{
    auto label = Read<LabelCounter>("<LabelCounter count='3' text_postfix='!' text_prefix='$'/>");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetText(), KString("3")) << "count came before the prefix and postfix";
    label->SetCount(4, false);
    EXPECT_EQ(label->GetText(), KString("$4!"));
    label->SetText("12");
    EXPECT_EQ(label->GetCount(), 12);
    EXPECT_EQ(label->GetShown(), 12.0f);
    // Text that is not a number sets the count to 0 instead of keeping the 12.
    label->SetText("many");
    EXPECT_EQ(label->GetCount(), 0);
    auto copy = label->Clone(false);
    EXPECT_NE(dynamic_cast<LabelCounter*>(copy.get()), nullptr);
}
