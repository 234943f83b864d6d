/*
 * Edits and draws one line of text held as code points, so caret, anchor and scroll offset are
 * plain indexes into it. KeyChar and KeyDown hand over to ProcessKey, which takes a snapshot, lets
 * ApplyKey or ApplyChar change the text, applies the limits, and then either keeps the result or
 * puts the snapshot back. The mouse methods set caret and anchor directly through GetCharIndexAt.
 * UpdateScroll follows the caret, and Draw reads the same indexes. An anchor of -1 means no
 * selection.
 */
#include "sources/opal/Animation/controls/EditWidget.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/window/KWindowEvent.h"
#include "sources/opal/Animation/controls/EditTextInput.h"
#include "sources/opal/Animation/drawables/TextSource.h"
#include "sources/opal/library/ObjectLibrary.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/font/GraphicsText.h"
#include "sources/opal/shell/AppServices.h"

namespace Opal {

namespace {

bool NameIs(const KString& name, const char* expected)
{
    return KString::compareNoCase(name.c_str(), expected) == 0;
}

bool IsWordChar(uint32_t c)
{
    static const char32_t kSeparators[] = U" ,.;:!?\\/*'\"&()$%^@#-=+|<>";
    for (const char32_t* s = kSeparators; *s != 0; ++s)
        if (*s == c)
            return false;
    return true;
}

std::u32string Decode(const KString& utf8)
{
    std::u32string out;
    const char* p = utf8.c_str();
    const long size = static_cast<long>(utf8.size());
    for (long i = 0; i < size;) {
        const unsigned char lead = static_cast<unsigned char>(p[i]);
        // The lead byte alone sets the step, so the loop moves on even after a malformed sequence.
        // The two bytes C3 A9 give one entry.
        const long length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        out.push_back(KString::decodeUtf8Checked(p + i, size - i));
        i += length;
    }
    return out;
}

KString Encode(const std::u32string& text, std::size_t from = 0, std::size_t to = std::u32string::npos)
{
    KString out;
    to = std::min(to, text.size());
    for (std::size_t i = from; i < to; ++i)
        out += static_cast<uint32>(text[i]);
    return out;
}

// The colour as "%i,%i,%i,%i" on 0-255 and its integer form for comparison.
void ColorBytes(const Opal::Color& c, int out[4])
{
    const float parts[4] = {c.r, c.g, c.b, c.a};
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<int>(std::lround(std::clamp(parts[i], 0.0f, 1.0f) * 255.0f));
}

void WriteColor(Opal::DOMWriter* writer, const char* attribute, const Opal::Color& c, const Opal::Color& preset)
{
    int have[4];
    int def[4];
    ColorBytes(c, have);
    ColorBytes(preset, def);
    // Compared after rounding to bytes, so a colour that would be written with the same four
    // numbers as the preset is left out.
    if (std::equal(have, have + 4, def))
        return;
    char text[64];
    std::snprintf(text, sizeof text, "%i,%i,%i,%i", have[0], have[1], have[2], have[3]);
    writer->WriteAttribute(attribute, text);
}

}  // namespace

EditWidget::EditWidget(const KString& boxName, EditListener* editListener) : listener(editListener)
{
    AddTypeName("EditBox");
    name = boxName;
    wants_focus = true;
    if (Opal::AppServices* app = Opal::GetAppServices())
        if (Opal::Font* defaultFont = app->GetDefaultFont())
            font = Opal::SharedItem<Opal::Font>(defaultFont, false);
}

void EditWidget::OnCloned(const OpalAnimation::DisplayObject* source)
{
    Widget::OnCloned(source);
    listener = nullptr;
}

// ---- documents

void EditWidget::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    Widget::ParseDOM(node, library);
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node)) {
        const KString attributeName = a.GetName();
        if (NameIs(attributeName, "font")) {
            // The name is kept even when the library yields no such font, so WriteOwnDOM writes
            // back what was read.
            font_name = a.GetValue();
            if (auto* source = dynamic_cast<Opal::TextSource*>(library))
                if (Opal::SharedItem<Opal::Font> named = source->GetFont(font_name))
                    SetFont(named);
        } else if (NameIs(attributeName, "color")) {
            color = Opal::ParseColor(a.GetValue());
        } else if (NameIs(attributeName, "color_selected")) {
            color_selected = Opal::ParseColor(a.GetValue());
        } else if (NameIs(attributeName, "color_selected_text")) {
            color_selected_text = Opal::ParseColor(a.GetValue());
        } else if (NameIs(attributeName, "max_width")) {
            max_width = a.AsInt(0);
        } else if (NameIs(attributeName, "max_chars")) {
            max_chars = a.AsInt(0);
        }
    }
}

