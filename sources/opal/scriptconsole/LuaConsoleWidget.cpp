/*
 * Turns a LuaVM's queued prints and errors into coloured lines in m_output and draws them above an
 * edit box, in a panel that slides in and out. A submitted line reaches ExecuteCommand, which
 * echoes it and runs it; whatever the run printed or raised waits in the VM until Tick drains it.
 * The scroll bar reports its position through OnScroll into m_firstLine, which Draw uses to pick
 * the visible rows. The edit box and scroll bar exist only after OnAddedToParent has run with a
 * parent, so the other methods test those pointers first.
 */
#include "sources/opal/scriptconsole/LuaConsoleWidget.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/system/VeltraAssert.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/Animation/drawables/FillRect.h"
#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/Animation/mutators/framework/MutateProperty.h"
#include "sources/opal/Animation/mutators/framework/MutatorWait.h"
#include "sources/opal/Animation/tweener/EaseNames.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/font/GraphicsText.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/script/LuaVM.h"
#include "sources/opal/shell/LayoutServices.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace Opal {

namespace {

// The colour mark is stored as part of each output line, so Draw passes lines on without knowing
// whether they are echo, print or error.
constexpr const char* kEchoPrefix = "^F8F8F8^>";
constexpr const char* kPrintPrefix = "^b0b0b0^[LuaVM]: ";
constexpr const char* kErrorPrefix = "^F07000^[ERROR]: ";

const Color kOutputBackground(0, 0, 0, 180);
const Color kEditBackground(10, 10, 10, 180);
const Color kBlack(0, 0, 0, 255);
const Color kEditText(250, 250, 250, 255);
const Color kTrack(0, 0, 0, 40);
const Color kThumb(160, 160, 160, 150);

std::unique_ptr<OpalAnimation::MutateProperty> Property(const char* property, const char* value, const char* time,
                                                        int func, int type)
{
    return std::make_unique<OpalAnimation::MutateProperty>(property, value, time, func, type, "relative");
}

}  // namespace

LuaConsoleWidget::LuaConsoleWidget(LuaVM* vm) : m_vm(vm), m_keys(std::make_unique<Keys>(this))
{
    BuildLists();
}

// m_edit and m_scroll are deliberately not copied: they stay null, which makes OnAddedToParent
// build children for the copy instead of sharing the original's. Keys must be made anew because it
// holds a pointer to its owner; a shared one would send F6 to the other console.
LuaConsoleWidget::LuaConsoleWidget(const LuaConsoleWidget& other)
    : Widget(other),
      EditListener(other),
      ScrollListener(other),
      m_firstLine(other.m_firstLine),
      m_vm(other.m_vm),
      m_output(other.m_output),
      m_history(other.m_history),
      m_historyCursor(other.m_historyCursor),
      m_active(other.m_active),
      m_closing(other.m_closing),
      m_open(other.m_open),
      m_keys(std::make_unique<Keys>(this))
{
    BuildLists();
}

// Defined here because the header only forward-declares MutatorList, and unique_ptr needs the
// complete type to delete it.
LuaConsoleWidget::~LuaConsoleWidget() = default;

// Prepares the two animations as templates; Show and Hide run clones, so the same lists serve
// every toggle. Showing makes the widget visible ahead of its slide, while hiding puts the
// visibility change last, after the slide and a wait.
void LuaConsoleWidget::BuildLists()
{
    using namespace OpalTweener;
    m_showList = std::make_unique<OpalAnimation::MutatorList>();
    m_showList->AddMutator(Property("visible", "true", "0", LINEAR, EASE_NONE));
    m_showList->AddMutator(Property("y", "0", "0.5", CUBIC, EASE_OUT));
    m_hideList = std::make_unique<OpalAnimation::MutatorList>();
    m_hideList->AddMutator(Property("y", "-parent.height", "0.5", CUBIC, EASE_IN));
    m_hideList->AddMutator(std::make_unique<OpalAnimation::MutatorWait>(0.0f, true));
    m_hideList->AddMutator(Property("visible", "false", "0", LINEAR, EASE_NONE));
}

