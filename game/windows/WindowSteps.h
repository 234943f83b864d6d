#pragma once

// Two mutators made in code for the windows: one that runs a function once
// when its list reaches it (behind a zero-second wait it runs when the
// animations in front of it have ended), and one that calls a function every
// update while it answers true. Neither is read from documents; copies share
// nothing but a copy of the function.

#include <functional>
#include <memory>

#include "sources/opal/Animation/mutators/Mutator.h"

class WindowStep : public OpalAnimation::Mutator {
public:
    explicit WindowStep(std::function<void()> step) : m_step(std::move(step)) {}

    std::unique_ptr<OpalAnimation::Mutator> Clone() const override { return std::make_unique<WindowStep>(m_step); }
    // Runs the function and asks to be dropped.
    bool Start() override
    {
        if (m_step)
            m_step();
        return false;
    }

private:
    std::function<void()> m_step;
};

class WindowPoll : public OpalAnimation::Mutator {
public:
    explicit WindowPoll(std::function<bool()> poll) : m_poll(std::move(poll)) {}

    std::unique_ptr<OpalAnimation::Mutator> Clone() const override { return std::make_unique<WindowPoll>(m_poll); }
    int Update(float) override
    {
        return m_poll && m_poll() ? OpalAnimation::kMutatorRunning : OpalAnimation::kMutatorFinished;
    }

private:
    std::function<bool()> m_poll;
};
