#include "engine/window/KFullscreenFocus.h"

KFullscreenFocus::Action KFullscreenFocus::focusLost(bool elsewhere)
{
    m_hasFocus = false;
    if (!elsewhere || m_minimizedOnLoss)
        return Action::None;
    m_minimizedOnLoss = true;
    m_minimizePending = true;
    return Action::Minimize;
}

void KFullscreenFocus::focusGained()
{
    m_hasFocus = true;
    m_minimizedOnLoss = false;
}

KFullscreenFocus::Action KFullscreenFocus::settle(bool hidden)
{
    if (!hidden)
        return Action::None;
    // The minimise asked for has happened; when the focus came back after
    // it was asked for, it hid a window the player had returned to.
    const bool overtaken = m_minimizePending && !m_minimizedOnLoss;
    m_minimizePending = false;
    if (m_minimizedOnLoss)
        return Action::None;
    return m_hasFocus || overtaken ? Action::ShowAgain : Action::None;
}

void KFullscreenFocus::reset(bool hasFocus)
{
    m_hasFocus = hasFocus;
    m_minimizedOnLoss = false;
    m_minimizePending = false;
}
