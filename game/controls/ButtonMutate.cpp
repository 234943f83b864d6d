/*
 * Plays library mutator lists on an inner content object as the button's state changes, while the
 * button itself keeps its place and its own child list. ParseDOM fills a map from state to list
 * name, SetState looks a state up through PlayState, and Draw and OnUpdate reach the children
 * through the content. The content's size and parent link have to follow the button, which
 * AttachContent and EvaluateLayout see to. The start button and the statistics classes find their
 * partners by type name in Init and then work on the pointers kept from there.
 */
#include "game/controls/ButtonMutate.h"

#include "game/controls/AttributeNames.h"
#include "services/storestatus/StoreStatus.h"
#include "game/level/LevelFile.h"
#include "game/screens/AppSwitches.h"
#include "game/screens/LevelScreen.h"
#include "sources/opal/Animation/drawables/Label.h"
#include "game/match/GameMatch.h"
#include "game/matchview/GameMatchObject.h"
#include "game/matchview/GameMatchView.h"
#include "sources/opal/Animation/drawables/TextArea.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/Animation/mutators/Mutator.h"
#include "sources/opal/library/ObjectLibrary.h"

// The carrier of the button's children: its parent link is the button, but
// it is never one of the button's children.
class ButtonMutate::Content : public OpalAnimation::DisplayObject {
public:
    Content() { SetLayout(""); }
    void LinkTo(OpalAnimation::DisplayObject* owner)
    {
        // The link is set by hand because no AddChild call makes it here, so the hook has to be
        // run by hand too. A null owner undoes the link, and the hook runs then as well.
        parent = owner;
        OnAddedToParent();
    }
    // Forgets the children without the hooks of a removal: the button's own
    // list removes them properly.
    void ForgetChildren() { children.clear(); }
};

ButtonMutate::ButtonMutate(const KString& buttonName, Opal::ButtonListener* listener)
    : Opal::ButtonWidget(buttonName, listener), m_content(std::make_unique<Content>())
{
    AddTypeName("ButtonMutate");
    m_content->LinkTo(this);
}

// The library is shared by pointer and the state map is copied. m_rebuilding is not in the list,
// so it starts false.
ButtonMutate::ButtonMutate(const ButtonMutate& other)
    : Opal::ButtonWidget(other),
      m_content(std::make_unique<Content>()),
      m_library(other.m_library),
      m_states(other.m_states)
{
    m_content->LinkTo(this);
}

OpalAnimation::DisplayObject* ButtonMutate::GetContent() const
{
    return m_content.get();
}

ButtonMutate::~ButtonMutate()
{
    // Members are destroyed before the base part, so the content dies while the button still has
    // its child list. Emptied here, it holds no child pointers when its own destructor runs.
    m_content->ForgetChildren();
    m_content->LinkTo(nullptr);
}

void ButtonMutate::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    Opal::ButtonWidget::ParseDOM(node, library);
    // Stored ahead of the node check, so it is set even without a valid node. It is a bare pointer
    // that PlayState uses later, so the library must outlive that use.
    m_library = library;
    if (!node.IsValid())
        return;
    // Entries add to m_states, which is not cleared first: several StateMap elements, or a second
    // parse, merge into one map.
    for (const Opal::DOMNodeIterator& map : Opal::Children(node)) {
        if (map.GetType() != Opal::DOMNODE_ELEMENT || !NameIs(map.GetName(), "StateMap"))
            continue;
        for (const Opal::DOMNodeIterator& state : Opal::Children(map)) {
            if (state.GetType() != Opal::DOMNODE_ELEMENT || !NameIs(state.GetName(), "State"))
                continue;
            // Declared inside the loop, so a State that lacks an attribute sees an empty text and
            // not the value of the State before it.
            KString stateName;
            KString listName;
            ForEachAttribute(state, [&](const KString& attributeName, const Opal::DOMAttributeIterator& a) {
                if (NameIs(attributeName, "name"))
                    stateName = a.GetValue();
                else if (NameIs(attributeName, "mutator"))
                    listName = a.GetValue();
            });
            if (!stateName.empty() && !listName.empty())
                m_states[stateName] = listName;
        }
    }
}

// Returns true only if a list was started. In every false case the content keeps the mutators it
// has, since they are cleared only after the clone has passed its checks.
bool ButtonMutate::PlayState(const KString& state)
{
    const auto found = m_states.find(state);
    if (found == m_states.end() || m_library == nullptr)
        return false;
    std::unique_ptr<Opal::LibraryObject> object = m_library->CloneLibObject(found->second, true);
    // This exact name check is what the static_cast below relies on.
    if (!object || object->GetTypeName() != KString("MutatorList"))
        return false;
    // The previous state's mutators go first, or both lists would work on the content together.
    m_content->ClearMutators(false);
    std::unique_ptr<OpalAnimation::MutatorList> list(static_cast<OpalAnimation::MutatorList*>(object.release()));
    (void)m_content->AddMutatorList(std::move(list), false);
    return true;
}

