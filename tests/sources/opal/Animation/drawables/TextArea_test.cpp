#include "sources/opal/Animation/drawables/TextArea.h"

#include <gtest/gtest.h>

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
        recorder.app.defaultFont = font.get();
    }
    // Glyph quads go through the font manager's batch.
    Opal::FontManager fontManager;
    std::unique_ptr<Opal::FontRenderer> font;
};

TEST_F(TextAreaTest, ReadsAlignmentWords)
{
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
    EXPECT_NE(WriteObject(*topLeft, Opal::DOMDOC_XML).find("align=\"top,left\""), std::string::npos);
    auto plain = Read<TextArea>("<TextArea text='hi'/>");
    EXPECT_EQ(WriteObject(*plain, Opal::DOMDOC_XML).find("align"), std::string::npos);
}

TEST_F(TextAreaTest, TypewriterRevealsLeadingCodePoints)
{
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
    EXPECT_FLOAT_EQ(r.width, 40.0f);
    EXPECT_FLOAT_EQ(r.height, 20.0f);
}

TEST_F(TextAreaTest, AutoFitKeepsAFittingScaleAndShrinksLongWords)
{
    auto fits = Read<TextArea>("<TextArea text='two words' size='200,100' auto_scale='1' layout='x=0'/>");
    ASSERT_TRUE(fits);
    fits->EvaluateLayout(false);
    EXPECT_FLOAT_EQ(fits->GetTextScale(), 1.0f);

    // The longest word is 200 px wide in a 100 px box.
    auto wide = Read<TextArea>("<TextArea text='abcdefghijklmnopqrst' size='100,400' auto_scale='1' layout='x=0'/>");
    ASSERT_TRUE(wide);
    wide->EvaluateLayout(false);
    EXPECT_LE(wide->GetTextScale(), 0.5f);
    EXPECT_GE(wide->GetTextScale(), 0.1f);

    auto tiny = Read<TextArea>("<TextArea text='abcdefghijklmnopqrst' size='2,1' auto_scale='1' layout='x=0'/>");
    tiny->EvaluateLayout(false);
    EXPECT_FLOAT_EQ(tiny->GetTextScale(), 0.1f);
}

TEST_F(TextAreaTest, WrappedTextIsMeasuredOnceUntilItChanges)
{
    auto text = Read<TextArea>("<TextArea text='one two three four five' size='60,200' align='top,left'/>");
    ASSERT_TRUE(text);
    ASSERT_GT(Render(*text), 0u);
    const int first = text->MeasurementCount();
    for (int frame = 0; frame < 5; ++frame)
        Render(*text);
    EXPECT_EQ(text->MeasurementCount(), first);
    text->SetText("six seven");
    Render(*text);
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
    const Opal::RectF l = recorder.Bounds(0);
    ASSERT_GT(Render(*right), 0u);
    const Opal::RectF r = recorder.Bounds(0);
    EXPECT_LT(l.x, 10.0f);
    EXPECT_GE(r.x, 160.0f);
    EXPECT_LT(l.y, 10.0f);
    EXPECT_GE(r.y, 80.0f);
}

TEST_F(TextAreaTest, LabelFitsAndReportsItsTextRectangle)
{
    auto label = Read<Label>("<Label text='abcdefghijklmnopqrst' size='100,50' auto_scale='1' layout='x=0'/>");
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->IsA("Label"));
    EXPECT_FALSE(label->IsA("TextArea"));
    label->EvaluateLayout(false);
    EXPECT_FLOAT_EQ(label->GetTextScale(), 0.5f);

    Label short8;
    short8.SetText("abcdefgh");
    short8.SetFontScale(0.5f);
    EXPECT_TRUE(short8.HasValue("text_width"));
    EXPECT_FALSE(short8.HasValue("Text_width"));
    EXPECT_FLOAT_EQ(short8.GetValue("text_width"), 40.0f);
    EXPECT_NE(WriteObject(short8, Opal::DOMDOC_XML).find("<TextArea"), std::string::npos);
}

TEST_F(TextAreaTest, NoFontDrawsNothing)
{
    recorder.app.defaultFont = nullptr;
    TextArea text;
    text.SetText("abc");
    text.SetWidth(100.0f);
    text.SetHeight(50.0f);
    EXPECT_EQ(Render(text), 0u);
    EXPECT_FLOAT_EQ(text.GetTextRect().width, 0.0f);
}

// A library with strings and fonts.
class TextLibrary : public ImageTestLibrary, public Opal::TextSource {
public:
    KString GetString(const KString& id) override { return id == "greeting" ? KString("hello there") : KString(); }
    Opal::SharedItem<Opal::Font> GetFont(const KString& fontName) override
    {
        return fontName == "big" ? Opal::SharedItem<Opal::Font>(big, false) : Opal::SharedItem<Opal::Font>();
    }
    Opal::Font* big = nullptr;
};

TEST_F(TextAreaTest, TextIdsAndFontsComeFromTheLibrary)
{
    TextLibrary texts;
    auto big = MakeFixedFont(&recorder.device);
    texts.big = big.get();
    auto area = Read<TextArea>("<TextArea text_id='greeting' font='big'/>", &texts);
    ASSERT_TRUE(area);
    EXPECT_EQ(area->GetText(), "hello there");
    EXPECT_EQ(area->GetTextId(), "greeting");
    EXPECT_EQ(area->GetFont().Get(), big.get());
    const std::string xml = WriteObject(*area, Opal::DOMDOC_XML);
    EXPECT_NE(xml.find("text_id=\"greeting\""), std::string::npos) << xml;
    EXPECT_EQ(xml.find("text=\""), std::string::npos) << xml;

    // A library without strings or fonts: the text stays empty and the font
    // name is only stored.
    testsupport::TestObjectLibrary plain;
    auto unresolved = Read<TextArea>("<TextArea text_id='greeting' font='missing'/>", &plain);
    EXPECT_EQ(unresolved->GetText(), "");
    EXPECT_EQ(unresolved->GetFontName(), "missing");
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
    EXPECT_FLOAT_EQ(font->GetSpacing(), 0.0f);
    // The copy shares the private font; the last handle deletes it.
    auto copy = area->Clone(false);
    EXPECT_EQ(dynamic_cast<TextArea*>(copy.get())->GetFont().Get(), own);

    auto plain = Read<TextArea>("<TextArea text='ab' kerning='0'/>");
    EXPECT_EQ(plain->GetFont().Get(), font.get());
}

}  // namespace
