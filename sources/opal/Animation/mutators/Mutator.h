#pragma once

// An animation step bound to one display object, and the per-object runner of
// such steps. Display objects only hold and drive them. Who implements it:
// OrderedMutatorManager and the mutator classes of framework/, with
// `OpalAnimation::MutatorList`; the framework installs its MutatorFactory at
// start-up. Tests use tests/support/opal/TestMutators.h. Update thread only.

#include <deque>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>

#include "engine/system/KBlockPool.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/library/ObjectLibrary.h"
#include "sources/opal/library/LibraryObjectRegistry.h"

namespace OpalAnimation {

class DisplayObject;
class MutatorManager;

// What Mutator::Update answers; any other value counts as running.
enum MutatorResult : int {
    kMutatorRunning = 0,
    kMutatorFinished = 1,
    // Running, and every mutator behind it in its manager waits.
    kMutatorBlocking = 2,
};

// Tags in ascending byte order, without duplicates.
using MutatorTags = std::set<std::string>;

class Mutator {
public:
    Mutator() = default;
    Mutator(const Mutator&) = default;
    Mutator& operator=(const Mutator&) = delete;
    // Never touches the target.
    virtual ~Mutator() = default;
    // Lists are copied and their mutators deleted in the middle of play (a
    // label's show, a panel's flash): their storage is reused from the block
    // pool rather than taken from the heap each time.
    static void* operator new(std::size_t size) { return KBlockPool::allocate(size); }
    static void operator delete(void* block, std::size_t size) { KBlockPool::release(block, size); }
    // A copy of every field, the binding included; managers rebind and
    // restart what they take in.
    virtual std::unique_ptr<Mutator> Clone() const = 0;
    // Called once before the first Update; prepares from the target's present
    // state. False: the manager deletes the mutator unrun. Base: a target is
    // bound.
    virtual bool Start();
    // Advances by dt seconds; a MutatorResult. Base: finished.
    virtual int Update(float dt);
    // Reads the element; overrides run their base's first. Base: `tags`.
    virtual void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library);
    // One element named by the type name; nothing for a null writer.
    virtual void WriteDOM(Opal::DOMWriter* writer) const;
    // The registered name ("mutWait"); empty for unregistered classes.
    virtual KString GetTypeName() const { return KString(); }
    virtual KString Describe() const { return KString(); }
    // The attributes of the base classes. Base: `tags`, joined by ';'.
    virtual void WriteAttributes(Opal::DOMWriter* writer) const;

    void Bind(DisplayObject* object, MutatorManager* owner)
    {
        target = object;
        manager = owner;
    }
    DisplayObject* GetTarget() const { return target; }
    MutatorManager* GetManager() const { return manager; }
    // The name of the mutator list the mutator was taken from; empty for
    // one made otherwise.
    const KString& GetOrigin() const { return origin; }
    void SetOrigin(const KString& listName) { origin = listName; }
    const MutatorTags& GetTags() const { return tags; }
    void AddTags(const MutatorTags& more) { tags.insert(more.begin(), more.end()); }

protected:
    DisplayObject* target = nullptr;    // not owned; the bound object outlives its manager's mutators
    MutatorManager* manager = nullptr;  // not owned
    MutatorTags tags;
    KString origin;
};

// Splits a tags value at ',', ';' and ' ' into the set (no empty tags).
void ReadTags(const KString& value, MutatorTags& into);

// One attribute a mutator's element reads into a field: its text, or its
// truth value (AsBool with false).
struct MutatorAttribute {
    MutatorAttribute(const char* n, std::string* field) : name(n), text(field) {}
    MutatorAttribute(const char* n, bool* field) : name(n), flag(field) {}
    const char* name;
    std::string* text = nullptr;
    bool* flag = nullptr;
};
// Reads the element's attributes named in the table (names compared without
// regard to case) in document order, so a repeated attribute's last value
// stands; other attributes are left to the caller.
void ReadMutatorAttributes(const Opal::DOMNodeIterator& node, std::initializer_list<MutatorAttribute> fields);

// A library object ("MutatorList") holding an ordered list of unbound,
// unstarted mutators; handed to a display object, its mutators move into the
// object's manager, each receiving the list's tags and, when the list has a
// name, that name as its origin.
class MutatorList : public Opal::LibraryObject {
public:
    MutatorList() = default;
    MutatorList(const MutatorList&) = delete;
    MutatorList& operator=(const MutatorList&) = delete;
    ~MutatorList() override = default;
    // A copy is made each time a list is applied: from the block pool, as
    // its mutators and its queue's storage.
    static void* operator new(std::size_t size) { return KBlockPool::allocate(size); }
    static void operator delete(void* block, std::size_t size) { KBlockPool::release(block, size); }

