#pragma once

// The game's animated push button: each state the button widget reports
// ("idle", "mouseover", "mousedown", "mouseup", "mouseleave", "disabled")
// runs a mutator list named in the layout's StateMap:
//   <ButtonMutate><StateMap><State name="mouseover" mutator="Grow"/></StateMap>...
// State names match exactly; element and attribute names in any case; a
// later entry of a name wins, an entry with an empty text is ignored. A
// missing "mouseup" falls back to "mouseover", a missing "mouseleave" to
// "idle". The lists run on an internal content object that carries the
// button's children (without owning them), so the look moves while the hit
// area stays where the layout put it. Registered as "ButtonMutate"; writes
// nothing when a layout is saved.
//
// "ButtonStart" shows the level Play starts. "ButtonBoardStat" shows and hides the board-statistics read-out beside it
// at each click; "LabelBoardStat" shows the running match's statistics and a
// "Movement" child while the board is busy.

#include <map>
#include <memory>

#include "sources/opal/Animation/controls/ButtonWidget.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

class GameMatch;
namespace OpalAnimation {
class TextArea;
}

class ButtonMutate : public Opal::ButtonWidget {
public:
    explicit ButtonMutate(const KString& buttonName = "", Opal::ButtonListener* listener = nullptr);
    // The listener, library and state map; a content object of its own.
    ButtonMutate(const ButtonMutate& other);
    // The children leave the content object before the button deletes them.
    ~ButtonMutate() override;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter*, const char*) override {}
    void Draw(Opal::Graphics* graphics) override;
    void DrawChildren(Opal::Graphics*, bool) override {}
    void OnUpdate(float dt) override;
    void UpdateChildren(float) override {}
    KString GetTypeName() const override { return "ButtonMutate"; }
    void EvaluateLayout(bool recursive) override;
    void Init() override;
    void OnCloned(const OpalAnimation::DisplayObject* source) override;
    void SetState(const KString& state) override;
    void OnChildrenChanged() override;

    OpalAnimation::DisplayObject* GetContent() const;
    const std::map<KString, KString>& GetStateMap() const { return m_states; }

private:
    class Content;
    bool PlayState(const KString& state);
    void AttachContent();

    std::unique_ptr<Content> m_content;
    Opal::ObjectLibrary* m_library = nullptr;
    std::map<KString, KString> m_states;
    bool m_rebuilding = false;
};

// Documents create ButtonMutate by the name "ButtonMutate".
static const OpalAnimation::CDisplayObjectConcreteCreator<ButtonMutate> kButtonMutateCreator("ButtonMutate", 0);

class LabelBoardStat;

// The play button: its first "Label" shows the level that Play will start,
// the profile's next level, or in developer mode the user setting
// "EditorLevel" followed by "*" when that level can be played. Registered
// as "ButtonStart"; the text is set once, at Init.
class StartButton : public ButtonMutate {
public:
    StartButton();
    StartButton(const StartButton&) = default;

    KString GetTypeName() const override { return "ButtonStart"; }
    void Init() override;
};

// Documents create StartButton by the name "ButtonStart".
static const OpalAnimation::CDisplayObjectConcreteCreator<StartButton> kStartButtonCreator("ButtonStart", 0);

class ButtonBoardStat : public ButtonMutate {
public:
    ButtonBoardStat() = default;
    ButtonBoardStat(const ButtonBoardStat&) = default;

    KString GetTypeName() const override { return "ButtonBoardStat"; }
    void Init() override;
    void MouseUp(int x, int y, int code) override;
    using ButtonMutate::MouseUp;

    LabelBoardStat* GetLabel() const { return m_label; }
    bool IsLabelShown() const { return m_labelShown; }

private:
    LabelBoardStat* m_label = nullptr;  // not owned
    bool m_labelShown = false;
};

// Documents create ButtonBoardStat by the name "ButtonBoardStat".
static const OpalAnimation::CDisplayObjectConcreteCreator<ButtonBoardStat> kButtonBoardStatCreator("ButtonBoardStat",
                                                                                                   0);

class LabelBoardStat : public OpalAnimation::DisplayObject {
public:
    LabelBoardStat();
    LabelBoardStat(const LabelBoardStat&) = default;

    void OnUpdate(float dt) override;
    KString GetTypeName() const override { return "LabelBoardStat"; }
    void Init() override;

    void SetMatch(GameMatch* match) { m_match = match; }

private:
    GameMatch* m_match = nullptr;                        // not owned
    OpalAnimation::TextArea* m_text = nullptr;           // not owned
    OpalAnimation::DisplayObject* m_movement = nullptr;  // not owned
};

// Documents create LabelBoardStat by the name "LabelBoardStat".
static const OpalAnimation::CDisplayObjectConcreteCreator<LabelBoardStat> kLabelBoardStatCreator("LabelBoardStat", 0);