void ButtonMutate::SetState(const KString& state)
{
    // The fallback serves a state whose list could not be cloned as well as one with no entry.
    // With only "mouseover" mapped, "mouseup" fails here and then runs the "mouseover" list, while
    // "mousedown" changes nothing.
    if (PlayState(state))
        return;
    if (state == KString(Opal::ButtonStateName::kMouseUp))
        (void)PlayState(Opal::ButtonStateName::kMouseOver);
    else if (state == KString(Opal::ButtonStateName::kMouseLeave))
        (void)PlayState(Opal::ButtonStateName::kIdle);
}

void ButtonMutate::OnChildrenChanged()
{
    if (!m_rebuilding) {
        // Re-entry: a widget child that joins the content object asks the
        // nearest widget above it (this button) to collect its list again.
        m_rebuilding = true;
        // Filling the list anew each time keeps the content's order that of the button's own list.
        m_content->RemoveAllChildren(false);
        for (const OpalAnimation::ChildEntry& entry : GetChildren())
            if (entry.child != nullptr)
                m_content->AddChild(entry.child, false);
        m_rebuilding = false;
    }
    // Outside the guard, so the base class also hears of the nested calls made during a rebuild.
    Opal::ButtonWidget::OnChildrenChanged();
}

void ButtonMutate::AttachContent()
{
    // The size comes before the link, so that OnAddedToParent runs with the button's size in
    // place.
    m_content->SetWidth(width);
    m_content->SetHeight(height);
    m_content->LinkTo(this);
}

void ButtonMutate::Init()
{
    Opal::ButtonWidget::Init();
    AttachContent();
}

void ButtonMutate::EvaluateLayout(bool recursive)
{
    // The base class goes first because it may change the width and height copied below.
    Opal::ButtonWidget::EvaluateLayout(recursive);
    m_content->SetWidth(width);
    m_content->SetHeight(height);
}

void ButtonMutate::OnCloned(const OpalAnimation::DisplayObject* source)
{
    Opal::ButtonWidget::OnCloned(source);
    m_content = std::make_unique<Content>();
    AttachContent();
}

void ButtonMutate::Draw(Opal::Graphics* graphics)
{
    // DrawChildren is empty in this class, so this is the one pass that draws the children, with
    // the content's mutators applied.
    m_content->Render(graphics);
}

void ButtonMutate::OnUpdate(float dt)
{
    Opal::ButtonWidget::OnUpdate(dt);
    m_content->Update(dt);
}

// ---- StartButton

StartButton::StartButton()
{
    AddTypeName("ButtonStart");
}

void StartButton::Init()
{
    ButtonMutate::Init();
    auto* label = dynamic_cast<OpalAnimation::Label*>(FindChildOfType("Label"));
    if (label == nullptr)
        return;
    const bool developer = IsDeveloperMode();
    const int level = LevelToPlay();
    // The file is looked for only when the store is not active. For level 12 in developer mode the
    // label reads "12*" if either test holds; otherwise it reads "12".
    const bool available = IsStoreActive() || LevelFile::Exists(level, GetEditorFolder().c_str());
    label->SetText((std::to_string(level) + (available && developer ? "*" : "")).c_str());
}

// ---- ButtonBoardStat

void ButtonBoardStat::Init()
{
    ButtonMutate::Init();
    // A copied button starts with its source's pointer, so it is cleared before the search under
    // this button's own parent.
    m_label = nullptr;
    if (OpalAnimation::DisplayObject* p = GetParent())
        m_label = dynamic_cast<LabelBoardStat*>(p->FindChildOfType("LabelBoardStat"));
    // Starting from the real visibility makes the first click flip what is on screen.
    if (m_label != nullptr)
        m_labelShown = m_label->IsVisibleInTree();
}

void ButtonBoardStat::MouseUp(int x, int y, int code)
{
    // A release away from the button changes nothing here. The flag flips even when there is no
    // label.
    if (mouse_over) {
        m_labelShown = !m_labelShown;
        if (m_label != nullptr)
            m_label->SetVisible(m_labelShown);
    }
    ButtonMutate::MouseUp(x, y, code);
}

// ---- LabelBoardStat

LabelBoardStat::LabelBoardStat()
{
    AddTypeName("LabelBoardStat");
}

void LabelBoardStat::Init()
{
    // Init replaces a match given earlier through SetMatch. If a link of the chain from screen to
    // board is absent, the pointer stays null and OnUpdate leaves both children alone.
    m_match = nullptr;
    if (OpalAnimation::DisplayObject* screen = FindParentOfType("ScreenWidget"))
        if (auto* board = dynamic_cast<GameMatchObject*>(screen->FindChildOfType("GameMatchObject")))
            if (board->GetBoard() != nullptr)
                m_match = &board->GetBoard()->GetMatch();
    m_text = dynamic_cast<OpalAnimation::TextArea*>(FindChildOfType("TextArea"));
    // A "Label" serves only if its class derives from TextArea; otherwise the cast gives null.
    if (m_text == nullptr)
        m_text = dynamic_cast<OpalAnimation::TextArea*>(FindChildOfType("Label"));
    m_movement = FindChild("Movement");
}

void LabelBoardStat::OnUpdate(float dt)
{
    OpalAnimation::DisplayObject::OnUpdate(dt);
    if (m_text != nullptr && m_match != nullptr)
        m_text->SetText(m_match->GetStats().ToString().c_str());
    if (m_movement != nullptr && m_match != nullptr)
        m_movement->SetVisible(m_match->IsBusy(false));
}
