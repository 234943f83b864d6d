// The counters of the panel: moves or time left, with their warnings when
// the limit runs low, and the coins shown once the level is complete.

#include "game/toppanel/TopPanel.h"

#include <cstdio>

#include "game/level/BoardStats.h"
#include "game/match/GameMatch.h"
#include "game/toppanel/TopPanelParts.h"

using TopPanelParts::Number;
using TopPanelParts::SetLabel;

namespace {

// Moves left from which the move counter warns, and seconds for time.
constexpr int kMovesWarning = 5;
constexpr int kSecondsWarning = 10;

}  // namespace

void TopPanel::UpdateMoves()
{
    GameMatch* match = GetMatch();
    if (match == nullptr || match->GetPlayType() != 0)
        return;
    const int left = MovesLeft();
    if (left != m_lastMovesLeft) {
        OpalAnimation::DisplayObject* label = FindChild("Moves");
        SetLabel(label, Number(left));
        if (m_finale == 0 && left <= kMovesWarning && IsBoardShown()) {
            Flash(label, "TopPanel_FlashText", true);
            Warn("TimerMoves/PyroWarning");
        }
    }
    m_lastMovesLeft = left;
}

void TopPanel::UpdateTime()
{
    GameMatch* match = GetMatch();
    if (match == nullptr || match->GetPlayType() != 1)
        return;
    const int used = match->GetStats().GetSeconds();
    const int left = SecondsLeft();
    if (left == m_lastSecondsLeft)
        return;
    OpalAnimation::DisplayObject* label = FindChild("Time");
    char text[24];
    std::snprintf(text, sizeof text, "%d:%02d", left / 60, left % 60);
    SetLabel(label, text);
    if (m_finale == 0 && left <= kSecondsWarning && IsBoardShown()) {
        Flash(label, "TopPanel_FlashText", true);
        Warn("TimerTime/PyroWarning");
    }
    m_lastSecondsLeft = left;
    // The countdown starts with the first second.
    if (used == 1)
        Sound("GAME_TIMER_WARNING");
}

void TopPanel::UpdateCoins()
{
    GameMatch* match = GetMatch();
    if (match == nullptr)
        return;
    SetLabel(FindChild("coins/text"), Number(match->GetStats().GetParam(BoardStat::Coins)));
    Flash(FindChild("coins/coin"), "TopPanel_FlashIcon", true);
}

void TopPanel::SwitchToCoins()
{
    UpdateCoins();
    Flash(this, "TopPanel_SwitchToCoins", false);
    OpalAnimation::DisplayObject* coin = FindChild("coins/coin");
    if (coin != nullptr && IsBoardShown()) {
        Pyro("target_appear_coins", ChildPoint(coin));
        Sound("GAME_LEVEL_COMPLETED_COIN");
    }
}
