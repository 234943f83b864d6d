/*
 * Keeps an object's mutators in an ordered list and runs them front to back on each Update until
 * one blocks. Mutators may add to or clear the list while it is being walked, so removal during a
 * walk only marks entries, and m_live counts the unmarked ones. The walk holds iterators across
 * insertions and erasures, so Entries must be a container whose other iterators survive both.
 */
#include "sources/opal/Animation/Mutators/framework/OrderedMutatorManager.h"

#include "sources/opal/Animation/DisplayObject/DebugCheck.h"
#include "sources/opal/Animation/DisplayObject/DisplayObject.h"

namespace OpalAnimation {

OrderedMutatorManager::~OrderedMutatorManager()
{
    OPAL_DEBUG_CHECK(!m_updating, "a mutator manager was deleted during its own walk");
}

void OrderedMutatorManager::Add(DisplayObject* target, std::unique_ptr<Mutator> mutator, int mode)
{
    if (!mutator)
        return;
    mutator->Bind(target, this);
    // With nothing live, the mutator starts at once, whatever the mode, and is dropped if Start
    // refuses. Otherwise it is queued unstarted and Update starts it when the walk reaches it.
    if (m_live == 0) {
        if (!mutator->Start())
            return;  // nothing to do: deleted unrun
        m_entries.push_back(Entry{std::move(mutator), true, false});
        ++m_live;
        return;
    }
    switch (mode) {
    case kFront: Insert(m_entries.begin(), std::move(mutator)); break;
    case kAfterCurrent:
        if (m_updating && m_cursor != m_entries.end()) {
            Insert(std::next(m_cursor), std::move(mutator));
            // With C running, adding X and then Y gives C, X, Y; without this step it would be C,
            // Y, X.
            ++m_cursor;  // the next one added this way goes after this one
        } else {
            Insert(m_entries.end(), std::move(mutator));
        }
        break;
    case kAppend: Insert(m_entries.end(), std::move(mutator)); break;
    default: break;  // not a mode: the mutator is not taken
    }
}

void OrderedMutatorManager::Insert(Entries::iterator before, std::unique_ptr<Mutator> mutator)
{
    m_entries.insert(before, Entry{std::move(mutator), false, false});
    ++m_live;
}

bool OrderedMutatorManager::AddList(DisplayObject* target, std::unique_ptr<MutatorList> list, int mode)
{
    if (!list)
        return false;
    // Add starts the first mutator given to an empty manager. For a list A, B, C, popping from the
    // back would start C first; appending starts A and queues the others behind it.
    if ((mode == kFront || mode == kAfterCurrent) && m_live == 0)
        mode = kAppend;
    if (mode == kFront) {
        // Each goes to the very front, so taking them from the back keeps the list's order: C,
        // then B, then A ends as A, B, C.
        while (std::unique_ptr<Mutator> m = list->PopBack())
            Add(target, std::move(m), kFront);
    } else {
        while (std::unique_ptr<Mutator> m = list->PopFront())
            Add(target, std::move(m), mode);
    }
    return true;
}

// Unlike Add, never calls Start, even on an empty manager; CopyTo relies on this to leave its
// clones unstarted.
void OrderedMutatorManager::AppendUnstarted(DisplayObject* target, std::unique_ptr<Mutator> mutator)
{
    if (!mutator)
        return;
    mutator->Bind(target, this);
    Insert(m_entries.end(), std::move(mutator));
}

OrderedMutatorManager::Entries::iterator OrderedMutatorManager::Erase(Entries::iterator entry)
{
    // Clear has already taken marked entries out of the count.
    if (!entry->removed)
        --m_live;
    if (entry == m_cursor)
        m_cursor = m_entries.end();
    return m_entries.erase(entry);
}

void OrderedMutatorManager::Clear()
{
    if (!m_updating) {
        m_entries.clear();
        m_live = 0;
        m_cursor = m_entries.end();
        return;
    }
    // Update still holds an iterator to the running entry, whose mutator may be the caller, so
    // nothing is deleted until DropRemoved. The zero count lets a mutator added later in this walk
    // start at once.
    for (Entry& e : m_entries)
        e.removed = true;
    m_live = 0;
    m_anyRemoved = true;
}

void OrderedMutatorManager::DropRemoved()
{
    m_anyRemoved = false;
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = it->removed ? Erase(it) : std::next(it);
}

void OrderedMutatorManager::Update(float dt)
{
    m_clock += dt;
    OPAL_DEBUG_CHECK(!m_updating, "a mutator ran the walk of the manager that runs it");
    m_updating = true;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->removed) {
            ++it;
            continue;
        }
        m_cursor = it;
        if (!it->started) {
            if (!it->mutator->Start()) {
                // A refused start does not block: the walk goes on to the next entry in the same
                // step.
                it = it->removed ? std::next(it) : Erase(it);
                continue;
            }
            it->started = true;
        }
        const int result = it->mutator->Update(dt);
        // Taken now, so entries inserted after this one during its Update
        // are visited in this walk.
        auto next = std::next(it);
        if (it->removed)
            ;  // cleared under its own Update: deleted after the walk
        else if (result == kMutatorFinished)
            Erase(it);
        else if (result == kMutatorBlocking)
            break;
        it = next;
    }
    m_cursor = m_entries.end();
    m_updating = false;
    if (m_anyRemoved)
        DropRemoved();
}

// The first live entry in the list, which during a walk need not be the one at m_cursor.
Mutator* OrderedMutatorManager::GetCurrent() const
{
    for (const Entry& e : m_entries)
        if (!e.removed)
            return e.mutator.get();
    return nullptr;
}

void OrderedMutatorManager::CopyTo(DisplayObject* target) const
{
    if (target == nullptr)
        return;
    MutatorManager* other = target->GetMutatorManager();
    // Copying onto itself would clear the very entries to be cloned.
    if (other == nullptr || other == this)
        return;
    other->Clear();
    for (const Entry& e : m_entries)
        if (!e.removed)
            other->AppendUnstarted(target, e.mutator->Clone());
}

}  // namespace OpalAnimation
