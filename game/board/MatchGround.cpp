/*
 * Setting, breaking and clearing one cell's ground: StartBreak drops the plain level at once, and
 * AdvanceBreak clears the blocking level and flags when the time is up.
 */
#include "game/board/MatchGround.h"

#include "game/board/BoardImageNames.h"
#include "game/kinds/BrickKinds.h"

void MatchGround::Set(int32_t level, int32_t flags, int32_t brickKind, int32_t brickFlags, int32_t brickSack)
{
    m_level = m_blockingLevel = level;
    m_flags = flags;
    m_breaking = false;
    m_breakTime = 0.0f;
    // Only bonuses with a picture of their own under the ground count.
    if (GetBoxLevel(brickFlags) == 0 && brickSack == 0 && !GroundBonusImageName(brickKind).empty())
        m_flags |= GroundFlag::BuriedBonus;
}

void MatchGround::StartBreak()
{
    // A second call during a break would otherwise restart its time and keep the cell blocked
    // longer.
    if (m_breaking)
        return;
    m_level = 0;
    m_breakTime = 0.0f;
    m_breaking = true;
}

void MatchGround::AdvanceBreak(float dt)
{
    m_breakTime += dt;
    if (m_breakTime >= kBreakSeconds) {
        m_breaking = false;
        m_blockingLevel = 0;
        m_flags = 0;
    }
}
