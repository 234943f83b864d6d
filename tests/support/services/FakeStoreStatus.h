#pragma once

// A store whose activity the test sets; installed while it lives (see
// services/storestatus/StoreStatus.h), the one before it restored after.

#include "services/storestatus/StoreStatus.h"

namespace testsupport {

class FakeStoreStatus : public StoreStatus {
public:
    explicit FakeStoreStatus(bool active = true) : m_active(active), m_previous(GetStoreStatus())
    {
        SetStoreStatus(this);
    }
    ~FakeStoreStatus() override { SetStoreStatus(m_previous); }
    FakeStoreStatus(const FakeStoreStatus&) = delete;
    FakeStoreStatus& operator=(const FakeStoreStatus&) = delete;

    bool IsActive() const override { return m_active; }
    void SetActive(bool active) { m_active = active; }

private:
    bool m_active;
    StoreStatus* m_previous;
};

}  // namespace testsupport
