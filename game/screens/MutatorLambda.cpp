/*
 * These mutators call a stored function from an animation sequence; an empty function is skipped
 * and ends either one at once.
 */
#include "game/screens/MutatorLambda.h"

#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"

bool MutatorLambda::Start()
{
    if (m_function)
        m_function();
    return false;
}

bool MutatorUpdateLambda::Start()
{
    return Poll();
}

int MutatorUpdateLambda::Update(float)
{
    return Poll() ? OpalAnimation::kMutatorRunning : OpalAnimation::kMutatorFinished;
}
