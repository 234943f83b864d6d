#pragma once

// Finished copies of library display objects, kept for the next event that
// shows one (a burst's debris picture, a praise label): Library::Clone makes
// a whole tree per call, a dozen allocations and more, in the middle of play.
//
// A pool serves one library (an effect layer's) and keeps a shelf per object
// name. Take hands out a copy: one from the shelf given back the state a
// fresh copy starts with (DisplayObject::RestoreFrom against the library's
// object of that name, looked up at each take, so a replaced object is
// followed), else a new copy; a copy the restore refuses (a class that does
// not restore, a changed shape) is deleted and a new one made; a library
// that copies a name it does not show (GetDisplayObject none) gets a new
// copy each time. What a holder gets is therefore what Library::Clone would
// give. A copy goes back to its
// shelf when its holder (PooledObject) lets it go, its mutators cleared; a
// shelf never holds more copies than were out at once, and Ready makes them
// ahead of play (at a level's start) so that play takes none from the heap.
// A holder that outlives its pool deletes its copy.
//
// The library must outlive the pool's takes (a layer's library outlives the
// layer's play); copies on a shelf hold the pictures and fonts they name.
// Update thread only.

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/system/KString.h"

namespace Opal {
class ObjectLibrary;
}

namespace OpalAnimation {
class DisplayObject;
}

class ClonePool;
// The shelves a pool and the copies it handed out share (ClonePool.cpp).
struct ClonePoolShelves;

// Owns a copy while an effect shows it; when it lets go the copy goes back to
// the shelf it came from, or is deleted (a copy from elsewhere, or one whose
// pool is gone). Move-only.
class PooledObject {
public:
    PooledObject() = default;
    // A copy that belongs to no pool: deleted when let go.
    explicit PooledObject(std::unique_ptr<OpalAnimation::DisplayObject> owned);
    ~PooledObject();
    PooledObject(PooledObject&& other) noexcept;
    PooledObject& operator=(PooledObject&& other) noexcept;
    PooledObject(const PooledObject&) = delete;
    PooledObject& operator=(const PooledObject&) = delete;

    OpalAnimation::DisplayObject* get() const { return m_object.get(); }
    OpalAnimation::DisplayObject* operator->() const { return m_object.get(); }
    explicit operator bool() const { return m_object != nullptr; }
    // Lets the copy go (back to its shelf); empty afterwards.
    void reset();

private:
    friend class ClonePool;

    std::unique_ptr<OpalAnimation::DisplayObject> m_object;
    std::weak_ptr<ClonePoolShelves> m_home;
    std::size_t m_shelf = 0;
};

class ClonePool {
public:
    // The library may be null: the pool then hands out nothing.
    explicit ClonePool(Opal::ObjectLibrary* library = nullptr);
    // Deletes the copies on the shelves; copies out are deleted when let go.
    ~ClonePool();
    ClonePool(const ClonePool&) = delete;
    ClonePool& operator=(const ClonePool&) = delete;

    // Deletes the copies on the shelves and forgets the names (copies out
    // then are deleted when let go); the pool serves `library` from now on.
    void SetLibrary(Opal::ObjectLibrary* library);
    Opal::ObjectLibrary* GetLibrary() const { return m_library; }

    // A copy of the library's display object of that name, as fresh as
    // Library::Clone gives it, without parent; empty when the library has
    // no such object. Names are compared byte for byte; the first take or
    // readying of a name makes its shelf (the only allocation besides new
    // copies).
    PooledObject Take(std::string_view name);
    // Makes copies until at least `count` of that name are on its shelf or
    // out; false when the library has no such object.
    bool Ready(std::string_view name, std::size_t count);

    // Copies of that name on the shelf, and made and still alive (on the
    // shelf or out).
    std::size_t Waiting(std::string_view name) const;
    std::size_t Made(std::string_view name) const;

private:
    // The shelf's index, or -1.
    int Find(std::string_view name) const;
    std::size_t ShelfFor(std::string_view name);
    // A new copy counted on the shelf, whose room grows with it so that
    // giving it back never allocates; null when the library makes none.
    std::unique_ptr<OpalAnimation::DisplayObject> MakeCopy(std::size_t shelf);
    PooledObject Hand(std::size_t shelf, std::unique_ptr<OpalAnimation::DisplayObject> copy) const;

    Opal::ObjectLibrary* m_library = nullptr;
    std::shared_ptr<ClonePoolShelves> m_shelves;
};
