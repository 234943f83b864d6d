/*
 * Runs an object's mutators from one linked list: Add, AddList and AppendUnstarted insert entries,
 * and Update starts, runs and deletes them. Insert stamps each entry with walk numbers that Update
 * compares with m_walk to decide what may run. While a walk or a start in place is under way,
 * Clear only marks entries and DropRemoved deletes them later. The code relies on std::list
 * keeping iterators valid when other entries are inserted or erased.
 */
#include "sources/opal/Animation/mutators/framework/OrderedMutatorManager.h"

#include "engine/system/KLog.h"
#include "sources/opal/Animation/displayobject/DebugCheck.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "engine/system/VeltraAssert.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace OpalAnimation {

OrderedMutatorManager::~OrderedMutatorManager()
{
    OPAL_DEBUG_CHECK(!m_updating, "a mutator manager was deleted during its own walk");
}

void OrderedMutatorManager::Add(DisplayObject* target, std::unique_ptr<Mutator> mutator, int mode)
{
    if (!mutator || mode < kAppend || mode > kNextWalk)
        return;  // not a mode: the mutator is not taken
    if (!HasRoom())
        return;
    mutator->Bind(target, this);
    // Insert postpones a held mutator only while a walk runs; outside one, being held just keeps
    // it from being started in place.
    const bool held = mode == kNextWalk || m_starting || (m_updating && m_runningIsNew);
    // m_live decides, not the list's size: after a Clear inside a walk the marked entries are
    // still listed, yet the manager counts as empty.
    if (m_live == 0 && !held) {
        StartInPlace(std::move(mutator));
        return;
    }
    switch (mode) {
    case kFront: Insert(m_entries.begin(), std::move(mutator), held); break;
    case kAfterCurrent:
    case kNextWalk:
        if (m_updating && m_cursor != m_entries.end()) {
            Insert(std::next(m_cursor), std::move(mutator), held);
            // The cursor moves off the running entry, so when X adds A and then B, the order is X,
            // A, B.
            ++m_cursor;  // the next one added this way goes after this one
        } else {
            Insert(m_entries.end(), std::move(mutator), held);
        }
        break;
    default: Insert(m_entries.end(), std::move(mutator), held); break;
    }
}

void OrderedMutatorManager::StartInPlace(std::unique_ptr<Mutator> mutator)
{
    // Listed before its Start, so that what it adds meanwhile stands behind
    // it and a Clear from inside the Start marks it like the others.
    Insert(m_entries.end(), std::move(mutator), false);
    const auto it = std::prev(m_entries.end());
    // While this is set, Add holds what it is given, so starts in place cannot nest, and Clear
    // marks entries instead of deleting the one that it still points to.
    m_starting = true;
    const bool started = it->mutator->Start();
    m_starting = false;
    if (it->removed)
        ;  // cleared from inside its Start: dropped with the others
    else if (started)
        it->started = true;
    else
        Erase(it);
    // Inside a walk the drop is left to Update, whose own iterator may stand on a marked entry.
    if (!m_updating && m_anyRemoved)
        DropRemoved();
}

void OrderedMutatorManager::Insert(Entries::iterator before, std::unique_ptr<Mutator> mutator, bool held)
{
    const std::uint64_t born = m_updating ? m_walk : 0;
    // Walks count from 1, so 0 lets the entry run in any walk. Held during walk 7, it gets 8 and
    // is skipped until then.
    const std::uint64_t first = held && m_updating ? m_walk + 1 : 0;
    m_entries.insert(before, Entry{std::move(mutator), false, false, born, first});
    ++m_live;
}

