#pragma once

// Whether the in-game store is active, for the code that the store gates
// (hearts, the rate-me prompt) but that the store itself builds on, so that
// it cannot link the store. The store (`GameStore`, services/store)
// implements StoreStatus and installs itself with SetStoreStatus while it
// lives; tests install tests/support/services/FakeStoreStatus.h. With nothing
// installed the store counts as inactive. Any thread.

class StoreStatus {
public:
    virtual ~StoreStatus() = default;
    // True while the store sells (the application property "store_active").
    virtual bool IsActive() const = 0;
};

// The installed store, or none. The installer keeps it alive until it
// installs another one or none.
StoreStatus* GetStoreStatus();
void SetStoreStatus(StoreStatus* status);

// The installed store's answer; false when none is installed.
bool IsStoreActive();
