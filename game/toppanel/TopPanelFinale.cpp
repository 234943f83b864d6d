// The finale once the level is complete: the bonuses left explode, the
// completion reward is paid, the remaining moves fly onto the board as bombs,
// and the bonuses fired during it pay coins into the panel.

#include "game/toppanel/TopPanel.h"

#include <memory>
#include <utility>

#include "engine/math/Random.h"
#include "game/board/MatchBrick.h"
#include "game/effects/GfxLayer.h"
#include "game/level/BoardStats.h"
#include "game/match/BonusIds.h"
#include "game/match/GameMatch.h"
#include "game/toppanel/MutatorDelay.h"

namespace {

constexpr int kCompletionCoins = 50;

// The bonus bricks on the board when the finale starts are the ones its
// firing takes, with the bombs it drops later.
void MarkBonusBricks(MatchBoard& board)
{
    for (int c = 0; c < board.GetColumns(); ++c)
        for (int r = 0; r < board.GetRows(); ++r)
            if (board.IsBonusBrick(c, r))
                board.GetBrick(c, r).SetFinaleMark(true);
}

// The level is complete and what the finale did last is over: no firing
// waits on the board's timer and, when asked, no effect runs (the bombs'
// flights and delayed blasts are effects). The falls and matches of ordinary
// bricks are not waited for: where refills keep lining up they go on for
// many seconds, and the finale needs no quiet board: the firing takes the
// settled marked bricks and comes back for the others, and a bomb lands on a
// settled brick held in place for it. The completed window still waits for
// the board to come to rest.
bool FinaleStepDone(const GameMatch& match, bool effectsIdle)
{
    return match.IsLevelComplete(false, effectsIdle) && match.GetPendingBonusCount() == 0;
}

}  // namespace

void TopPanel::RunFinaleStep()
{
    GameMatch* match = GetMatch();
    const bool complete = FinaleStepDone(*match, false);
    const bool completeAndQuiet = complete && FinaleStepDone(*match, true);
    switch (m_finale) {
    case 0:
        if (!completeAndQuiet)
            return;
        m_finale = 1;
        MarkBonusBricks(match->GetBoard());
        static_cast<void>(match->ApplyBonus(-1, -1, BonusId::ExplodeBonuses, kFiringDelay));
        RewardCompletion();
        AddMutator(std::make_unique<MutatorDelay>(0.1f, Guard([](TopPanel& panel) { panel.SwitchToCoins(); })), false);
        return;
    case 1:
        if (!completeAndQuiet)
            return;
        m_finale = 2;
        LaunchRemainingMoves();
        return;
    case 2:
        if (!completeAndQuiet)
            return;
        m_finale = 3;
        static_cast<void>(match->ApplyBonus(-1, -1, BonusId::ExplodeBonuses, kFiringDelay));
        return;
    default:
        if (!complete)
            return;
        if (LaunchRemainingMoves())
            m_finale = 2;
        else
            // The last bomb has fired: the blasts and the falls they cause
            // play out, but refills line up nothing new, or on boards of few
            // colours every refill would start the next match and keep the
            // completed window waiting for many seconds.
            match->SetQuietRefill(true);
        return;
    }
}

void TopPanel::RewardCompletion()
{
    GameMatch* match = GetMatch();
    BoardStats& stats = match->GetStats();
    if (stats.GetParam(BoardStat::CoinRewardGiven) != 0)
        return;
    stats.SetParam(BoardStat::CoinRewardGiven, 1);
    stats.Add(BoardStat::Coins, kCompletionCoins);
    const PlayerValues player = ReadPlayerValues();
    if (m_hardLevel || (player.levelFails > 14 && player.levelSeconds > 1799))
        stats.Add(BoardStat::Coins, kCompletionCoins);
}

bool TopPanel::LaunchRemainingMoves()
{
    GameMatch* match = GetMatch();
    if (match == nullptr || ReadPlayerValues().relaxedMode == 2)
        return false;
    const int seconds = SecondsLeft();
    const int left = MovesLeft() + (seconds + 4) / 5;
    if (left <= 0)
        return false;
    Opal::Vector2 start = ChildPoint(FindChild("Moves"));
    start.y += 10.0f;
    const int count = BombsInBatch(left);
    for (int i = 0; i < count; ++i) {
        int column = -1;
        int row = -1;
        if (!match->FindRandomCell(&column, &row, RandomCell::Plain))
            continue;
        match->GetBoard().GetBrick(column, row).Delay(1.0f + kBombSpacing * float(i));
        GfxFlight flight;
        flight.image = Image("GFX_FLUID_DOT");
        flight.from = start;
        flight.to = CellPoint(column, row);
        flight.onStart = Guard([i](TopPanel& panel) {
            GameMatch* m = panel.GetMatch();
            if (m == nullptr)
                return;
            m->AddMoves(-1);
            m->AddSeconds(-5);
            ++panel.m_finaleBombs;
            panel.Flash(&panel, "TopPanel_FlashText2", false);
            panel.UpdateMoves();
            panel.UpdateTime();
            if (GfxLayer* l = panel.GetEffectLayer())
                l->AddGfx(panel.Factory().PlaySample("GAME_COUNTER_FLUID", i, 0.0f, -1.0f));
        });
        flight.onArrival = Guard([column, row](TopPanel& panel) {
            if (GameMatch* m = panel.GetMatch()) {
                // Bombs 3, 2 and 1 one in five, four in fifteen and the rest.
                const uint32_t r3 = Opal::Rand(3);
                const uint32_t r5 = Opal::Rand(5);
                const int id =
                    r5 == 0 ? BonusId::MakeBonus20 + 2 : (r3 == 0 ? BonusId::MakeBonus20 + 1 : BonusId::MakeBonus20);
                if (m->ApplyBonus(column, row, id, 0.0f))
                    m->GetBoard().GetBrick(column, row).SetFinaleMark(true);
            }
        });
        LaunchLater(kBombSpacing * float(i), flight, true);
    }
    return true;
}

void TopPanel::PayFinaleCoins(int column, int row, int bonusId)
{
    if (m_finale == 0 || column < 0 || row < 0 || (bonusId >= 12 && bonusId <= 16))
        return;
    const int relaxed = ReadPlayerValues().relaxedMode;
    const int count = relaxed > 1 ? 1 : (m_hardLevel ? 5 : 3);
    OpalAnimation::DisplayObject* coin = FindChild("coins/coin");
    GfxLayer* layer = GetEffectLayer();
    for (int i = 0; i < count; ++i) {
        GfxFlight flight;
        flight.image = Image("UI_LABEL_COIN");
        flight.from = CellPoint(column, row);
        flight.target = coin;
        flight.to = ChildPoint(coin);
        flight.shadow = true;
        flight.onArrival = Guard([](TopPanel& panel) {
            if (GameMatch* m = panel.GetMatch())
                m->GetStats().Add(BoardStat::Coins, 1);
            panel.UpdateCoins();
        });
        GfxPtr effect = Factory().FlyCoin(flight);
        // The coin's sound follows it in; the flights last about a second.
        if (effect && layer != nullptr)
            layer->AddGfx(Factory().PlaySample("UI_COINS_UPDATE", 0, 1.0f, 0.05f));
        Launch(std::move(effect), flight);
    }
    Sound("UI_COINS_START");
}
