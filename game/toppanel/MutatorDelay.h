#pragma once

// A timer among an object's mutators: when its time has run out it runs its
// function once and finishes. A delay of 0 or less runs the function as it
// starts and is dropped at once. Made by code only (the top panel starts its
// coin display with one, the town its rewards); no document names it.

#include <functional>
#include <memory>

#include "sources/opal/Animation/mutators/Mutator.h"

class MutatorDelay : public OpalAnimation::Mutator {
public:
    MutatorDelay(float seconds, std::function<void()> function);
    MutatorDelay(const MutatorDelay& other) = default;

    std::unique_ptr<OpalAnimation::Mutator> Clone() const override;
    // True while time remains; else runs the function and answers false.
    bool Start() override;
    // Running while time remains; then runs the function and finishes.
    int Update(float dt) override;
    KString GetTypeName() const override { return "mutatorDelay"; }

    float GetRemaining() const { return m_remaining; }

private:
    void Run();

    float m_remaining;
    std::function<void()> m_function;
};
