#pragma once

// Turns the social network's friend list into user profiles and tells its
// listener once every profile has finished loading (polled by Update, once
// per frame). States: 0 idle, 1 loading, 2 complete. Main thread only.

#include <memory>
#include <vector>

#include "services/socialdb/FIRGameUserProfile.h"
#include "sources/opal/var/OpalVar.h"

class FIRGameUserFriends_Listener {
public:
    virtual void OnFriendsComplete() {}

protected:
    ~FIRGameUserFriends_Listener() = default;
};

class FIRGameUserFriends {
public:
    enum State { kIdle = 0, kLoading = 1, kComplete = 2 };

    FIRGameUserFriends() = default;
    ~FIRGameUserFriends();
    FIRGameUserFriends(const FIRGameUserFriends&) = delete;
    FIRGameUserFriends& operator=(const FIRGameUserFriends&) = delete;

    void SetListener(FIRGameUserFriends_Listener* listener) { m_listener = listener; }
    // An array of maps with an "id" each; ignored while loading.
    void Load(const Opal::OpalVar& friends);
    void Update();
    void Clear();

    int GetState() const { return m_state; }
    const std::vector<std::unique_ptr<FIRGameUserProfile>>& GetProfiles() const { return m_profiles; }

private:
    std::vector<std::unique_ptr<FIRGameUserProfile>> m_profiles;
    FIRGameUserFriends_Listener* m_listener = nullptr;
    int m_state = kIdle;
};
