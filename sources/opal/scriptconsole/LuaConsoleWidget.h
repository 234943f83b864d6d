#pragma once

// "LuaConsole": a developer's drop-down console. Released F6 slides it down
// from the top edge (half the game's height, 0.5 s) and up again; it shows
// what scripts printed and their errors above a one-line edit box, runs each
// typed line through its LuaVM and keeps the last 32 commands for the Up and
// Down keys. It does nothing until a host gives it a VM (SetVM) and switches
// it on (SetActive): the engine never does either, so a console created from
// a document opens nowhere. Without a VM an active console still echoes and
// keeps its history but runs nothing. F6 is heard only while the console is
// in the live widget tree. Update thread only.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "sources/opal/Animation/controls/ButtonWidget.h"
#include "sources/opal/Animation/controls/EditWidget.h"
#include "sources/opal/Animation/controls/ScrollbarWidget.h"
#include "sources/opal/Animation/widgets/Widget.h"
#include "sources/opal/shell/EventListener.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace OpalAnimation {
class MutatorList;
}

namespace Opal {

class LuaVM;

class LuaConsoleWidget : public Widget, public EditListener, public ScrollListener {
public:
    static constexpr std::size_t kHistorySize = 32;
    static constexpr int kToggleKey = 15;  // F6
    static constexpr int kUpKey = 1;
    static constexpr int kDownKey = 2;

    explicit LuaConsoleWidget(LuaVM* vm = nullptr);
    // Copies the VM, output, history, cursor and flags; lists of its own.
    LuaConsoleWidget(const LuaConsoleWidget& other);
    ~LuaConsoleWidget() override;

    KString GetTypeName() const override { return "LuaConsole"; }
    void WriteDOM(Opal::DOMWriter* writer, const char* nameKey) override;
    void OnAddedToParent() override;
    // Never copies the children: the copy makes an edit box and a scroll bar
    // of its own when it is added to a parent.
    std::unique_ptr<OpalAnimation::DisplayObject> Clone(bool deep) override;
    void Draw(Opal::Graphics* graphics) override;
    void Tick() override;
    void MouseWheel(int steps) override;
    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;

    void Show();
    void Hide();
    // F6 toggles; other keys are ignored.
    void OnKeyUp(int keyCode);
    void ExecuteCommand(const KString& text);
    // Up and Down walk the history; answers true for every key.
    bool BrowseHistory(int keyCode);

    // EditListener and ScrollListener.
    void OnEditSubmit(const KString& name, const KString& text) override
    {
        (void)name;
        ExecuteCommand(text);
    }
    bool FilterKey(const KString& name, int keyCode) override;
    void OnScroll(const KString& name, float value) override;

    void SetVM(LuaVM* vm) { m_vm = vm; }
    void SetActive(bool active) { m_active = active; }
    bool IsOpen() const { return m_open; }
    bool IsClosing() const { return m_closing; }
    const std::vector<std::string>& GetOutput() const { return m_output; }
    const std::deque<std::string>& GetHistory() const { return m_history; }
    float GetFirstLine() const { return m_firstLine; }
    EditWidget* GetEditBox() const { return m_edit; }
    ScrollbarWidget* GetScrollbar() const { return m_scroll; }
    // The number of lines the view shows in one page for a font height f.
    static int PageLines(float height, int fontHeight);

private:
    class Keys : public EventListener {
    public:
        explicit Keys(LuaConsoleWidget* owner) : m_owner(owner) {}
        void KeyUp(int keyCode) override { m_owner->OnKeyUp(keyCode); }

    private:
        LuaConsoleWidget* m_owner;
    };

    void BuildLists();
    void BuildScrollbar();
    float EditLineHeight() const;

    float m_firstLine = 0.0f;
    EditWidget* m_edit = nullptr;         // child "lua_edit"
    ScrollbarWidget* m_scroll = nullptr;  // child "lua_list_scroll"
    LuaVM* m_vm = nullptr;                // borrowed
    std::vector<std::string> m_output;
    std::deque<std::string> m_history;
    int m_historyCursor = -1;
    bool m_active = false;
    std::unique_ptr<OpalAnimation::MutatorList> m_showList;
    std::unique_ptr<OpalAnimation::MutatorList> m_hideList;
    bool m_closing = false;
    bool m_open = false;
    std::unique_ptr<Keys> m_keys;
};

// Documents create LuaConsoleWidget by the name "LuaConsole".
static const OpalAnimation::CDisplayObjectConcreteCreator<LuaConsoleWidget> kLuaConsoleWidgetCreator("LuaConsole", 0);

// A scroll-bar arrow of the console: a grey box with a black frame and a
// triangle pointing up or down.
class LuaScrollButton : public ButtonWidget {
public:
    LuaScrollButton(const KString& name, bool up) : ButtonWidget(name), m_up(up) {}
    LuaScrollButton(const LuaScrollButton&) = default;
    void Draw(Opal::Graphics* graphics) override;

private:
    bool m_up;
};

}  // namespace Opal
