/*
 * Counts a delay down and runs a stored function through Run, either in Start or in the Update
 * that uses up the time.
 */
#include "game/toppanel/MutatorDelay.h"

#include <utility>

MutatorDelay::MutatorDelay(float seconds, std::function<void()> function)
    : m_remaining(seconds), m_function(std::move(function))
{}

std::unique_ptr<OpalAnimation::Mutator> MutatorDelay::Clone() const
{
    return std::make_unique<MutatorDelay>(*this);
}

void MutatorDelay::Run()
{
    // Taken out first: the function may clear the object's mutators.
    std::function<void()> function = std::move(m_function);
    // A moved-from std::function has an unspecified content, so this clearing is what makes a
    // second Run do nothing.
    m_function = nullptr;
    if (function)
        function();
}

bool MutatorDelay::Start()
{
    if (m_remaining > 0.0f)
        return true;
    Run();
    return false;
}

int MutatorDelay::Update(float dt)
{
    m_remaining -= dt;
    if (m_remaining > 0.0f)
        return OpalAnimation::kMutatorRunning;
    Run();
    return OpalAnimation::kMutatorFinished;
}