    KString GetTypeName() const override { return "MutatorList"; }
    // `tags`, then one mutator per child element of a registered name, in
    // document order (others are skipped).
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    // "MutatorList" with the name under `nameKey`, then every mutator.
    void WriteDOM(Opal::DOMWriter* writer, const char* nameKey) const override;
    // A new unnamed list with the tags, and clones of the mutators when deep.
    std::unique_ptr<MutatorList> Clone(bool deep) const;
    std::unique_ptr<Opal::LibraryObject> CloneObject(bool deep) const override { return Clone(deep); }
    // Ignores null.
    void AddMutator(std::unique_ptr<Mutator> mutator);
    // The first or last mutator with the list's tags added; none when empty.
    std::unique_ptr<Mutator> PopFront();
    std::unique_ptr<Mutator> PopBack();
    int GetCount() const { return static_cast<int>(mutators.size()); }
    const MutatorTags& GetTags() const { return tags; }

private:
    void MergeTagsInto(Mutator& mutator) const { mutator.AddTags(tags); }

    std::deque<std::unique_ptr<Mutator>, KBlockPool::Allocator<std::unique_ptr<Mutator>>> mutators;
    MutatorTags tags;
};

// Documents create MutatorList by the name "MutatorList".
static const Opal::CLibraryObjectConcreteCreator<MutatorList> kMutatorListLibraryCreator("MutatorList");

class MutatorManager {
public:
    // Where Add inserts. kNextWalk stands where kAfterCurrent would, but the
    // mutator first runs in the manager's next walk and is never started
    // inside Add (a list that re-adds itself goes on at the next update
    // instead of looping inside one).
    enum AddMode { kAppend = 0, kFront = 1, kAfterCurrent = 2, kNextWalk = 3 };

    // Deletes every mutator.
    virtual ~MutatorManager() = default;
    // Made for an object when its first mutator comes: from the block pool.
    static void* operator new(std::size_t size) { return KBlockPool::allocate(size); }
    static void operator delete(void* block, std::size_t size) { KBlockPool::release(block, size); }
    // Binds the mutator to the target and to this manager and inserts it.
    virtual void Add(DisplayObject* target, std::unique_ptr<Mutator> mutator, int mode) = 0;
    // Moves the list's mutators in, in order, and deletes the list.
    [[nodiscard]] virtual bool AddList(DisplayObject* target, std::unique_ptr<MutatorList> list, int mode) = 0;
    // Deletes every mutator.
    virtual void Clear() = 0;
    // Runs the mutators for one step of dt seconds.
    virtual void Update(float dt) = 0;
    virtual int GetCount() const = 0;
    // True when what it is given would be dropped: no room for a mutator, or
    // (in managers that bound it) no list taken any more in this update.
    virtual bool IsFull() const { return false; }
    // Clears the target's manager (creating it when missing) and appends an
    // unstarted clone of each mutator, in order, bound to the target.
    virtual void CopyTo(DisplayObject* target) const = 0;
    // Appends without starting, even into an empty manager (what CopyTo does
    // on the receiving side).
    virtual void AppendUnstarted(DisplayObject* target, std::unique_ptr<Mutator> mutator)
    {
        Add(target, std::move(mutator), kAppend);
    }
    // The first mutator: the one a walk reaches first; none when empty.
    virtual Mutator* GetCurrent() const { return nullptr; }
    // Seconds given to Update since creation or the last ResetTime.
    virtual float GetTime() const { return 0.0f; }
    virtual void ResetTime() {}
};

// What the mutator framework installs.
class MutatorFactory {
public:
    virtual ~MutatorFactory() = default;
    virtual std::unique_ptr<MutatorManager> CreateManager() = 0;
    // A new mutator of the class registered under the name (ASCII case
    // ignored), or none.
    virtual std::unique_ptr<Mutator> CreateMutator(const KString& name) = 0;
};

MutatorFactory* GetMutatorFactory();
void SetMutatorFactory(MutatorFactory* factory);

// None when no factory is installed or the name is unknown.
std::unique_ptr<Mutator> CreateMutator(const KString& name);
// None when no factory is installed.
std::unique_ptr<MutatorManager> CreateMutatorManager();

}  // namespace OpalAnimation