void EditWidget::WriteOwnDOM(Opal::DOMWriter* writer)
{
    if (!font_name.empty())
        writer->WriteAttribute("font", font_name);
    WriteColor(writer, "color", color, Opal::Color(0.0f, 0.0f, 0.0f, 1.0f));
    WriteColor(writer, "color_selected", color_selected, Opal::Color(0.0f, 0.0f, 1.0f, 1.0f));
    WriteColor(writer, "color_selected_text", color_selected_text, Opal::Color(1.0f, 1.0f, 1.0f, 1.0f));
    if (max_width >= 0)
        writer->WriteAttribute("max_width", max_width);
    if (max_chars >= 0)
        writer->WriteAttribute("max_chars", max_chars);
}

// ---- text and measuring

void EditWidget::SetText(const KString& value, bool resetScroll)
{
    text = Decode(value);
    caret = static_cast<int>(text.size());
    // Anchor 0 and the caret at the end select everything, so the next typed character replaces
    // it. The limits and the listener's filters are not applied here; they first act at the next
    // ProcessKey.
    selection_anchor = 0;
    if (resetScroll)
        scroll_offset = 0;
    else
        UpdateScroll(true);
}

KString EditWidget::GetText() const
{
    return Encode(text);
}

const EditWidget::Text& EditWidget::DisplayText() const
{
    if (password_char == 0)
        return text;
    // One mask character stands for each code point, so an index into the mask is also an index
    // into text.
    if (masked_text.size() != text.size())
        masked_text.assign(text.size(), static_cast<char32_t>(password_char));
    return masked_text;
}

float EditWidget::SpanWidth(const Text& shown, int from, int to) const
{
    const Opal::Font* f = font.Get();
    if (f == nullptr)
        return 0.0f;
    float sum = 0.0f;
    const int end = std::min(to, static_cast<int>(shown.size()));
    for (int i = std::max(from, 0); i < end; ++i)
        sum += f->CharWidth(shown[static_cast<std::size_t>(i)]);
    return sum;
}

bool EditWidget::CharFits(uint32_t c) const
{
    const Opal::Font* f = font.Get();
    return f != nullptr && f->CharWidth(c) > 0.0f;
}

bool EditWidget::Accepts(uint32_t c)
{
    return CharFits(c) && (listener == nullptr || listener->FilterChar(name, c));
}

int EditWidget::GetCharIndexAt(int x, int) const
{
    const Text& shown = DisplayText();
    const int length = static_cast<int>(shown.size());
    if (scroll_offset >= length)
        return 0;
    const Opal::Font* f = font.Get();
    // Starting at 0 and not at scroll_offset sends a click left of the first shown character to
    // the start of the text; UpdateScroll, called by MouseDown and MouseDrag, then scrolls back.
    int answer = 0;
    float before = 0.0f;
    for (int i = scroll_offset; i < length; ++i) {
        const float after = before + (f != nullptr ? f->CharWidth(shown[static_cast<std::size_t>(i)]) : 0.0f);
        const int a = static_cast<int>(before);
        const int b = static_cast<int>(after);
        // The caret goes behind a character once x reaches its middle plus 5, which allows for the
        // text inset of 4. With characters 10 wide and no scrolling, x = 9 gives index 0, 10 gives
        // 1 and 20 gives 2.
        if (x >= (a + b) / 2 + 5)
            answer = i + 1;
        before = after;
    }
    return answer;
}

void EditWidget::UpdateScroll(bool big)
{
    const int step = big ? 10 : 1;
    while (caret < scroll_offset)
        scroll_offset = std::max(scroll_offset - step, 0);
    if (font.Get() == nullptr)
        return;
    const Text& shown = DisplayText();
    const int length = static_cast<int>(shown.size());
    const float inner = width - 2.0f * kTextInset;
    // Each step hides more text on the left until the caret fits. With characters 10 wide, an
    // inner width of 100, caret 12 and offset 0, big steps end at offset 10 and single steps at 3.
    while (inner > 0.0f && SpanWidth(shown, scroll_offset, caret) >= inner) {
        if (scroll_offset >= length - 1)
            break;
        scroll_offset = std::min(scroll_offset + step, length - 1);
    }
    if (SpanWidth(shown, 0, length) < inner)
        scroll_offset = 0;
}

