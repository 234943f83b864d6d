#pragma once

// The ids of one manager: 0 to 255, each either free, reserved (handed out by
// ReserveFreeID for a load that has not finished) or loaded (the manager holds
// a sample or track under it).
//
// A reservation ends when the id is loaded, when its sample or track is
// released, or by ReleaseID, whichever comes first. So the loader may release
// a reservation after a finished load, or only when its work item is dropped,
// or never: an id comes back once its sound is released either way, and a
// failed load keeps the id reserved for its owner until the owner releases it.
// Used under the owning manager's lock.

#include <functional>
#include <set>

namespace Opal {

class SoundIdTable {
public:
    static constexpr int kLimit = 256;

    static bool IsValid(int id) { return id >= 0 && id < kLimit; }
    // Lowest id neither loaded nor reserved; -1 when none.
    int FindFree(const std::function<bool(int)>& isLoaded) const;
    // Finds and reserves such an id; -1 when none.
    int Reserve(const std::function<bool(int)>& isLoaded);
    void EndReservation(int id) { m_reserved.erase(id); }
    bool IsReserved(int id) const { return m_reserved.count(id) != 0; }

private:
    std::set<int> m_reserved;
};

}  // namespace Opal
