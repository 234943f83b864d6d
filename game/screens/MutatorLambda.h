#pragma once

// Mutators that run screen code inside an animation sequence.
//
// MutatorLambda ("mutLambda") runs its function once when it starts and is
// dropped at once; behind a MutatorWait that waits for the mutators before it,
// it runs code when an animation has finished.
//
// MutatorUpdateLambda ("mutUpdateLambda", made from code only) polls its
// function at start and at every update: true keeps it running (without
// holding back the mutators behind it), false finishes it.

#include <functional>
#include <memory>

#include "sources/opal/Animation/mutators/Mutator.h"

class MutatorLambda : public OpalAnimation::Mutator {
public:
    MutatorLambda() = default;
    explicit MutatorLambda(std::function<void()> function) : m_function(std::move(function)) {}
    MutatorLambda(const MutatorLambda&) = default;

    std::unique_ptr<OpalAnimation::Mutator> Clone() const override { return std::make_unique<MutatorLambda>(*this); }
    // Runs the function; false, so the list drops the mutator at once.
    bool Start() override;
    KString GetTypeName() const override { return "mutLambda"; }

private:
    std::function<void()> m_function;
};

class MutatorUpdateLambda : public OpalAnimation::Mutator {
public:
    MutatorUpdateLambda() = default;
    explicit MutatorUpdateLambda(std::function<bool()> function) : m_function(std::move(function)) {}
    MutatorUpdateLambda(const MutatorUpdateLambda&) = default;

    std::unique_ptr<OpalAnimation::Mutator> Clone() const override
    {
        return std::make_unique<MutatorUpdateLambda>(*this);
    }
    bool Start() override;
    int Update(float dt) override;
    KString GetTypeName() const override { return "mutUpdateLambda"; }

private:
    bool Poll() { return m_function && m_function(); }

    std::function<bool()> m_function;
};
