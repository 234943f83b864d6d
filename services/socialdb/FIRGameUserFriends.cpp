/*
 * Creates a profile for each usable friend entry and waits until all of them are ready. Load
 * replaces the list and starts the look-ups, Update polls them, and the state keeps a second Load
 * out while one is running and makes the listener call happen once per load.
 */
#include "services/socialdb/FIRGameUserFriends.h"

#include "engine/system/VeltraAssert.h"
#include "engine/threads/TaskQueues.h"
#include "services/social/SocialBackend.h"

FIRGameUserFriends::~FIRGameUserFriends()
{
    m_state = kIdle;
    m_listener = nullptr;
    Clear();
}

void FIRGameUserFriends::Clear()
{
    m_profiles.clear();
}

void FIRGameUserFriends::Load(const Opal::OpalVar& friends)
{
    VELTRA_ASSERT(KSystem::isMainThread(), "the friend list is used on the main thread only");
    if (m_state == kLoading)
        return;
    Clear();
    SocialBackend& backend = GetSocialBackend();
    const Opal::OpalVarArray* list = friends.ArrayOrNull();
    if (!backend.IsFirebaseAvailable() || !backend.IsSignedIn() || list == nullptr)
        return;
    for (const Opal::OpalVar& entry : *list) {
        const Opal::OpalVarMap* map = entry.MapOrNull();
        if (map == nullptr)
            continue;
        auto id = map->find("id");
        if (id == map->end())
            continue;
        m_profiles.emplace_back(FIRGameUserProfile::Create(Opal::OpalVarToString(id->second)));
    }
    // Without a usable entry the state does not change to loading, so no completion is reported.
    if (!m_profiles.empty())
        m_state = kLoading;
}

void FIRGameUserFriends::Update()
{
    VELTRA_ASSERT(KSystem::isMainThread(), "the friend list is used on the main thread only");
    if (m_state != kLoading || m_profiles.empty())
        return;
    for (const auto& profile : m_profiles)
        if (!profile->IsReady())
            return;
    // The state changes before the callback, so a listener may call Load from inside it; in the
    // loading state that call would be ignored.
    m_state = kComplete;
    if (m_listener != nullptr)
        m_listener->OnFriendsComplete();
}
