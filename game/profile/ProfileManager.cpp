#include "game/profile/ProfileManager.h"

#include "engine/files/FileUtils.h"
#include "engine/system/VeltraAssert.h"
#include "engine/threads/RunnableTask.h"
#include "engine/threads/TaskQueues.h"
#include "game/profile/DamagedFile.h"
#include "game/profile/Profile.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/core/ResourceLoader.h"
#include "sources/opal/properties/Properties.h"
#include "sources/opal/shell/AppFolders.h"
#include "sources/opal/shell/LayoutServices.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace {

[[maybe_unused]] constexpr const char* kThreadRule =
    "the profile manager is used on the thread that runs the game logic only";

// Deleted only by DestroyInstance: a manager never destroyed is not saved again
// during static destruction (every change was saved when it was made, or by
// the main-thread queue's cancel when the application stopped it).
ProfileManager* g_instance = nullptr;
Opal::Properties* g_settings = nullptr;
std::string g_folderOverride;

bool IsSlot(int slot)
{
    return slot >= 0 && slot < ProfileManager::kSlotCount;
}

bool FileExists(const std::string& path)
{
    return Opal::ResourceLoader::FileExists(path.c_str()) != 0;
}

// The application property "profile_scramble_key", when set, replaces our key.
void ApplyScrambleKeySetting()
{
    const Opal::Properties* properties = Opal::GetAppProperties();
    if (properties == nullptr)
        return;
    const KString text = properties->GetStringOr(ProfileManager::kScrambleKeySetting, KString());
    if (text.empty())
        return;
    Profile::ScrambleKey key{};
    if (Profile::ParseScrambleKey(text, key))
        Profile::SetScrambleKey(key);
    else
        Opal::LogPrintf("ProfileManager: ERROR : the setting '%s' is not 16 hex digits; the built-in key is used",
                        ProfileManager::kScrambleKeySetting);
}

}  // namespace

ProfileManager::ProfileManager() = default;

ProfileManager::~ProfileManager()
{
    if (g_settings != nullptr)
        g_settings->SetInteger(kUserProfileSetting, m_activeSlot);
    static_cast<void>(Write());
}

ProfileManager* ProfileManager::GetInstance()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), kThreadRule);
    if (g_instance == nullptr) {
        ApplyScrambleKeySetting();
        // Set before the slots are read, so that what runs during start-up
        // and asks for the manager finds this one.
        g_instance = new ProfileManager();
        g_instance->CheckSlots();
        const int remembered = g_settings != nullptr ? g_settings->GetIntegerOr(kUserProfileSetting, -1) : -1;
        if (!IsSlot(remembered) || !g_instance->ActivateSlot(remembered))
            g_instance->ActivateFirst();
    }
    return g_instance;
}

ProfileManager* ProfileManager::GetExisting()
{
    return g_instance;
}

void ProfileManager::DestroyInstance()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), kThreadRule);
    // Taken away first: a save the destructor triggers finds no manager.
    std::unique_ptr<ProfileManager> manager(g_instance);
    g_instance = nullptr;
}

void ProfileManager::HoldSavesUntilDestroyed()
{
    if (g_instance != nullptr)
        g_instance->m_holdSaves = true;
}

void ProfileManager::SetUserSettings(Opal::Properties* settings)
{
    g_settings = settings;
}

void ProfileManager::SetProfileFolderOverride(const std::string& folder)
{
    g_folderOverride = folder;
}

std::string ProfileManager::GetProfileFolder()
{
    if (!g_folderOverride.empty())
        return g_folderOverride;
    return std::string(Opal::GetUserDataFolder()) + kProfilesFolder;
}

std::string ProfileManager::GetSlotPath(int slot)
{
    return GetProfileFolder() + "/slot" + std::to_string(slot) + ".profile";
}

void ProfileManager::CheckSlots()
{
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const std::string path = GetSlotPath(slot);
        if (FileExists(path)) {
            Profile profile;
            if (profile.Load(path.c_str()))
                continue;
            // Never written over: kept aside, or left alone when it cannot be.
            if (KeepDamagedFile(path).empty())
                continue;
        }
        static_cast<void>(Opal::CreateDirectories(GetProfileFolder()));
        const Profile empty;
        static_cast<void>(empty.Save(path.c_str()));
    }
}

bool ProfileManager::Save()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), kThreadRule);
    if (m_holdSaves) {
        m_dirty = true;
        return true;
    }
    return Write();
}

bool ProfileManager::Write()
{
    if (!IsSlot(m_activeSlot) || !m_profile)
        return true;
    m_dirty = false;
    static_cast<void>(Opal::CreateDirectories(GetProfileFolder()));
    if (m_profile->Save(GetSlotPath(m_activeSlot).c_str()))
        return true;
    // Kept in memory; the next change tries again.
    m_dirty = true;
    return false;
}

void ProfileManager::SaveSoon()
{
    if (GetActiveProfile() == nullptr)
        return;
    m_dirty = true;
    // Outside the running application (nobody pumps the queue) every setter
    // saves at once.
    if (!KSystem::areTaskQueuesStarted()) {
        FlushPendingSave();
        return;
    }
    if (m_flushPosted)
        return;
    m_flushPosted = true;
    // At shutdown the queue cancels a waiting task, and the cancel callback
    // saves.
    auto* task = Opal::MakeTask([] { FlushPendingSave(); });
    task->SetCancelCallback([] { FlushPendingSave(); });
    KSystem::postMainThreadTask(task);
}

void ProfileManager::FlushPendingSave()
{
    ProfileManager* manager = GetExisting();
    if (manager == nullptr)
        return;
    manager->m_flushPosted = false;
    if (manager->m_dirty)
        static_cast<void>(manager->Save());
}

bool ProfileManager::ActivateSlot(int slot)
{
    if (slot == m_activeSlot)
        return true;
    if (slot >= kSlotCount) {
        Opal::LogPrintf("ProfileManager::ActivateSlot: ERROR : no slot %d", slot);
        return false;
    }
    // The profile that goes is written whether saves are held or not.
    static_cast<void>(Write());
    if (slot < 0) {
        // The profile stays held until another slot is activated.
        m_activeSlot = -1;
        return true;
    }
    auto profile = std::make_unique<Profile>();
    const std::string path = GetSlotPath(slot);
    if (FileExists(path) && !profile->Load(path.c_str()))
        return false;
    m_profile = std::move(profile);
    m_activeSlot = slot;
    m_dirty = false;
    Opal::LogPrintf("User profile activated: %d", slot);
    return true;
}

void ProfileManager::ActivateFirst()
{
    if (m_activeSlot >= 0)
        return;
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (ActivateSlot(slot))
            return;
}

Profile* ProfileManager::GetActiveProfile()
{
    return IsSlot(m_activeSlot) ? m_profile.get() : nullptr;
}

std::unique_ptr<Profile> ProfileManager::LoadSlot(int slot)
{
    if (!IsSlot(slot))
        return nullptr;
    auto profile = std::make_unique<Profile>();
    const std::string path = GetSlotPath(slot);
    if (FileExists(path) && !profile->Load(path.c_str()))
        profile->Clear();
    return profile;
}
