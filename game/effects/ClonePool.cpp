/*
 * Lends out copies of library display objects and takes them back for reuse. Take restores a
 * waiting copy or clones a new one, and Hand ties it to its shelf by a weak pointer and an index;
 * when the holder lets go, PooledObject::reset pushes it back. Pool and holders share state only
 * through ClonePoolShelves, which the pool owns, so replacing or destroying it cuts off the copies
 * still out. Each shelf's count of copies alive must stay exact, since its reserved room is
 * derived from it.
 */
#include "game/effects/ClonePool.h"

#include <utility>

#include "engine/system/VeltraAssert.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/library/ObjectLibrary.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace {

constexpr const char* kThreadRule = "a clone pool and its copies are used on the update thread only";

}  // namespace

struct ClonePoolShelves {
    struct Shelf {
        KString name;
        // Room for every copy made, so giving one back never allocates.
        std::vector<std::unique_ptr<OpalAnimation::DisplayObject>> waiting;
        // Alive: on the shelf or out.
        std::size_t made = 0;
    };
    // Entries are added but never removed or reordered, because a holder remembers its shelf by
    // index.
    std::vector<Shelf> shelves;
};

// --- PooledObject ---------------------------------------------------------------------

PooledObject::PooledObject(std::unique_ptr<OpalAnimation::DisplayObject> owned) : m_object(std::move(owned)) {}

PooledObject::~PooledObject()
{
    reset();
}

PooledObject::PooledObject(PooledObject&& other) noexcept
    : m_object(std::move(other.m_object)), m_home(std::move(other.m_home)), m_shelf(other.m_shelf)
{
    other.m_home.reset();
}

PooledObject& PooledObject::operator=(PooledObject&& other) noexcept
{
    if (this != &other) {
        // Gives back the copy held so far; overwriting m_object directly would delete it and leave
        // its shelf's `made` one too high.
        reset();
        m_object = std::move(other.m_object);
        m_home = std::move(other.m_home);
        m_shelf = other.m_shelf;
        other.m_home.reset();
    }
    return *this;
}

void PooledObject::reset()
{
    // Empty when the pool is gone or has changed library; otherwise it keeps the shelves alive
    // until this call ends.
    const std::shared_ptr<ClonePoolShelves> home = m_home.lock();
    m_home.reset();
    if (!m_object)
        return;
    if (home == nullptr || m_shelf >= home->shelves.size()) {
        m_object.reset();
        return;
    }
    VELTRA_ASSERT(Opal::MayTouchTrees(), kThreadRule);
    ClonePoolShelves::Shelf& shelf = home->shelves[m_shelf];
    // What it still runs lets go of what it holds now, not at the next take.
    m_object->ClearMutators(true);
    // Waiting copies plus those out equal `made`, and the capacity is at least `made`, so a
    // counted copy finds room. Without room the copy is deleted and uncounted rather than letting
    // the vector grow.
    if (shelf.waiting.size() < shelf.waiting.capacity()) {
        shelf.waiting.push_back(std::move(m_object));
        return;
    }
    m_object.reset();
    --shelf.made;
}

// --- ClonePool ------------------------------------------------------------------------

ClonePool::ClonePool(Opal::ObjectLibrary* library) : m_library(library), m_shelves(std::make_shared<ClonePoolShelves>())
{}

ClonePool::~ClonePool() = default;

void ClonePool::SetLibrary(Opal::ObjectLibrary* library)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), kThreadRule);
    m_library = library;
    // Dropping the old shelves expires the link of every copy still out, so none from the former
    // library can land on a new shelf. This happens even when the same library is set again.
    m_shelves = std::make_shared<ClonePoolShelves>();
}

int ClonePool::Find(std::string_view name) const
{
    for (std::size_t i = 0; i < m_shelves->shelves.size(); ++i)
        if (std::string_view(m_shelves->shelves[i].name) == name)
            return int(i);
    return -1;
}

std::size_t ClonePool::ShelfFor(std::string_view name)
{
    if (const int found = Find(name); found >= 0)
        return std::size_t(found);
    m_shelves->shelves.push_back({KString(std::string(name)), {}, 0});
    return m_shelves->shelves.size() - 1;
}

std::unique_ptr<OpalAnimation::DisplayObject> ClonePool::MakeCopy(std::size_t index)
{
    ClonePoolShelves::Shelf& shelf = m_shelves->shelves[index];
    std::unique_ptr<OpalAnimation::DisplayObject> copy = m_library->Clone(shelf.name);
    if (!copy)
        return nullptr;
    ++shelf.made;
    // When `made` goes from 2 to 3 the room becomes at least 3, enough for all three to come back;
    // the count is raised first so that it includes the new copy.
    shelf.waiting.reserve(shelf.made);
    return copy;
}

// A null copy gives an empty holder, whose reset drops the link and touches no shelf.
PooledObject ClonePool::Hand(std::size_t shelf, std::unique_ptr<OpalAnimation::DisplayObject> copy) const
{
    PooledObject held(std::move(copy));
    held.m_home = m_shelves;
    held.m_shelf = shelf;
    return held;
}

PooledObject ClonePool::Take(std::string_view name)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), kThreadRule);
    if (m_library == nullptr)
        return {};
    const std::size_t index = ShelfFor(name);
    ClonePoolShelves::Shelf& shelf = m_shelves->shelves[index];
    // Looked up at each take: a replaced object is followed. A library that
    // copies what it does not show (none to restore from) gets no reuse.
    const OpalAnimation::DisplayObject* original = m_library->GetDisplayObject(shelf.name);
    if (original == nullptr)
        return PooledObject(m_library->Clone(shelf.name));
    while (!shelf.waiting.empty()) {
        // Taken off the shelf before the restore, so a refused copy is deleted at the end of this
        // pass and uncounted below.
        std::unique_ptr<OpalAnimation::DisplayObject> copy = std::move(shelf.waiting.back());
        shelf.waiting.pop_back();
        if (copy->RestoreFrom(*original))
            return Hand(index, std::move(copy));
        --shelf.made;
    }
    return Hand(index, MakeCopy(index));
}

bool ClonePool::Ready(std::string_view name, std::size_t count)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), kThreadRule);
    if (m_library == nullptr)
        return false;
    const std::size_t index = ShelfFor(name);
    if (m_library->GetDisplayObject(m_shelves->shelves[index].name) == nullptr)
        return false;
    // Copies out count too: with `count` 5 and 3 made, two are added. If a clone fails, those
    // already added stay on the shelf.
    while (m_shelves->shelves[index].made < count) {
        std::unique_ptr<OpalAnimation::DisplayObject> copy = MakeCopy(index);
        if (!copy)
            return false;
        m_shelves->shelves[index].waiting.push_back(std::move(copy));
    }
    return true;
}

std::size_t ClonePool::Waiting(std::string_view name) const
{
    const int found = Find(name);
    return found < 0 ? 0 : m_shelves->shelves[std::size_t(found)].waiting.size();
}

std::size_t ClonePool::Made(std::string_view name) const
{
    const int found = Find(name);
    return found < 0 ? 0 : m_shelves->shelves[std::size_t(found)].made;
}
