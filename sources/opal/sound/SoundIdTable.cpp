/*
 * Hands out the lowest free id, asking the owner's callback what is loaded; with 0 loaded and 1
 * reserved it is 2.
 */
#include "sources/opal/sound/SoundIdTable.h"

namespace Opal {

int SoundIdTable::FindFree(const std::function<bool(int)>& isLoaded) const
{
    for (int id = 0; id < kLimit; ++id)
        if (!isLoaded(id) && !IsReserved(id))
            return id;
    return -1;
}

int SoundIdTable::Reserve(const std::function<bool(int)>& isLoaded)
{
    const int id = FindFree(isLoaded);
    if (id >= 0)
        m_reserved.insert(id);
    return id;
}

}  // namespace Opal
