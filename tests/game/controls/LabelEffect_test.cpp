/*
 * Checks a label that splits its text into letters and grows them one after another once a delay
 * has passed. The letters are built at Init and carry their own position and scale, which Update
 * then moves along. The fixture makes a fixed-width font the application's default, so letter
 * positions come out as round numbers.
 */
#include "game/controls/LabelEffect.h"

#include <gtest/gtest.h>

#include <memory>

#include "sources/opal/font/FontManager.h"
#include "tests/game/controls/ControlsTestSupport.h"
#include "tests/support/opal/TestAtlas.h"

namespace {

class LabelEffectTest : public controls_test::GameControlsTest {
protected:
    LabelEffectTest()
    {
        font = testsupport::MakeFixedFont(&recorder.device);
        recorder.app.defaultFont = font.get();
    }

    std::unique_ptr<LabelEffect> ReadInit(const std::string& xml)
    {
        auto label = Read<LabelEffect>(xml);
        if (label != nullptr)
            label->InitAll();
        return label;
    }

    Opal::FontManager fontManager;
    std::unique_ptr<Opal::FontRenderer> font;
};

TEST_F(LabelEffectTest, LettersWaitForTheDelayThenFollowEachOtherAndSettle)
{
    auto label = ReadInit("<LabelEffect text='abc' EFFECT_DELAY='1' width='100' height='30'/>");
    ASSERT_NE(label, nullptr);
    EXPECT_FLOAT_EQ(label->GetEffectDelay(), 1.0f);
    // This is a reference into the label, so the checks below see the scales as each Update leaves
    // them.
    const auto& letters = label->GetLetters();
    ASSERT_EQ(letters.size(), 3u);
    EXPECT_EQ(letters[1].text, "b");
    // Each character advances by 10, so letter 1 starts at 10 and letter 2 at 20.
    EXPECT_FLOAT_EQ(letters[1].x, 10.0f);
    EXPECT_FLOAT_EQ(letters[2].x, 20.0f);
    EXPECT_FLOAT_EQ(letters[2].width, 10.0f);
    EXPECT_FLOAT_EQ(letters[2].height, 20.0f);

    label->Update(0.5f);
    label->Update(0.5f);  // exactly the delay: still waiting
    for (const auto& letter : letters)
        EXPECT_EQ(letter.scaleX, 0.0f) << "nothing shows during the delay";

    // Letters start 0.05 s apart: letter 2 begins at 1.0 + 2 * 0.05 = 1.1 s, so its scale is still
    // 0 here.
    label->Update(0.075f);  // 1.075 s: letter 0 grows, 2 waits
    EXPECT_GT(letters[0].scaleX, 0.0f);
    EXPECT_EQ(letters[2].scaleX, 0.0f);
    label->Update(0.1f);  // 1.175 s: letter 0 past its peak, each later letter behind the one before
    // The height overshoots 1 before it settles, which is why the final checks wait for 30 more
    // steps.
    EXPECT_GT(letters[0].scaleY, 1.0f);
    EXPECT_GT(letters[0].scaleX, letters[1].scaleX);
    EXPECT_GT(letters[1].scaleX, letters[2].scaleX);
    label->Update(0.01f);
    EXPECT_GT(letters[2].scaleX, 0.0f) << "letter 2 began at 1.1 s";

    for (int i = 0; i < 30; ++i)
        label->Update(0.01f);  // about 1.475 s
    for (const auto& letter : letters) {
        EXPECT_FLOAT_EQ(letter.scaleX, 1.0f);
        EXPECT_FLOAT_EQ(letter.scaleY, 1.0f);
    }
}

TEST_F(LabelEffectTest, LettersAreBuiltOnlyAtInitAndEmptyTextHasNone)
{
    auto label = ReadInit("<LabelEffect text='ab'/>");
    ASSERT_NE(label, nullptr);
    label->SetText("wxyz");
    EXPECT_EQ(label->GetLetters().size(), 2u) << "a text change waits for the next Init";
    label->Init();
    EXPECT_EQ(label->GetLetters().size(), 4u);
    EXPECT_EQ(label->GetLetters()[0].scaleX, 0.0f) << "Init restarts the effect";

    auto empty = ReadInit("<LabelEffect text=''/>");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->GetLetters().empty());

    // The copy gets no Init of its own here: its four letters come with the clone.
    auto copy = label->Clone(false);
    auto* typed = dynamic_cast<LabelEffect*>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->GetLetters().size(), 4u);
    EXPECT_EQ(typed->GetTypeName(), KString("LabelEffect"));
}

TEST_F(LabelEffectTest, DrawsEachSettledLetterAndNothingAtFontScaleZero)
{
    auto label = ReadInit("<LabelEffect text='abc' width='100' height='30'/>");
    ASSERT_NE(label, nullptr);
    for (int i = 0; i < 10; ++i)
        label->Update(0.1f);
    EXPECT_GT(RenderDraws(*label), 0u);

    auto hidden = ReadInit("<LabelEffect text='abc' font_scale='0' width='100' height='30'/>");
    ASSERT_NE(hidden, nullptr);
    // One second has passed, as for the label above, so the absence of draws comes from the font
    // scale and not from a delay.
    hidden->Update(1.0f);
    EXPECT_EQ(RenderDraws(*hidden), 0u);
}

}  // namespace
