#pragma once

// The one-line text input: a text in one font, a blinking caret and a
// selection, scrolled horizontally to keep the caret in view, edited from
// the keyboard (typing, deletion, word-wise caret moves with Ctrl, Shift
// selection, clipboard copy, cut and paste, one undo step that a second
// Ctrl+Z redoes) and the mouse (caret placement, drag selection, double
// click word selection). Positions and lengths count code points.
//
// Rules a caller relies on:
// - Every edit goes through ProcessKey, which then cuts the text to
//   max_chars, drops characters from its end while it is wider than
//   max_width, and asks the listener's FilterText: a refusal puts text,
//   caret and selection back as they were.
// - A character the font cannot draw (width 0) is never inserted; without
//   a font nothing is typed or pasted.
// - Pasted text is cut at its first line break: the box never holds CR/LF.
// - A password box (password_char) shows, measures and copies the mask.
// - A run of typing, of Backspace or of Delete at consecutive positions is
//   one undo step; edits of a selection, cut and paste each record one.
// The listener is borrowed; a clone starts without one. Registered as
// "EditBox".

#include <string>

#include "engine/math/Color.h"
#include "engine/system/SharedItem.h"
#include "sources/opal/Animation/widgets/Widget.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace Opal {

class Font;

// Slots 0-3; names are the box's display-object name.
class EditListener {
public:
    virtual void OnEditSubmit(const KString& name, const KString& text) { (void)name, (void)text; }
    // False drops the key.
    virtual bool FilterKey(const KString& name, int keyCode)
    {
        (void)name, (void)keyCode;
        return true;
    }
    // False drops the character (typed or pasted).
    virtual bool FilterChar(const KString& name, uint32_t codePoint)
    {
        (void)name, (void)codePoint;
        return true;
    }
    // False undoes the edit that produced the text.
    virtual bool FilterText(const KString& name, const KString& text)
    {
        (void)name, (void)text;
        return true;
    }

protected:
    ~EditListener() = default;
};

class EditWidget : public Widget {
public:
    // Caret blink phase in ticks.
    static constexpr int kBlinkPeriod = 40;
    // Inner margin: the text starts 4 pixels in and the box keeps 8 free.
    static constexpr int kTextInset = 4;
    // The "no key" code KeyChar hands ProcessKey with a character.
    static constexpr int kNoKey = 100;

    explicit EditWidget(const KString& boxName = "", EditListener* listener = nullptr);
    EditWidget(const EditWidget& other) = default;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteOwnDOM(Opal::DOMWriter* writer) override;
    void Draw(Opal::Graphics* graphics) override;
    void SetFont(const Opal::SharedItem<Opal::Font>& handle) override { font = handle; }
    KString GetTypeName() const override { return "EditBox"; }
    void OnCloned(const OpalAnimation::DisplayObject* source) override;
    void Tick() override;
    bool WantsFocus() const override { return true; }
    void GotFocus() override;
    void LostFocus() override;
    void KeyChar(uint32_t codePoint) override;
    void KeyDown(int keyCode) override;
    void MouseDown(int x, int y, int code, int clicks) override;
    using Widget::MouseDown;
    void MouseUp(int x, int y, int code) override;
    using Widget::MouseUp;
    void MouseDrag(int x, int y) override;

    // The whole text becomes selected with the caret at its end.
    virtual void SetText(const KString& value, bool resetScroll);
    virtual KString GetText() const;
    virtual EditListener* GetListener() const { return listener; }
    virtual void SetListener(EditListener* value) { listener = value; }

    // The single editing routine: a key code with character 0, or kNoKey
    // with a code point.
    void ProcessKey(int key, uint32_t c);

    int GetCaret() const { return caret; }
    int GetSelectionAnchor() const { return selection_anchor; }
    int GetScrollOffset() const { return scroll_offset; }
    bool IsCaretVisible() const { return caret_visible; }
    void SetPasswordChar(uint32_t c) { password_char = c; }
    void SetTextColor(const Opal::Color& value) { color = value; }
    void SetMaxChars(int value) { max_chars = value; }
    void SetMaxWidth(int value) { max_width = value; }
    int GetMaxChars() const { return max_chars; }
    int GetMaxWidth() const { return max_width; }
    Opal::Font* GetFontObject() const { return font.Get(); }
    // The code point index under a local x; 0 left of the first shown one.
    int GetCharIndexAt(int x, int y) const;

private:
    using Text = std::u32string;

    bool HasSelection() const { return selection_anchor != -1 && selection_anchor != caret; }
    // The shown text: the mask repeated per character in a password box.
    const Text& DisplayText() const;
    float SpanWidth(const Text& shown, int from, int to) const;
    bool CharFits(uint32_t c) const;
    bool Accepts(uint32_t c);
    void DeleteSelection();
    void Insert(const Text& part);
    void ApplyKey(int key, bool ctrl, bool shift, bool& recordUndo);
    // False when the character is left alone and the selection kept.
    bool ApplyChar(uint32_t c, bool& recordUndo);
    void CopySelection();
    void Paste(bool& recordUndo);
    void TrimToWidth();
    void UpdateScroll(bool big);
    void SelectWord();

    Opal::Color color{0.0f, 0.0f, 0.0f, 1.0f};
    Opal::Color color_selected_text{1.0f, 1.0f, 1.0f, 1.0f};
    Opal::Color color_selected{0.0f, 0.0f, 1.0f, 1.0f};
    int max_chars = -1;
    int max_width = -1;
    uint32_t password_char = 0;
    Text text;
    mutable Text masked_text;
    EditListener* listener = nullptr;
    Opal::SharedItem<Opal::Font> font;
    KString font_name;
    bool caret_visible = false;
    int caret = 0;
    int selection_anchor = -1;
    Text undo_text;
    int undo_caret = 0;
    int undo_anchor = 0;
    int last_edit_pos = -1;
    int blink_counter = 0;
    int blink_period = kBlinkPeriod;
    int scroll_offset = 0;
    bool word_selecting = false;
};

// Documents create EditWidget by the name "EditBox".
static const OpalAnimation::CDisplayObjectConcreteCreator<EditWidget> kEditWidgetCreator("EditBox", 0);

}  // namespace Opal
