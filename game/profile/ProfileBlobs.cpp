/*
 * Looks up the manager's active profile afresh on each call and reads or stores one blob there, so
 * callers need not hold a profile pointer that may change with the slot.
 */
#include "game/profile/ProfileBlobs.h"

#include "engine/system/VeltraAssert.h"
#include "game/profile/Profile.h"
#include "game/profile/ProfileManager.h"
#include "sources/opal/shell/UpdateFrameScope.h"

Opal::Buffer* GetProfileBlob(const std::string& key)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "profile blobs are used on the update thread only");
    Profile* profile = ProfileManager::GetInstance()->GetActiveProfile();
    // The null check comes first, since HasBlob needs a profile.
    return profile != nullptr && profile->HasBlob(key) ? profile->GetBlob(key) : nullptr;
}

void SetProfileBlob(const std::string& key, const Opal::Buffer* buffer)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "profile blobs are used on the update thread only");
    Profile* profile = ProfileManager::GetInstance()->GetActiveProfile();
    if (profile != nullptr)
        static_cast<void>(profile->SetBlob(key, buffer));
}