void EditWidget::TrimToWidth()
{
    // A max_width of 0 sets no limit, unlike max_chars, where 0 leaves no text.
    if (max_width <= 0 || font.Get() == nullptr)
        return;
    float total = SpanWidth(text, 0, static_cast<int>(text.size()));
    while (!text.empty() && total > static_cast<float>(max_width)) {
        total -= font.Get()->CharWidth(text.back());
        text.pop_back();
    }
}

void EditWidget::SelectWord()
{
    const Text& shown = DisplayText();
    const int length = static_cast<int>(shown.size());
    if (caret >= length)
        return;
    // The anchor walks to the first character of the word and the caret to the last, then one past
    // it. In "foo bar" with the caret at 5, the anchor becomes 4 and the caret 7. A password box
    // scans its mask, so the selection does not reveal where words end.
    selection_anchor = caret;
    while (selection_anchor > 0 && IsWordChar(shown[static_cast<std::size_t>(selection_anchor - 1)]))
        --selection_anchor;
    while (caret < length - 1 && IsWordChar(shown[static_cast<std::size_t>(caret + 1)]))
        ++caret;
    ++caret;
}

// ---- editing

void EditWidget::DeleteSelection()
{
    // Callers check HasSelection first: an anchor of -1 would turn into a huge offset, for which
    // erase throws.
    const int from = std::min(caret, selection_anchor);
    const int to = std::max(caret, selection_anchor);
    text.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    caret = from;
    selection_anchor = -1;
}

void EditWidget::Insert(const Text& part)
{
    text.insert(static_cast<std::size_t>(caret), part);
    caret += static_cast<int>(part.size());
}

void EditWidget::CopySelection()
{
    const Text& shown = DisplayText();
    const int from = std::min(caret, selection_anchor);
    const int to = std::max(caret, selection_anchor);
    GetTextInputHost()->SetClipboardText(Encode(shown, static_cast<std::size_t>(from), static_cast<std::size_t>(to)));
}

void EditWidget::Paste(bool& recordUndo)
{
    const Text clip = Decode(GetTextInputHost()->GetClipboardText());
    const std::size_t lineEnd = clip.find_first_of(U"\r\n");
    const Text line = clip.substr(0, lineEnd);
    if (line.empty())
        return;
    Text taken;
    for (char32_t c : line)
        if (Accepts(c))
            taken.push_back(c);
    if (HasSelection())
        DeleteSelection();
    Insert(taken);
    recordUndo = true;
}

void EditWidget::ApplyKey(int key, bool ctrl, bool shift, bool& recordUndo)
{
    const int length = static_cast<int>(text.size());
    auto at = [this](int i) { return text[static_cast<std::size_t>(i)]; };
    switch (key) {
    case K_VK_LEFT:
        if (ctrl) {
            // Separators before the caret are skipped first, then the word: in "foo bar" the caret
            // goes from 7 to 4, and from there to 0.
            while (caret > 0 && !IsWordChar(at(caret - 1)))
                --caret;
            while (caret > 0 && IsWordChar(at(caret - 1)))
                --caret;
        } else if (HasSelection() && !shift) {
            caret = std::min(caret, selection_anchor);
        } else if (caret > 0) {
            --caret;
        }
        break;
    case K_VK_RIGHT:
        if (ctrl) {
            // The loops stop one short of the target because the shared step below still adds one.
            // In "foo bar" the caret goes from 0 to 2, then over the space to 3, and the step
            // makes it 4.
            while (caret < length - 1 && IsWordChar(at(caret + 1)))
                ++caret;
            while (caret < length - 1 && !IsWordChar(at(caret + 1)))
                ++caret;
        }
        if (HasSelection() && !shift)
            caret = std::max(caret, selection_anchor);
        else if (caret < length)
            ++caret;
        break;
    case K_VK_HOME: caret = 0; break;
    case K_VK_END: caret = length; break;
    case K_VK_BACK:
        if (HasSelection()) {
            DeleteSelection();
            recordUndo = true;
        } else if (!text.empty() && caret > 0) {
            text.erase(static_cast<std::size_t>(caret - 1), 1);
            --caret;
            // last_edit_pos holds where the caret will land if Backspace is pressed again, so a
            // run records just its first press. From caret 5 the first press leaves the caret at 4
            // and stores 3; the second lands on 3 and records nothing.
            recordUndo = caret != last_edit_pos;
            last_edit_pos = caret - 1;
        }
        break;
    case K_VK_DEL:
        if (HasSelection()) {
            DeleteSelection();
            recordUndo = true;
        } else if (caret < length) {
            text.erase(static_cast<std::size_t>(caret), 1);
            recordUndo = caret != last_edit_pos;
            last_edit_pos = caret;
        }
        break;
    case K_VK_RETURN:
        // ProcessKey goes on using this box after the call, so the listener must not destroy it
        // here.
        if (listener != nullptr)
            listener->OnEditSubmit(name, GetText());
        break;
    default: break;
    }
}

