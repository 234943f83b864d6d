/*
 * Builds a table of weights by brick kind from the level's parameters and draws one kind from it,
 * then decides separately on a sack colour. For a quiet refill the finished table first passes
 * through LeaveOutLines, so the special kinds are tested for lines as well as the colours.
 */
#include "game/board/RefillChoice.h"

#include <cstddef>

#include "game/board/BoardRandom.h"
#include "game/board/MatchBoard.h"
#include "game/kinds/BrickKinds.h"
#include "game/level/LevelInfo.h"

namespace {

WeightTable LeaveOutLines(const WeightTable& weights, const RefillState& state)
{
    WeightTable quiet;
    for (const auto& [kind, weight] : weights)
        if (!state.quietBoard->RefillLinesUp(state.column, state.row, kind))
            quiet[kind] = weight;
    // If every kind would line up, the full table is used again, so that there is still something
    // to pick.
    return quiet.empty() ? weights : quiet;
}

}  // namespace

void ChooseRefillKind(const LevelInfo& info, const std::vector<int32_t>& colours, const RefillState& state,
                      int32_t& kind, int32_t& sack)
{
    WeightTable weights;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const int param = i < 8 ? info.GetParam(LevelParam::Probability1 + int(i)) : 0;
        weights[colours[i]] = float(param != 0 ? param : 100) / 100.0f;
    }
    const int target = info.GetParam(LevelParam::CollectFaller);
    // Fallers on the board count towards the target: with a target of 5, 3 collected and 2 on the
    // board, no more join.
    if (target > 0 && state.fallersOnBoard < info.GetParam(LevelParam::FieldFallers) &&
        state.fallersCollected + state.fallersOnBoard < target)
        weights[BrickKind::Faller] = 1.5f;
    if (info.GetParam(LevelParam::GenerateStone) > 0)
        weights[BrickKind::Stone1] = float(info.GetParam(LevelParam::GenerateStone)) * 0.25f;
    if (info.GetParam(LevelParam::GenerateLava) > 0)
        weights[BrickKind::Lava] = float(info.GetParam(LevelParam::GenerateLava)) * 0.12f;
    if (info.GetParam(LevelParam::GenerateSkull) > 0)
        weights[BrickKind::Skull] = float(info.GetParam(LevelParam::GenerateSkull)) * 0.12f;
    kind = PickWeightedKind(state.quietBoard ? LeaveOutLines(weights, state) : weights);
    sack = 0;
    const int sacks = info.GetParam(LevelParam::GenerateSacks);
    // The sack colour ignores the colour weights and the kind just drawn. The random index is
    // drawn only after the chance succeeds, and the check for colours keeps it off an empty list.
    if (sacks > 0 && !colours.empty() && BoardRandomChance(float(sacks) * 0.05f))
        sack = colours[std::size_t(BoardRandomIndex(int(colours.size())))];
}
