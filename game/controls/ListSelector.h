#pragma once

// A list widget with its selection and feedback already wired: every item
// notification reaches the selection manager first (item labels take the
// list's "color", "select" and "hilite" colours, default black, green and
// blue), then the mutator manager (named mutator lists of the list's library
// run on the items), then the selector itself, the end of the chain. Its
// owner reads and sets the selected index. Written back to a document it
// writes nothing. Registered as "ListSelector".

#include "sources/opal/Animation/controls/ListListeners.h"
#include "sources/opal/Animation/controls/ListWidget.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

class ListSelector : public Opal::ListWidget, public Opal::ListListener {
public:
    ListSelector();
    // The copy wires its own chain (the source's items are not selected in it).
    ListSelector(const ListSelector& other);

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter* writer, const char* nameKey) override;
    KString GetTypeName() const override { return "ListSelector"; }
    void Init() override;
    void OnCloned(const OpalAnimation::DisplayObject* source) override;

    // The index among the list's items of the selected one; -1 when nothing
    // is selected or the item has left the list.
    int GetSelectedIndex() const;
    // Selects the item as a player's click would (recolouring, mutators);
    // false, with a log line, for an index outside the list.
    bool SelectIndex(int index);
    // The names of the mutator lists run on select, deselect, hover and leave.
    Opal::ListListener_MutatorManager& ItemMutators() { return m_mutators; }

private:
    void WireChain();

    Opal::ObjectLibrary* m_library = nullptr;
    Opal::ListListener_SelectionManager m_selection;
    Opal::ListListener_MutatorManager m_mutators;
};

// Documents create ListSelector by the name "ListSelector".
static const OpalAnimation::CDisplayObjectConcreteCreator<ListSelector> kListSelectorCreator("ListSelector", 0);