// Writes a bare element: output, history, flags and the generated children are not saved.
void LuaConsoleWidget::WriteDOM(Opal::DOMWriter* writer, const char* nameKey)
{
    (void)nameKey;
    if (writer == nullptr)
        return;
    writer->StartElement("LuaConsole");
    writer->StopElement();
}

// Draw uses this height to split the panel and OnAddedToParent to size the edit box, so both must
// keep using it to stay aligned. It is the font's line height plus 2, or 22 while there is no edit
// box or font.
float LuaConsoleWidget::EditLineHeight() const
{
    Font* font = m_edit != nullptr ? m_edit->GetFontObject() : nullptr;
    return font != nullptr ? static_cast<float>(font->GetLineHeight() + 2) : 22.0f;
}

void LuaConsoleWidget::BuildScrollbar()
{
    m_scroll->SetWidth(16.0f);
    m_scroll->SetLayout("x=parent.width-width;y=0;height=parent.height");
    auto track = std::make_unique<OpalAnimation::FillRect>();
    track->SetBgColor(kTrack);
    track->SetOutlineColor(kBlack);
    // The thumb is copied while `track` still owns its rectangle, taking over the black outline;
    // after the move below the pointer would be null.
    auto thumb = std::make_unique<OpalAnimation::FillRect>(*track);
    m_scroll->AddChild(std::move(track));
    auto up = std::make_unique<LuaScrollButton>("up", true);
    up->SetLayout("x=0;y=0;width=parent.width;height = parent.width-1");
    auto down = std::make_unique<LuaScrollButton>("down", false);
    down->SetLayout("x=0;y=parent.height-parent.width+1;width=parent.width;height = parent.width");
    m_scroll->AddChild(std::move(up));
    m_scroll->AddChild(std::move(down));
    thumb->SetBgColor(kThumb);
    thumb->AddTag("thumb");
    thumb->SetLayout("x=1;y=1;width=parent.width-2;height = parent.width-2");
    m_scroll->AddChild(std::move(thumb));
    m_scroll->SetAutoHide(true);
}

void LuaConsoleWidget::OnAddedToParent()
{
    Widget::OnAddedToParent();
    if (GetParent() == nullptr)
        return;
    LayoutServices* layout = GetLayoutServices();
    const float gameWidth = layout != nullptr ? static_cast<float>(layout->GetGameWidth()) : 1024.0f;
    const float gameHeight = layout != nullptr ? static_cast<float>(layout->GetGameHeight()) : 768.0f;
    SetHeight(gameHeight * 0.5f);
    SetWidth(gameWidth);
    // Parks the panel one full height above the top edge, where the first slide to y = 0 starts.
    SetPosition(PointF{0.0f, -height}, false);
    SetVisible(false);
    // Being added again resets size, position and visibility above, but keeps the existing
    // children.
    if (m_edit != nullptr)
        return;
    auto edit = std::make_unique<EditWidget>("lua_edit", this);
    auto scroll = std::make_unique<ScrollbarWidget>("lua_list_scroll", this);
    // AddChild takes over ownership, so the plain pointers are taken before the moves; they are
    // valid only as long as the children live.
    m_edit = edit.get();
    m_scroll = scroll.get();
    BuildScrollbar();
    AddChild(std::move(scroll));
    m_edit->SetHeight(EditLineHeight());
    m_edit->SetLayout("x=0;y=parent.height - height;width=parent.width;");
    m_edit->SetTextColor(kEditText);
    AddChild(std::move(edit));
    // Replaces the full-height layout from BuildScrollbar. The expression refers to lua_edit by
    // name, so it is set once that sibling has been added, and leaves the bar ending just above
    // the edit box.
    m_scroll->SetLayout("x=parent.width-width;y=0;height=parent.height -lua_edit.height-1");
    EvaluateLayout(true);
    m_scroll->ScrollToMax();
}

std::unique_ptr<OpalAnimation::DisplayObject> LuaConsoleWidget::Clone(bool deep)
{
    (void)deep;
    // Passing false whatever the caller asked keeps the generated children out of the copy,
    // matching the null pointers its copy constructor leaves.
    return Widget::Clone(false);
}

void LuaConsoleWidget::AddedToManager(WidgetManager* manager)
{
    Widget::AddedToManager(manager);
    m_keys->AddEventFlags(EventListener::kKeyEvents);
}

