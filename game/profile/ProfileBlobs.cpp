#include "game/profile/ProfileBlobs.h"

#include "game/profile/Profile.h"
#include "game/profile/ProfileManager.h"

Opal::Buffer* GetProfileBlob(const std::string& key)
{
    Profile* profile = ProfileManager::GetInstance()->GetActiveProfile();
    return profile != nullptr && profile->HasBlob(key) ? profile->GetBlob(key) : nullptr;
}

void SetProfileBlob(const std::string& key, const Opal::Buffer* buffer)
{
    Profile* profile = ProfileManager::GetInstance()->GetActiveProfile();
    if (profile != nullptr)
        static_cast<void>(profile->SetBlob(key, buffer));
}