bool OrderedMutatorManager::AddList(DisplayObject* target, std::unique_ptr<MutatorList> list, int mode)
{
    if (!list)
        return false;
    if (RefusesLists())
        return false;
    // The count restarts when the first list for a new walk arrives. Lists added after walk 7 and
    // during walk 8 both count for 8.
    if (m_listWalk != ListWalk()) {
        m_listWalk = ListWalk();
        m_listsInWalk = 0;
    }
    ++m_listsInWalk;
    // Settled before the loop, because the first Add makes the manager non-empty. Taken from the
    // back, the list's last mutator would be the one started in place.
    if ((mode == kFront || mode == kAfterCurrent) && m_live == 0)
        mode = kAppend;
    if (mode == kFront) {
        while (std::unique_ptr<Mutator> m = list->PopBack())
            Add(target, std::move(m), kFront);
    } else {
        while (std::unique_ptr<Mutator> m = list->PopFront())
            Add(target, std::move(m), mode);
    }
    return true;
}

// Unlike Add, this does not call Start even when the manager is empty; the first walk that reaches
// the entry does.
void OrderedMutatorManager::AppendUnstarted(DisplayObject* target, std::unique_ptr<Mutator> mutator)
{
    if (!mutator || !HasRoom())
        return;
    mutator->Bind(target, this);
    Insert(m_entries.end(), std::move(mutator), false);
}

bool OrderedMutatorManager::IsFull() const
{
    return m_live >= kMaxMutators || RefusesLists();
}

bool OrderedMutatorManager::RefusesLists() const
{
    if (!ListBudgetSpent())
        return false;
    if (!m_warnedLists)
        KLog::print(
            "WARNING: OpalAnimation::MutatorManager: more than %d mutator lists added to one object in one "
            "update; the rest are dropped",
            kMaxListsPerWalk);
    m_warnedLists = true;
    return true;
}

bool OrderedMutatorManager::HasRoom()
{
    if (m_live < kMaxMutators)
        return true;
    if (!m_warnedFull)
        KLog::print("WARNING: OpalAnimation::MutatorManager: more than %d mutators on one object; the rest are dropped",
                    kMaxMutators);
    m_warnedFull = true;
    return false;
}

OrderedMutatorManager::Entries::iterator OrderedMutatorManager::Erase(Entries::iterator entry)
{
    // Clear has already taken marked entries out of m_live, so they must not be counted off twice.
    if (!entry->removed)
        --m_live;
    // The iterator dies with its node; with the end value, a later kAfterCurrent add appends.
    if (entry == m_cursor)
        m_cursor = m_entries.end();
    return m_entries.erase(entry);
}

void OrderedMutatorManager::Clear()
{
    if (!m_updating && !m_starting) {
        m_entries.clear();
        m_live = 0;
        m_cursor = m_entries.end();
        return;
    }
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
    VELTRA_ASSERT(Opal::MayTouchTrees(), "mutators run only on the thread running the frame's update");
    // Advanced before the walk, so mutators asking for the time see this step included. It also
    // runs on while a mutator blocks.
    m_clock += dt;
    OPAL_DEBUG_CHECK(!m_updating, "a mutator ran the walk of the manager that runs it");
    m_updating = true;
    ++m_walk;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->removed || it->first > m_walk) {
            ++it;
            continue;
        }
        m_cursor = it;
        m_runningIsNew = it->born == m_walk;
        if (!it->started) {
            if (!it->mutator->Start()) {
                // The successor is taken after Start, so entries that Start put behind this one
                // are reached in this walk unless held.
                it = it->removed ? std::next(it) : Erase(it);
                continue;
            }
            it->started = true;
        }
        const int result = it->mutator->Update(dt);
        // Taken now, so entries inserted after this one during its Update
        // are visited in this walk.
        auto next = std::next(it);
        // The mark is tested before the result, so a mutator that cleared the list cannot block
        // what was added after the Clear.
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
    m_runningIsNew = false;
    if (m_anyRemoved)
        DropRemoved();
}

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
    if (other == nullptr || other == this)
        return;
    other->Clear();
    // Marked entries are not copied, and the clones are bound to the new target by its own
    // manager.
    for (const Entry& e : m_entries)
        if (!e.removed)
            other->AppendUnstarted(target, e.mutator->Clone());
}

}  // namespace OpalAnimation