void LuaConsoleWidget::RemovedFromManager(WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    m_keys->RemoveEventFlags(EventListener::kKeyEvents);
}

// Both flags matter besides `visible`, which the animations change: m_closing ignores F6 while the
// panel is still sliding out, and m_open prevents a second Show before the first has made the
// widget visible.
void LuaConsoleWidget::OnKeyUp(int keyCode)
{
    if (keyCode != kToggleKey)
        return;
    if (visible) {
        if (!m_closing)
            Hide();
    } else if (!m_open) {
        Show();
    }
}

// An inactive console returns before touching the flags, so they change only together with a
// started animation.
void LuaConsoleWidget::Show()
{
    if (!m_active)
        return;
    (void)AddMutatorList(m_showList->Clone(true), false);
    m_open = true;
    m_closing = false;
    if (WidgetManager* manager = GetWidgetManager(); manager != nullptr)
        manager->SetFocus(m_edit);
}

void LuaConsoleWidget::Hide()
{
    if (!m_active)
        return;
    (void)AddMutatorList(m_hideList->Clone(true), false);
    m_closing = true;
    m_open = false;
    if (WidgetManager* manager = GetWidgetManager(); manager != nullptr)
        manager->SetFocus(nullptr);
}

void LuaConsoleWidget::ExecuteCommand(const KString& text)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the console runs commands on the update thread only");
    // Only a repeat of the latest command is skipped: a, a is kept once, but a, b, a is kept as
    // three entries.
    if (m_history.empty() || m_history.back() != std::string(text))
        m_history.push_back(text);
    while (m_history.size() > kHistorySize)
        m_history.pop_front();
    // Zero means one past the newest entry, so the next Up recalls the command just run.
    m_historyCursor = 0;
    // The echo goes in before the run, so the prints and errors Tick collects later appear beneath
    // it.
    m_output.push_back(kEchoPrefix + std::string(text));
    if (m_vm != nullptr)
        (void)m_vm->RunString(text);
    if (m_edit != nullptr)
        m_edit->SetText("", true);
    if (m_scroll != nullptr)
        m_scroll->ScrollToMax();
}

bool LuaConsoleWidget::BrowseHistory(int keyCode)
{
    const int n = static_cast<int>(m_history.size());
    if (keyCode == kUpKey || keyCode == kDownKey) {
        // The cursor counts back from the end: -1 is the newest entry, -n the oldest. With three
        // entries and the cursor at 0, Up gives -1 and index 2, two more reach -3 and index 0, and
        // further Ups stay there. Down stops at -1, so it never goes back to an empty box. With no
        // history the index test fails and the text is left alone.
        m_historyCursor = keyCode == kUpKey ? std::max(m_historyCursor - 1, -n) : std::min(m_historyCursor + 1, -1);
        const int index = n + m_historyCursor;
        if (index >= 0 && index < n && m_edit != nullptr)
            m_edit->SetText(m_history[static_cast<std::size_t>(index)], true);
    }
    return true;
}

bool LuaConsoleWidget::FilterKey(const KString& name, int keyCode)
{
    (void)name;
    return BrowseHistory(keyCode);
}

void LuaConsoleWidget::OnScroll(const KString& name, float value)
{
    (void)name;
    m_firstLine = value;
}

int LuaConsoleWidget::PageLines(float height, int fontHeight)
{
    const float f = static_cast<float>(fontHeight);
    // A font of height 2 or less would divide by zero or less: one line.
    if (fontHeight <= 2 || !(height - (f - 2.0f) > f + 8.0f))
        return 1;
    // With height 384 and font height 20 this is (384 - 8 - 18) / 20 = 17.9, cut to 17 lines.
    return std::max(1, static_cast<int>((height - 8.0f - (f - 2.0f)) / f));
}

