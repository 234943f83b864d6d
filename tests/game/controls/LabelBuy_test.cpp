#include "game/controls/LabelBuy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "sources/opal/font/FontManager.h"
#include "tests/game/controls/ControlsTestSupport.h"
#include "tests/support/opal/TestAtlas.h"

namespace {

// The fixed test font: every character advances 10 pixels at scale 1, so a
// 30-pixel icon takes a run of three spaces (four with the one before the
// number).
class LabelBuyTest : public controls_test::GameControlsTest {
protected:
    LabelBuyTest()
    {
        font = testsupport::MakeFixedFont(&recorder.device);
        AddImage("STAR", 30, 30);
    }

    std::unique_ptr<LabelBuy> Make(float fontScale)
    {
        auto label = Read<LabelBuy>("<LabelBuy text='Build for' width='380' height='48' align='center' font_scale='" +
                                    std::to_string(fontScale) + "'/>");
        if (label == nullptr)
            return nullptr;
        label->SetFont(Opal::SharedItem<Opal::Font>(font.get(), false));
        label->SetCurrency(library.GetImage("STAR"));
        label->SetNumber(1);
        return label;
    }

    // Glyph quads go through the font manager's batch.
    Opal::FontManager fontManager;
    std::unique_ptr<Opal::FontRenderer> font;
};

// Drawn, the icon stands in the gap between the label's own text and the
// number, at the text's scale, whatever the font_scale: it overlaps neither.
TEST_F(LabelBuyTest, TheIconFillsTheGapBeforeTheNumberAtAnyFontScale)
{
    for (float scale : {1.0f, 0.65f, 0.5f, 1.4f}) {
        SCOPED_TRACE(scale);
        std::unique_ptr<LabelBuy> label = Make(scale);
        ASSERT_NE(label, nullptr);
        ASSERT_EQ(label->GetText(), KString("Build for    1"));
        ASSERT_GE(RenderDraws(*label), 2u);
        // The text comes first, the icon last (another texture). The font's
        // batch records its glyphs in the text's own frame (the device
        // applies the label's text scale); the icon is recorded where it
        // lands in the label's frame, which is the screen's here.
        const std::size_t iconDraw = recorder.device.draws.size() - 1;
        float left = 1e30f;
        float right = -1e30f;
        float top = 1e30f;
        float bottom = -1e30f;
        for (std::size_t i = 0; i < iconDraw; ++i) {
            const Opal::RectF r = recorder.Bounds(i);
            left = std::min(left, scale * r.x);
            right = std::max(right, scale * (r.x + r.width));
            top = std::min(top, scale * r.y);
            bottom = std::max(bottom, scale * (r.y + r.height));
        }
        const Opal::RectF icon = recorder.Bounds(iconDraw);
        // "Build for" ends 9 advances after the text's start; the number's
        // glyph (8 wide) is the last one drawn.
        const float ownEnd = left + 90.0f * scale;
        const float numberStart = right - 8.0f * scale;
        EXPECT_GE(icon.x, ownEnd - 0.5f) << "the icon reaches into the own text";
        EXPECT_LE(icon.x + icon.width, numberStart + 0.5f) << "the icon reaches into the number";
        EXPECT_NEAR(icon.width, 30.0f * scale, 0.5f) << "the icon takes the text's scale";
        EXPECT_NEAR(left + right, 380.0f, 4.0f * scale + 2.0f) << "the text stays centred";
        const float iconMiddle = icon.y + icon.height / 2.0f;
        EXPECT_GE(iconMiddle, top - 1.0f);
        EXPECT_LE(iconMiddle, bottom + 1.0f);
        // What the label reports is where it was drawn.
        EXPECT_NEAR(label->GetIconX(), icon.x + icon.width / 2.0f, 1.0f);
    }
}

}  // namespace
