#pragma once

// Two ready-made list listeners that keep a selection and give feedback,
// then pass every event on to a further listener (always last, when there
// is one), so they chain in front of the owner's own listener. Neither owns
// its next listener; items are held by weak reference, so an item deleted
// while selected counts as no selection.
//
// ListListener_SelectionManager recolours label rows: normal, hovered and
// selected colours come once, at the first event, from the list's text
// properties "color", "select" and "hilite" (its document attributes),
// defaulting to black, green and blue. Rows that are not labels are tracked
// but never recoloured.
//
// ListListener_MutatorManager starts named mutator lists from a library on
// items when they are selected, deselected, hovered and left (the hover and
// leave lists only on unselected items); an empty name starts nothing.

#include "engine/math/Color.h"
#include "sources/opal/Animation/controls/ListWidget.h"

namespace Opal {

class ObjectLibrary;

class ListListener_SelectionManager : public ListListener {
public:
    explicit ListListener_SelectionManager(ListListener* next = nullptr) : next_listener(next) {}

    // The list SelectItem reports for.
    void SetList(ListWidget* list);
    OpalAnimation::DisplayObject* GetSelected() const;
    // As if the item were clicked in the list.
    bool SelectItem(OpalAnimation::DisplayObject* item);

    void OnListItemClicked(ListWidget* list, OpalAnimation::DisplayObject* item) override;
    void OnListItemEnter(ListWidget* list, OpalAnimation::DisplayObject* item) override;
    void OnListItemLeave(ListWidget* list, OpalAnimation::DisplayObject* item) override;

private:
    void LoadColors(ListWidget* list);
    static void Recolor(OpalAnimation::DisplayObject* object, const Opal::Color& color);

    ListListener* next_listener = nullptr;
    OpalAnimation::DisplayObject::WeakRef list_ref;
    OpalAnimation::DisplayObject::WeakRef selected_item;
    bool colors_loaded = false;
    Opal::Color normal_color;
    Opal::Color selected_color;
    Opal::Color hover_color;
};

class ListListener_MutatorManager : public ListListener {
public:
    ListListener_MutatorManager(ListListener* next, Opal::ObjectLibrary* library)
        : next_listener(next), mutator_library(library)
    {}

    OpalAnimation::DisplayObject* GetSelected() const { return selected_item.lock().get(); }
    void OnListItemClicked(ListWidget* list, OpalAnimation::DisplayObject* item) override;
    void OnListItemEnter(ListWidget* list, OpalAnimation::DisplayObject* item) override;
    void OnListItemLeave(ListWidget* list, OpalAnimation::DisplayObject* item) override;

    KString select_mutators;
    KString deselect_mutators;
    KString hover_mutators;
    KString leave_mutators;

private:
    void Start(OpalAnimation::DisplayObject* object, const KString& listName);

    ListListener* next_listener = nullptr;
    Opal::ObjectLibrary* mutator_library = nullptr;
    OpalAnimation::DisplayObject::WeakRef selected_item;
};

}  // namespace Opal