void LuaConsoleWidget::Tick()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "the console updates on the update thread only");
    Widget::Tick();
    bool appended = false;
    if (m_vm != nullptr) {
        for (std::string line = m_vm->PopOutputLine(); !line.empty(); line = m_vm->PopOutputLine()) {
            m_output.push_back(kPrintPrefix + line);
            appended = true;
        }
        while (m_vm->HasErrors()) {
            const std::string text = m_vm->PopErrorText();
            std::size_t start = 0;
            // Splits at either line-end character and skips the empty piece inside a CR LF pair:
            // "a\r\nb" gives two lines, "a" and "b". The last piece is added even when empty, so
            // an error with no text still shows its prefix.
            while (start <= text.size()) {
                const std::size_t end = text.find_first_of("\r\n", start);
                const std::size_t stop = end == std::string::npos ? text.size() : end;
                if (stop > start || end == std::string::npos)
                    m_output.push_back(kErrorPrefix + text.substr(start, stop - start));
                if (end == std::string::npos)
                    break;
                start = end + 1;
            }
            appended = true;
        }
    }
    if (m_scroll == nullptr)
        return;
    if (Font* font = m_edit != nullptr ? m_edit->GetFontObject() : nullptr)
        m_scroll->SetPageSize(static_cast<float>(PageLines(height, font->GetLineHeight())));
    // The maximum must be raised before ScrollToMax, or the view would stop short of the lines
    // just added.
    m_scroll->SetMaximum(static_cast<float>(m_output.size() + 1));
    if (appended)
        m_scroll->ScrollToMax();
}

void LuaConsoleWidget::MouseWheel(int steps)
{
    if (m_scroll == nullptr || steps == 0)
        return;
    // Moves five lines per call whatever the size of `steps`. m_firstLine is not written here; the
    // new position comes back through OnScroll.
    m_scroll->SetValue(steps > 0 ? m_firstLine - 5.0f : m_firstLine + 5.0f);
}

void LuaConsoleWidget::Draw(Opal::Graphics* graphics)
{
    const float a = EditLineHeight();
    graphics->SetColor(kOutputBackground);
    graphics->FillRect(0.0f, 0.0f, width, height - a);
    graphics->SetColor(kEditBackground);
    graphics->FillRect(0.0f, height - a, width, a);
    graphics->SetColor(kBlack);
    graphics->DrawRect(0.0f, height - a, width, a);
    Font* font = m_edit != nullptr ? m_edit->GetFontObject() : nullptr;
    // Leaves before PushState, so the push and pop stay paired.
    if (font == nullptr || m_output.empty())
        return;
    const int f = font->GetLineHeight();
    graphics->PushState();
    graphics->SetClipRect(4.0f, 4.0f, width - 8.0f, height - 8.0f - a);
    int lines = 1;
    if (height - a > static_cast<float>(f + 6) && f > 2)
        lines = static_cast<int>((height - a - 8.0f) / static_cast<float>(f - 2));
    const int first = std::max(0, static_cast<int>(m_firstLine));
    // The bound is inclusive and held to the last stored line; when the view is scrolled past the
    // end, `last` falls below `first` and nothing is drawn.
    const int last = std::min(first + lines + 1, static_cast<int>(m_output.size()) - 1);
    graphics->SetColor(Color(255, 255, 255, 255));
    graphics->font = font;
    for (int i = first; i <= last; ++i) {
        const float y = std::trunc((static_cast<float>(i) - m_firstLine) * static_cast<float>(f)) + 4.0f;
        DrawColoredString(*graphics, m_output[static_cast<std::size_t>(i)].c_str(), 4.0f, y, -1);
    }
    graphics->PopState();
}

// Both triangles list the tip first, then the right and left base corners; y grows downwards, so
// the up arrow has its tip at y = 1.
void LuaScrollButton::Draw(Opal::Graphics* graphics)
{
    graphics->SetColor(kThumb);
    graphics->FillRect(0.0f, 0.0f, width, height);
    graphics->SetColor(kBlack);
    graphics->DrawRect(0.0f, 0.0f, width, height);
    ImageVertex v[3];
    if (m_up) {
        v[0].x = width / 2.0f, v[0].y = 1.0f;
        v[1].x = width - 2.0f, v[1].y = height - 2.0f;
        v[2].x = 2.0f, v[2].y = height - 2.0f;
    } else {
        v[0].x = width / 2.0f, v[0].y = height - 2.0f;
        v[1].x = width - 2.0f, v[1].y = 1.0f;
        v[2].x = 2.0f, v[2].y = 1.0f;
    }
    for (ImageVertex& vertex : v)
        vertex.color = 0xFF000000u;
    graphics->DrawTriangles(v, 3);
}

}  // namespace Opal
