/*
 * Checks how text areas and labels align, reveal, measure, fit, wrap and draw their text, and
 * where strings and fonts come from. The fixture installs a fixed font, 10 wide with lines of 20,
 * as the application's default, so expected sizes are simple products. Tests read or build a text
 * object, let layout or drawing run, and compare its scale, rectangles or recorded quads. Where
 * whole letters matter, the font's output is redirected to a collector that turns glyph quads back
 * into characters. Automatic fitting takes place during layout and, for a label already laid out,
 * when its text is set.
 */
#include "sources/opal/Animation/drawables/TextArea.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/Animation/drawables/TextSource.h"
#include "sources/opal/font/FontManager.h"
#include "tests/sources/opal/Animation/drawables/DrawablesTestSupport.h"

using OpalAnimation::Label;
using OpalAnimation::TextArea;
using namespace drawables_test;

namespace {

class TextAreaTest : public DrawablesTest {
protected:
    TextAreaTest()
    {
        font = MakeFixedFont(&recorder.device);
        // The application gets a plain pointer while the fixture keeps ownership; text objects
        // without a font of their own fall back to this one.
        recorder.app.defaultFont = font.get();
    }
    // Glyph quads go through the font manager's batch.
    Opal::FontManager fontManager;
    // Declared after the manager, so it is destroyed first, while the manager still exists.
    std::unique_ptr<Opal::FontRenderer> font;
};

TEST_F(TextAreaTest, ReadsAlignmentWords)
{
    // Horizontally -1 is left and 1 is right, vertically -1 is top and 1 is bottom, and 0 is
    // centred. Case and separator do not matter, an axis that is not named stays centred, and left
    // wins when both sides are given.
    struct Case {
        const char* align;
        int h, v;
    } cases[] = {
        {"bottom,left", -1, 1}, {"CENTER;TOP", 0, -1}, {"1", 1, 1},
        {"right", 1, 0},        {"left right", -1, 0}, {"top", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        auto text = Read<TextArea>(std::string("<TextArea align='") + c.align + "'/>");
        ASSERT_TRUE(text);
        EXPECT_EQ(text->GetHAlign(), c.h);
        EXPECT_EQ(text->GetVAlign(), c.v);
    }
    auto topLeft = Read<TextArea>("<TextArea align='left,top' text='hi'/>");
    // The vertical word is written first, whatever the order in the source.
    EXPECT_NE(WriteObject(*topLeft, Opal::DOMDOC_XML).find("align=\"top,left\""), std::string::npos);
    auto plain = Read<TextArea>("<TextArea text='hi'/>");
    // Centred on both axes is the default and is left out of the XML.
    EXPECT_EQ(WriteObject(*plain, Opal::DOMDOC_XML).find("align"), std::string::npos);
}

TEST_F(TextAreaTest, TypewriterRevealsLeadingCodePoints)
{
    // The count is rounded down: 0.999 * 3 shows two letters. A negative value shows the whole
    // text. In the last row 0.67 * 3 gives two code points, which take three bytes because the
    // accented letter is two bytes long; cutting by bytes could split it.
    struct Case {
        const char* text;
        float reveal;
        const char* shown;
    } cases[] = {
        {"abcdef", 0.5f, "abc"},
        {"abcdef", 0.0f, ""},
        {"abcdef", -1.0f, "abcdef"},
        {"abc", 0.999f, "ab"},
        {"\xC3\xA9t\xC3\xA9", 0.67f, "\xC3\xA9t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TextArea text;
        text.SetText(c.text);
        text.SetTextAnim(c.reveal);
        EXPECT_EQ(text.DisplayedText(), c.shown);
    }
}

TEST_F(TextAreaTest, ColourEscapesAreLeftOutOfMeasurements)
{
    TextArea text;
    text.SetText("ab^FF0000^cd");
    EXPECT_EQ(text.GetPlainText(), "abcd");
    EXPECT_TRUE(text.HasColorCodes());
    TextArea plain;
    plain.SetText("abcd");
    EXPECT_FALSE(plain.HasColorCodes()) << "a text without escapes is drawn as it is";
    text.SetWidth(200.0f);
    text.SetHeight(100.0f);
    text.SetHAlign(-1);
    text.SetVAlign(-1);
    const Opal::RectF r = text.GetTextRect();
    // Four visible letters of 10; the eight characters of the escape add no width.
    EXPECT_FLOAT_EQ(r.width, 40.0f);
    EXPECT_FLOAT_EQ(r.height, 20.0f);
}

TEST_F(TextAreaTest, AutoFitKeepsAFittingScaleAndShrinksLongWords)
{
    // The text is at most 90 wide on one line, so it fits at full scale and must not be enlarged
    // to fill the box.
    auto fits = Read<TextArea>("<TextArea text='two words' size='200,100' auto_scale='1' layout='x=0'/>");
    ASSERT_TRUE(fits);
    fits->EvaluateLayout(false);
    EXPECT_FLOAT_EQ(fits->GetTextScale(), 1.0f);

    // The longest word is 200 px wide in a 100 px box.
    auto wide = Read<TextArea>("<TextArea text='abcdefghijklmnopqrst' size='100,400' auto_scale='1' layout='x=0'/>");
    ASSERT_TRUE(wide);
    wide->EvaluateLayout(false);
    // 100 / 200 caps the scale at 0.5. The exact result is left open, between that and the
    // smallest scale allowed.
    EXPECT_LE(wide->GetTextScale(), 0.5f);
    EXPECT_GE(wide->GetTextScale(), 0.1f);

    // Fitting 200 into 2 would need 0.01, so the scale stops at its lower limit of 0.1 and the
    // text still overflows.
    auto tiny = Read<TextArea>("<TextArea text='abcdefghijklmnopqrst' size='2,1' auto_scale='1' layout='x=0'/>");
    tiny->EvaluateLayout(false);
    EXPECT_FLOAT_EQ(tiny->GetTextScale(), 0.1f);
}

TEST_F(TextAreaTest, WrappedTextIsMeasuredOnceUntilItChanges)
{
    auto text = Read<TextArea>("<TextArea text='one two three four five' size='60,200' align='top,left'/>");
    ASSERT_TRUE(text);
    ASSERT_GT(Render(*text), 0u);
    // The baseline is taken after the first draw, so measuring done up to then is not counted
    // against the repeated frames.
    const int first = text->MeasurementCount();
    for (int frame = 0; frame < 5; ++frame)
        Render(*text);
    EXPECT_EQ(text->MeasurementCount(), first);
    text->SetText("six seven");
    Render(*text);
    // A new text costs exactly one measurement, and so does a new width, since the wrapping
    // depends on both.
    EXPECT_EQ(text->MeasurementCount(), first + 1);
    text->SetWidth(30.0f);
    Render(*text);
    EXPECT_EQ(text->MeasurementCount(), first + 2);
}

TEST_F(TextAreaTest, AlignmentMovesTheDrawnLine)
{
    auto left = Read<TextArea>("<TextArea text='abcd' size='200,100' align='top,left'/>");
    auto right = Read<TextArea>("<TextArea text='abcd' size='200,100' align='bottom,right'/>");
    ASSERT_GT(Render(*left), 0u);
    // Copied before the second render, which replaces the recorded draws.
    const Opal::RectF l = recorder.Bounds(0);
    ASSERT_GT(Render(*right), 0u);
    const Opal::RectF r = recorder.Bounds(0);
    EXPECT_LT(l.x, 10.0f);
    // The line is 40 x 20, so right alignment starts it near 200 - 40 = 160 and bottom alignment
    // near 100 - 20 = 80.
    EXPECT_GE(r.x, 160.0f);
    EXPECT_LT(l.y, 10.0f);
    EXPECT_GE(r.y, 80.0f);
}

TEST_F(TextAreaTest, LabelFitsAndReportsItsTextRectangle)
{
    auto label = Read<Label>("<Label text='abcdefghijklmnopqrst' size='100,50' auto_scale='1' layout='x=0'/>");
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->IsA("Label"));
    // A label does not count as a TextArea by type name, although the XML it writes below uses
    // that element.
    EXPECT_FALSE(label->IsA("TextArea"));
    label->EvaluateLayout(false);
    // One line of 200 in a box of 100 gives exactly one half.
    EXPECT_FLOAT_EQ(label->GetTextScale(), 0.5f);

    Label short8;
    short8.SetText("abcdefgh");
    short8.SetFontScale(0.5f);
    EXPECT_TRUE(short8.HasValue("text_width"));
    EXPECT_FALSE(short8.HasValue("Text_width"));
    // Eight letters of 10 at half scale. The value's name is case-sensitive, as the check above
    // shows.
    EXPECT_FLOAT_EQ(short8.GetValue("text_width"), 40.0f);
    EXPECT_NE(WriteObject(short8, Opal::DOMDOC_XML).find("<TextArea"), std::string::npos);
}

// A counter rewrites its label between layouts (a count that runs up): the
// fitted line follows each new text at once, back to the font's scale when
// the text fits again.
TEST_F(TextAreaTest, AFittingLabelRefitsEachNewText)
{
    auto label = Read<Label>("<Label text='abcde' size='100,50' auto_scale='1' layout='x=0'/>");
    ASSERT_TRUE(label);
    label->EvaluateLayout(false);
    EXPECT_FLOAT_EQ(label->GetTextScale(), 1.0f);
    label->SetText("abcdefghijklmnopqrst");
    // No layout runs between the new text and this check, so setting the text must refit by
    // itself.
    EXPECT_FLOAT_EQ(label->GetTextScale(), 0.5f);
    EXPECT_LE(label->GetNeededSize().x, 100.0f);
    label->SetText("ab");
    // Fitting starts again from full scale; shrinking from the previous 0.5 would leave the short
    // text small.
    EXPECT_FLOAT_EQ(label->GetTextScale(), 1.0f);

    auto plain = Read<Label>("<Label text='abcde' size='100,50' layout='x=0'/>");
    ASSERT_TRUE(plain);
    plain->EvaluateLayout(false);
    plain->SetText("abcdefghijklmnopqrst");
    EXPECT_FLOAT_EQ(plain->GetTextScale(), 1.0f) << "only a fitting label shrinks";
}

TEST_F(TextAreaTest, NoFontDrawsNothing)
{
    recorder.app.defaultFont = nullptr;
    TextArea text;
    text.SetText("abc");
    text.SetWidth(100.0f);
    text.SetHeight(50.0f);
    EXPECT_EQ(Render(text), 0u);
    // Without a font there is nothing to measure, so the rectangle has no width either.
    EXPECT_FLOAT_EQ(text.GetTextRect().width, 0.0f);
}

// The letters a text area shows whole, read back from the glyph quads the
// fixed font queues: each glyph's cel (8 x 12) names its code point, and a
// clipped glyph's quad is smaller. Spaces are left out.
class ShownLetters : public Opal::GlyphOutput {
public:
    void BeginPage(const Opal::FontRenderer&, int) override {}
    void AddQuad(float sx1, float sy1, float sx2, float sy2, float, float) override
    {
        // A quad narrower or lower than the full cel was clipped and does not count as shown.
        if (sx2 - sx1 < 8.0f || sy2 - sy1 < 12.0f)
            return;
        // Cels lie 16 to a row, starting with the space, code 32. For 'A' the quad starts at 8,24,
        // which gives 32 + 2 * 16 + 1 = 65.
        const char c = static_cast<char>(32 + static_cast<int>(sy1) / 12 * 16 + static_cast<int>(sx1) / 8);
        if (c != ' ')
            letters += c;
    }
    void EndPage() override {}
    std::string letters;
};

// The size a text needs is what Draw lays out, and Draw shows every letter
// exactly when that size is within the box (the fixed font: 10 wide, lines
// of 20). A label takes its one line and clips nothing.
TEST_F(TextAreaTest, NeededSizeIsWhatDrawShowsWhole)
{
    // Text that wraps at spaces reports the box's width, so the first row needs 60 although
    // "three" is only 50 wide. Text that does not wrap reports its own width: "one two" needs 70.
    // A single long word may exceed the box, as 80 in 60 does. At half scale, two lines of 20 need
    // a height of 20.
    struct Case {
        const char* xml;
        float width, height;
    } cases[] = {
        // Three lines: "one", "two", "three".
        {"<TextArea text='one two three' size='60,100'/>", 60.0f, 60.0f},
        {"<TextArea text='one two three' size='60,50'/>", 60.0f, 60.0f},
        // A word wider than the box.
        {"<TextArea text='abcdefgh' size='60,40'/>", 80.0f, 20.0f},
        // At half scale the text wraps at 120: two lines.
        {"<TextArea text='one two three' size='60,40' font_scale='0.5'/>", 60.0f, 20.0f},
        {"<TextArea text='one two' size='200,20'/>", 70.0f, 20.0f},
        {"<TextArea text='ab^FF0000^cd' size='200,20'/>", 40.0f, 20.0f},
        {"<TextArea text='ab&#10;cdef' size='200,30'/>", 40.0f, 40.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        auto text = Read<TextArea>(c.xml);
        ASSERT_TRUE(text);
        const Opal::Vector2 needed = text->GetNeededSize();
        EXPECT_FLOAT_EQ(needed.x, c.width);
        EXPECT_FLOAT_EQ(needed.y, c.height);
        ShownLetters shown;
        font->SetGlyphOutput(&shown);
        Render(*text);
        // Detached before the collector goes out of scope, or the font would keep a dangling
        // pointer.
        font->SetGlyphOutput(nullptr);
        std::string letters(text->GetPlainText().c_str());
        // Spaces and line breaks are removed because the collector does not record them.
        letters.erase(std::remove_if(letters.begin(), letters.end(), [](char l) { return l == ' ' || l == '\n'; }),
                      letters.end());
        const bool fits = needed.x <= text->GetWidth() && needed.y <= text->GetHeight();
        // Compared in both directions: a text that fits must show every letter, and one that does
        // not must lose some. In the second row, 60 of needed height in a box of 50 clips the
        // third line.
        EXPECT_EQ(shown.letters == letters, fits) << shown.letters;
    }

    auto label = Read<Label>("<Label text='abcdefgh' size='60,10'/>");
    ASSERT_TRUE(label);
    EXPECT_FLOAT_EQ(label->GetNeededSize().x, 80.0f);
    EXPECT_FLOAT_EQ(label->GetNeededSize().y, 20.0f);
    label->SetFontScale(0.5f);
    EXPECT_FLOAT_EQ(label->GetNeededSize().x, 40.0f);
    EXPECT_FLOAT_EQ(label->GetNeededSize().y, 10.0f);
    // Removed last, since the label measurements above depend on the default font.
    recorder.app.defaultFont = nullptr;
    TextArea none;
    none.SetText("abc");
    EXPECT_FLOAT_EQ(none.GetNeededSize().x, 0.0f) << "without a font nothing is drawn";
}

// A library with strings and fonts.
class TextLibrary : public ImageTestLibrary, public Opal::TextSource {
public:
    // An unknown id gives an empty string.
    KString GetString(const KString& id) override { return id == "greeting" ? KString("hello there") : KString(); }
    Opal::SharedItem<Opal::Font> GetFont(const KString& fontName) override
    {
        return fontName == "big" ? Opal::SharedItem<Opal::Font>(big, false) : Opal::SharedItem<Opal::Font>();
    }
    // Borrowed from the test, whose unique_ptr deletes the font; null until the test sets it.
    Opal::Font* big = nullptr;
};

TEST_F(TextAreaTest, TextIdsAndFontsComeFromTheLibrary)
{
    TextLibrary texts;
    // Declared before the area, so the font is still alive when the area is destroyed.
    auto big = MakeFixedFont(&recorder.device);
    texts.big = big.get();
    auto area = Read<TextArea>("<TextArea text_id='greeting' font='big'/>", &texts);
    ASSERT_TRUE(area);
    EXPECT_EQ(area->GetText(), "hello there");
    EXPECT_EQ(area->GetTextId(), "greeting");
    EXPECT_EQ(area->GetFont().Get(), big.get());
    const std::string xml = WriteObject(*area, Opal::DOMDOC_XML);
    EXPECT_NE(xml.find("text_id=\"greeting\""), std::string::npos) << xml;
    // The id is written in place of the text it resolved to. This search cannot match text_id,
    // where the quote does not follow "text=".
    EXPECT_EQ(xml.find("text=\""), std::string::npos) << xml;

    // A library without strings or fonts: the text stays empty and the font
    // name is only stored.
    testsupport::TestObjectLibrary plain;
    auto unresolved = Read<TextArea>("<TextArea text_id='greeting' font='missing'/>", &plain);
    EXPECT_EQ(unresolved->GetText(), "");
    EXPECT_EQ(unresolved->GetFontName(), "missing");
    // A name that cannot be resolved leaves the default font in use.
    EXPECT_EQ(unresolved->GetFont().Get(), font.get());
}

TEST_F(TextAreaTest, FontAttributesGiveTheAreaAFontOfItsOwn)
{
    auto area = Read<TextArea>("<TextArea text='ab' kerning='3'/>");
    ASSERT_TRUE(area);
    Opal::Font* own = area->GetFont().Get();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, font.get());
    EXPECT_FLOAT_EQ(own->GetSpacing(), 3.0f);
    // The default font is shared by other texts, so the spacing must go to a private font and
    // leave this one at 0.
    EXPECT_FLOAT_EQ(font->GetSpacing(), 0.0f);
    // The copy shares the private font; the last handle deletes it.
    auto copy = area->Clone(false);
    EXPECT_EQ(dynamic_cast<TextArea*>(copy.get())->GetFont().Get(), own);

    // Zero kerning asks for no change, so no private font is made.
    auto plain = Read<TextArea>("<TextArea text='ab' kerning='0'/>");
    EXPECT_EQ(plain->GetFont().Get(), font.get());
}

}  // namespace
