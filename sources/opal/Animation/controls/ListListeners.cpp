/*
 * Gives list items visible feedback on click, enter and leave, by text colour or by starting
 * mutators, and hands the event on once its own work is done. Both click handlers use the old
 * selection before they store the new one, so the item losing the selection can still be reached.
 * SelectItem goes through the same click handler as the pointer, so the next listener also hears
 * of selections made from code.
 */
#include "sources/opal/Animation/controls/ListListeners.h"

#include "sources/opal/Animation/drawables/TextArea.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/library/ObjectLibrary.h"
#include "sources/opal/properties/Properties.h"

namespace Opal {

namespace {

OpalAnimation::DisplayObject::WeakRef RefOf(OpalAnimation::DisplayObject* object)
{
    return object != nullptr ? object->GetWeakRef() : OpalAnimation::DisplayObject::WeakRef();
}

}  // namespace

// ---- selection manager

void ListListener_SelectionManager::SetList(ListWidget* list)
{
    list_ref = RefOf(list);
}

OpalAnimation::DisplayObject* ListListener_SelectionManager::GetSelected() const
{
    return selected_item.lock().get();
}

bool ListListener_SelectionManager::SelectItem(OpalAnimation::DisplayObject* item)
{
    // A list that was never set or is gone arrives as null; the event still runs and is passed on
    // with that null.
    OnListItemClicked(dynamic_cast<ListWidget*>(list_ref.lock().get()), item);
    return true;
}

void ListListener_SelectionManager::LoadColors(ListWidget* list)
{
    // With a null list the flag stays false, so a later event tries again. After one successful
    // read, changed properties have no effect.
    if (colors_loaded || list == nullptr)
        return;
    Opal::Properties* properties = list->GetProperties();
    normal_color = Opal::ParseColor(properties->GetStringOr("color", "black"));
    selected_color = Opal::ParseColor(properties->GetStringOr("select", "green"));
    hover_color = Opal::ParseColor(properties->GetStringOr("hilite", "blue"));
    colors_loaded = true;
}

void ListListener_SelectionManager::Recolor(OpalAnimation::DisplayObject* object, const Opal::Color& color)
{
    if (object == nullptr || !object->IsA("Label"))
        return;
    if (auto* label = dynamic_cast<OpalAnimation::TextArea*>(object))
        label->SetTextColor(color);
}

void ListListener_SelectionManager::OnListItemClicked(ListWidget* list, OpalAnimation::DisplayObject* item)
{
    LoadColors(list);
    // The old item must be reset before selected_item is replaced. Clicking the selected item
    // again turns it normal and then selected, so it ends up right.
    Recolor(GetSelected(), normal_color);
    selected_item = RefOf(item);
    Recolor(GetSelected(), selected_color);
    if (next_listener != nullptr)
        next_listener->OnListItemClicked(list, item);
}

void ListListener_SelectionManager::OnListItemEnter(ListWidget* list, OpalAnimation::DisplayObject* item)
{
    LoadColors(list);
    if (item != GetSelected())
        Recolor(item, hover_color);
    if (next_listener != nullptr)
        next_listener->OnListItemEnter(list, item);
}

void ListListener_SelectionManager::OnListItemLeave(ListWidget* list, OpalAnimation::DisplayObject* item)
{
    LoadColors(list);
    if (item != GetSelected())
        Recolor(item, normal_color);
    // Runs on every leave, so the selected row has its own colour again whichever item was left.
    Recolor(GetSelected(), selected_color);
    if (next_listener != nullptr)
        next_listener->OnListItemLeave(list, item);
}

// ---- mutator manager

void ListListener_MutatorManager::Start(OpalAnimation::DisplayObject* object, const KString& listName)
{
    if (object == nullptr || listName.empty() || mutator_library == nullptr)
        return;
    // A name the library lacks starts nothing; the library logs it.
    (void)object->AddMutatorListByName(listName, mutator_library, false);
}

void ListListener_MutatorManager::OnListItemClicked(ListWidget* list, OpalAnimation::DisplayObject* item)
{
    // Clicking the item that is already selected starts the deselect list and then the select list
    // on it.
    Start(GetSelected(), deselect_mutators);
    selected_item = RefOf(item);
    Start(item, select_mutators);
    if (next_listener != nullptr)
        next_listener->OnListItemClicked(list, item);
}

void ListListener_MutatorManager::OnListItemEnter(ListWidget* list, OpalAnimation::DisplayObject* item)
{
    // With no selection GetSelected is null, so a real item counts as unselected.
    if (item != GetSelected())
        Start(item, hover_mutators);
    if (next_listener != nullptr)
        next_listener->OnListItemEnter(list, item);
}

void ListListener_MutatorManager::OnListItemLeave(ListWidget* list, OpalAnimation::DisplayObject* item)
{
    if (item != GetSelected())
        Start(item, leave_mutators);
    if (next_listener != nullptr)
        next_listener->OnListItemLeave(list, item);
}

}  // namespace Opal