bool EditWidget::ApplyChar(uint32_t c, bool& recordUndo)
{
    switch (c) {
    case 3:
        if (HasSelection())
            CopySelection();
        return false;
    case 24:
        if (HasSelection()) {
            CopySelection();
            DeleteSelection();
            recordUndo = true;
        }
        return true;
    case 22: Paste(recordUndo); return true;
    case 26:
        last_edit_pos = -1;
        std::swap(text, undo_text);
        std::swap(caret, undo_caret);
        std::swap(selection_anchor, undo_anchor);
        // False keeps ProcessKey from dropping the selection that came in with the swapped text.
        return false;
    case 127: return true;
    default: break;
    }
    if (!Accepts(c))
        return false;
    if (HasSelection()) {
        DeleteSelection();
        recordUndo = true;
    } else {
        // Typing continues a run when the caret stands just after the last insertion: a character
        // typed at 3 stores 3, and the next one, at 4, records nothing.
        recordUndo = caret != last_edit_pos + 1;
        last_edit_pos = caret;
    }
    text.insert(text.begin() + caret, static_cast<char32_t>(c));
    ++caret;
    selection_anchor = -1;
    // Scrolls by single characters while typing; otherwise the step of 10 in ProcessKey would make
    // the text jump at the right edge.
    UpdateScroll(false);
    return true;
}

void EditWidget::ProcessKey(int key, uint32_t c)
{
    // A modifier pressed alone must not drop the selection, as the code below would do for Ctrl.
    if (key == K_VK_L_SHIFT || key == K_VK_R_SHIFT || key == K_VK_L_CONTROL || key == K_VK_R_CONTROL)
        return;
    // Control characters other than the clipboard and undo ones are not edits.
    if (c != 0 && c < 32 && c != 3 && c != 22 && c != 24 && c != 26)
        return;
    TextInputHost* host = GetTextInputHost();
    const bool shift = host->IsKeyDown(K_VK_L_SHIFT) || host->IsKeyDown(K_VK_R_SHIFT);
    const bool ctrl = host->IsKeyDown(K_VK_L_CONTROL) || host->IsKeyDown(K_VK_R_CONTROL);
    bool dropSelection = !shift;
    // The selection starts where the caret stands before the key moves it. If the caret stays,
    // anchor and caret remain equal and the anchor is cleared again below.
    if (shift && selection_anchor == -1)
        selection_anchor = caret;

    const Text oldText = text;
    const int oldCaret = caret;
    const int oldAnchor = selection_anchor;
    bool recordUndo = false;

    if (c == 0 && key != kNoKey)
        ApplyKey(key, ctrl, shift, recordUndo);
    else if (c != 0 && !ApplyChar(c, recordUndo))
        dropSelection = false;

    // The cut falls on the end of the text, not on what was typed: with max_chars 5, typing x at 2
    // in "abcde" gives "abxcde" and then "abxcd". The caret is clamped after both cuts, since
    // either may leave it past the end.
    if (max_chars != -1 && static_cast<int>(text.size()) > max_chars)
        text.resize(static_cast<std::size_t>(std::max(max_chars, 0)));
    TrimToWidth();
    caret = std::clamp(caret, 0, static_cast<int>(text.size()));
    if (caret != oldCaret) {
        blink_counter = 0;
        caret_visible = true;
    }
    UpdateScroll(true);
    if (dropSelection || selection_anchor == caret)
        selection_anchor = -1;
    // The anchor may point past a shortened text (an undo swap, a cut).
    if (selection_anchor > static_cast<int>(text.size()))
        selection_anchor = static_cast<int>(text.size());

    // The listener sees the text after the cuts, and it is also asked after keys that only move
    // the caret.
    if (listener != nullptr && !listener->FilterText(name, GetText())) {
        text = oldText;
        caret = oldCaret;
        selection_anchor = oldAnchor;
        UpdateScroll(true);
    } else if (recordUndo) {
        // Within a run this slot keeps the text from before the first edit, so one undo takes back
        // the whole run.
        undo_text = oldText;
        undo_caret = oldCaret;
        undo_anchor = oldAnchor;
    }
}

