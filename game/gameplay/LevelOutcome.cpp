/*
 * Keeps the level's outcome as a state, an idle counter and a pause count that the calls below
 * share. Detect opens an outcome and pauses, and Settle then counts quiet calls until it names an
 * end. Settle leaves the state alone, so it names the same end again until another call changes
 * it.
 */
#include "game/gameplay/LevelOutcome.h"

#include "engine/system/VeltraAssert.h"
#include "sources/opal/shell/UpdateFrameScope.h"

void LevelOutcome::Reset()
{
    *this = LevelOutcome();
}

bool LevelOutcome::Detect(bool complete, bool limitReached)
{
    if (m_pause != 0 || m_state != LevelOutcomeState::Playing || !(complete || limitReached))
        return false;
    ++m_pause;
    m_state = LevelOutcomeState::Detected;
    m_idle = 0;
    return true;
}

LevelEnd LevelOutcome::Settle(bool complete, bool limitReached, bool busy, bool hintShowing)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "a level's outcome is settled on the update thread only");
    if (m_state != LevelOutcomeState::Detected)
        return LevelEnd::None;
    if (busy) {
        // One busy call restarts the count: five quiet calls and a busy one still need six more.
        m_idle = 0;
        return LevelEnd::None;
    }
    ++m_idle;
    // A hint only delays the result, because the count keeps rising behind it.
    if (m_idle < kIdleUpdates || hintShowing)
        return LevelEnd::None;
    if (complete)
        return LevelEnd::Win;
    if (limitReached)
        return LevelEnd::Failure;
    return LevelEnd::None;
}

void LevelOutcome::PlayOn()
{
    m_state = LevelOutcomeState::Playing;
    m_finalFailure = false;
    if (m_pause > 0)
        --m_pause;
}

void LevelOutcome::DetectAgain(bool finalFailure)
{
    m_state = LevelOutcomeState::Detected;
    // False leaves an earlier true standing.
    if (finalFailure)
        m_finalFailure = true;
}
