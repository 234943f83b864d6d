#pragma once

// The mutator manager of a display object: its mutators in order, walked once
// per update of the object. Mutators run side by side until one answers
// kMutatorBlocking; that one holds back every mutator behind it (they are not
// touched and their time stands still). A finished mutator, or one whose
// Start fails, is deleted in the walk that sees it, and the walk goes on.
//
// The first mutator added to an empty manager is started during Add. A
// mutator added in kAfterCurrent mode during a walk stands right after the
// running one (after those added the same way before it) and runs in the
// same walk; outside a walk that mode appends.
//
// Adds never chain without end: mutators added during a walk by a mutator
// that was itself added during that walk, those added in kNextWalk mode, and
// those added while a mutator is being started inside Add wait unstarted for
// the next walk. So lists that hand over to each other with instant steps
// (or a list that re-adds itself) move on once per update.
//
// Clear during a walk (a mutator clearing its own object's mutators) only
// marks the entries: none of them runs again, and they are deleted when the
// walk ends, so the running mutator is never deleted under its own Update.
// A manager holds at most kMaxMutators; further ones are dropped (logged once
// per manager), so a document whose lists multiply cannot exhaust memory.
// It also takes at most kMaxListsPerWalk lists in one walk (counting those
// added between two walks with the next one); later lists of that walk are
// refused (logged once per manager) before they are copied, so a list that
// adds itself twice, or a ring of lists, costs a bounded amount of work per
// update instead of a copy for every mutator that runs.
//
// The walk is not re-entrant. Update thread only.

#include <cstdint>
#include <list>
#include <memory>

#include "sources/opal/Animation/mutators/Mutator.h"

namespace OpalAnimation {

class OrderedMutatorManager : public MutatorManager {
public:
    static constexpr int kMaxMutators = 256;
    static constexpr int kMaxListsPerWalk = 32;

    OrderedMutatorManager() = default;
    OrderedMutatorManager(const OrderedMutatorManager&) = delete;
    OrderedMutatorManager& operator=(const OrderedMutatorManager&) = delete;
    // Must not run inside its own walk: objects that may still be in use go
    // to the deferred deletion.
    ~OrderedMutatorManager() override;

    void Add(DisplayObject* target, std::unique_ptr<Mutator> mutator, int mode) override;
    // Takes the list's mutators (from the back for kFront, so they stand at
    // the front in the list's order); kFront and kAfterCurrent into an empty
    // manager append. False for a null list.
    [[nodiscard]] bool AddList(DisplayObject* target, std::unique_ptr<MutatorList> list, int mode) override;
    // The clock stays.
    void Clear() override;
    void Update(float dt) override;
    int GetCount() const override { return m_live; }
    // No room for a mutator, or no list taken any more in this walk (asked
    // before a list is copied: the first refusal of a list is logged here).
    bool IsFull() const override;
    void CopyTo(DisplayObject* target) const override;
    void AppendUnstarted(DisplayObject* target, std::unique_ptr<Mutator> mutator) override;
    Mutator* GetCurrent() const override;
    float GetTime() const override { return m_clock; }
    void ResetTime() override { m_clock = 0.0f; }
    bool IsUpdating() const { return m_updating; }

private:
    struct Entry {
        std::unique_ptr<Mutator> mutator;
        bool started = false;
        bool removed = false;     // cleared during a walk; deleted when it ends
        std::uint64_t born = 0;   // the walk that inserted it; 0 outside walks
        std::uint64_t first = 0;  // the first walk that may run it
    };
    // Entries come and go with the mutators: their nodes from the block pool.
    using Entries = std::list<Entry, KBlockPool::Allocator<Entry>>;

    void Insert(Entries::iterator before, std::unique_ptr<Mutator> mutator, bool held);
    // Starts the first mutator of an empty manager in place.
    void StartInPlace(std::unique_ptr<Mutator> mutator);
    // Deletes the entry's mutator now; returns its successor.
    Entries::iterator Erase(Entries::iterator entry);
    void DropRemoved();
    // False, after a log line the first time, when the manager is full.
    bool HasRoom();
    // The walk the next list counts toward: the running one, else the next.
    std::uint64_t ListWalk() const { return m_updating ? m_walk : m_walk + 1; }
    bool ListBudgetSpent() const { return m_listWalk == ListWalk() && m_listsInWalk >= kMaxListsPerWalk; }
    // True, after a log line the first time, when the walk takes no more lists.
    bool RefusesLists() const;

    Entries m_entries;
    int m_live = 0;  // entries not marked removed
    Entries::iterator m_cursor = m_entries.end();
    bool m_updating = false;
    bool m_anyRemoved = false;  // a Clear during the walk left entries to delete
    bool m_starting = false;
    bool m_warnedFull = false;     // a mutator is being started inside Add
    bool m_runningIsNew = false;   // the running mutator was added during this walk
    std::uint64_t m_walk = 0;      // walks so far
    std::uint64_t m_listWalk = 0;  // the walk m_listsInWalk counts for
    int m_listsInWalk = 0;
    mutable bool m_warnedLists = false;
    float m_clock = 0.0f;
};

}  // namespace OpalAnimation