// ---- input

void EditWidget::KeyChar(uint32_t codePoint)
{
    // The codes for copy, cut, paste and undo pass here too, so a listener that refuses them turns
    // those commands off.
    if (listener != nullptr && !listener->FilterChar(name, codePoint))
        return;
    ProcessKey(kNoKey, codePoint);
}

void EditWidget::KeyDown(int keyCode)
{
    // Letters and digits arrive as characters.
    if (keyCode >= K_VK_A && keyCode <= K_VK_0 + 9)
        return;
    if (listener != nullptr && !listener->FilterKey(name, keyCode))
        return;
    ProcessKey(keyCode, 0);
}

void EditWidget::MouseDown(int x, int y, int, int clicks)
{
    selection_anchor = -1;
    caret = GetCharIndexAt(x, y);
    if (clicks > 1) {
        word_selecting = true;
        SelectWord();
        GetTextInputHost()->SetTextInputActive(true);
    }
    UpdateScroll(false);
}

void EditWidget::MouseUp(int x, int y, int)
{
    if (selection_anchor == caret)
        selection_anchor = -1;
    if (word_selecting) {
        // SelectWord works from the caret, which the press left behind the word, so the position
        // is found again from the point of release.
        selection_anchor = -1;
        caret = GetCharIndexAt(x, y);
        word_selecting = false;
        SelectWord();
    }
}

void EditWidget::MouseDrag(int x, int y)
{
    // The first drag step pins the anchor at the pressed position; later ones move the caret
    // alone.
    if (selection_anchor == -1)
        selection_anchor = caret;
    caret = GetCharIndexAt(x, y);
    UpdateScroll(false);
}

void EditWidget::Tick()
{
    if (!has_focus)
        return;
    // The counter has to exceed the period, so with 40 the caret flips on the 41st tick.
    if (++blink_counter > blink_period) {
        blink_counter = 0;
        caret_visible = !caret_visible;
    }
}

void EditWidget::GotFocus()
{
    Widget::GotFocus();
    caret_visible = true;
    blink_counter = 0;
    GetTextInputHost()->SetTextInputActive(true);
}

void EditWidget::LostFocus()
{
    Widget::LostFocus();
    caret_visible = false;
    GetTextInputHost()->SetTextInputActive(false);
}

// ---- drawing

void EditWidget::Draw(Opal::Graphics* graphics)
{
    Opal::Font* f = font.Get();
    if (f == nullptr || graphics == nullptr)
        return;
    graphics->SetFont(f);
    const Text& shown = DisplayText();
    const float maxX = std::floor(width) - 2.0f * kTextInset;
    auto offsetX = [&](int index) {
        const float w = std::trunc(SpanWidth(shown, 0, index) - SpanWidth(shown, 0, scroll_offset));
        return std::max(0.0f, std::min(w, maxX));
    };
    const float caretX = offsetX(caret);
    const float anchorX = HasSelection() ? offsetX(selection_anchor) : caretX;
    float barX = std::min(caretX, anchorX) + static_cast<float>(kTextInset);
    float barWidth = std::fabs(anchorX - caretX);
    if (caret_visible) {
        // One bar serves as both selection and caret, and the caret adds 2 pixels on its own side.
        // Caret at 30 and anchor at 10 fill 14 to 36; swapped, they fill 12 to 34.
        barWidth += 2.0f;
        if (anchorX > caretX)
            barX -= 2.0f;
    }
    const Opal::Color world = GetWorldColor();
    // Painted before the text so that the characters lie on top. With the caret blinked off and no
    // selection the width is 0 and nothing is filled.
    if (barWidth > 0.0f && !disabled) {
        graphics->SetColor(color_selected * world);
        graphics->FillRect(barX, 0.0f, barWidth, height);
    }
    graphics->SetColor(color * world);
    const float lineHeight = static_cast<float>(f->GetLineHeight());
    const KString visible = Encode(shown, static_cast<std::size_t>(std::min<int>(scroll_offset, shown.size())));
    Opal::DrawStringJustified(*graphics, visible.c_str(), static_cast<float>(kTextInset),
                              std::floor(height * 0.5f) - std::floor(lineHeight * 0.5f), width, -1);
}

}  // namespace Opal
