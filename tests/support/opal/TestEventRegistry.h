#pragma once

// The application's listener registry as tests need it: records every
// registration and mask change, installed for the double's lifetime.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sources/opal/shell/EventListener.h"

namespace testsupport {

class TestEventRegistry : public Opal::EventListenerRegistry {
public:
    TestEventRegistry() { Opal::SetEventListenerRegistry(this); }
    ~TestEventRegistry() override { Opal::SetEventListenerRegistry(nullptr); }
    TestEventRegistry(const TestEventRegistry&) = delete;
    TestEventRegistry& operator=(const TestEventRegistry&) = delete;

    void Register(Opal::EventListener* listener, uint32_t mask) override { masks[listener] = mask; }
    void Unregister(Opal::EventListener* listener) override { masks.erase(listener); }
    void AddFlags(Opal::EventListener* listener, uint32_t mask) override { masks[listener] |= mask; }
    void RemoveFlags(Opal::EventListener* listener, uint32_t mask) override { masks[listener] &= ~mask; }

    std::map<Opal::EventListener*, uint32_t> masks;
};

}  // namespace testsupport
