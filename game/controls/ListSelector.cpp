/*
 * Joins a list widget to a chain of listeners that live inside the same object, so an item event
 * can pass through selection and mutators and come back to the widget. The links are addresses of
 * this object's own members, which is why construction, copying, cloning and Init each rebuild the
 * chain. Reading the index searches the list, while setting it hands the selection manager a click
 * notification directly.
 */
#include "game/controls/ListSelector.h"

#include "sources/opal/core/Log.h"

ListSelector::ListSelector() : m_mutators(nullptr, nullptr)
{
    AddTypeName("ListSelector");
    WireChain();
}

ListSelector::ListSelector(const ListSelector& other)
    : Opal::ListWidget(other),
      Opal::ListListener(other),
      m_library(other.m_library),
      m_selection(other.m_selection),
      m_mutators(other.m_mutators)
{
    WireChain();
}

void ListSelector::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    // Kept for WireChain, which passes it to the mutator manager when Init runs.
    m_library = library;
    Opal::ListWidget::ParseDOM(node, library);
}

void ListSelector::WriteDOM(Opal::DOMWriter* writer, const char* nameKey)
{
    (void)writer, (void)nameKey;
}

void ListSelector::Init()
{
    Opal::ListWidget::Init();
    WireChain();
}

void ListSelector::OnCloned(const OpalAnimation::DisplayObject* source)
{
    Opal::ListWidget::OnCloned(source);
    WireChain();
}

void ListSelector::WireChain()
{
    // The managers take their next listener and library when made: new ones
    // are made around the names the owner gave.
    Opal::ListListener_MutatorManager mutators(this, m_library);
    mutators.select_mutators = m_mutators.select_mutators;
    mutators.deselect_mutators = m_mutators.deselect_mutators;
    mutators.hover_mutators = m_mutators.hover_mutators;
    mutators.leave_mutators = m_mutators.leave_mutators;
    m_mutators = mutators;
    // Linked to this object's own m_mutators, so a copy does not go on using the source's manager.
    m_selection = Opal::ListListener_SelectionManager(&m_mutators);
    SetListener(&m_selection);
    m_selection.SetList(this);
}

int ListSelector::GetSelectedIndex() const
{
    const OpalAnimation::DisplayObject* selected = m_selection.GetSelected();
    if (selected == nullptr)
        return -1;
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i)
        if (GetItem(i) == selected)
            return i;
    return -1;
}

bool ListSelector::SelectIndex(int index)
{
    // The range is tested before GetItem runs: with 3 items, 0 to 2 pass, while -1 and 3 give
    // null.
    OpalAnimation::DisplayObject* item = index >= 0 && index < GetItemCount() ? GetItem(index) : nullptr;
    if (item == nullptr) {
        Opal::LogPrintf("ListSelector \"%s\": no item %d to select", GetName().c_str(), index);
        return false;
    }
    m_selection.OnListItemClicked(this, item);
    return true;
}
