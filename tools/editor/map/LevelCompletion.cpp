/*
 * Adjusts a LevelInfo in place from counts taken over a LevelMap, which it only reads. Plain
 * counts are stored first, the stone, lava and faller targets are then checked against the map,
 * and the list of field types is rebuilt last. The generation rates and collect targets are
 * inputs, so they must be set before the call.
 */
#include "tools/editor/map/LevelCompletion.h"

#include <algorithm>

void CompleteLevelInfo(const LevelMap& map, LevelInfo& info)
{
    using namespace LevelParam;
    const int fallers = map.CountFallers();
    info.SetParam(Solidity, map.CountPuzzleLayers());
    info.SetParam(CollectGold, map.CountGroundFlag4());
    info.SetParam(FieldFallers, fallers);
    info.SetParam(FieldButterfly, map.CountButterflies());
    info.SetParam(FieldSacks, map.CountSacks());

    // No generation means the painted stones are the whole supply: a target of 10 over 6 stones
    // drops to 6, while 4 stays.
    if (info.GetParam(GenerateStone) == 0)
        info.SetParam(CollectStone, std::min(info.GetParam(CollectStone), map.CountStones()));
    if (info.GetParam(GenerateLava) == 0)
        info.SetParam(CollectLava, std::min(info.GetParam(CollectLava), map.CountLava()));
    if (fallers > 0 && info.GetParam(CollectFaller) < fallers)
        info.SetParam(CollectFaller, fallers);
    // Overrides the 0 stored as FieldFallers above.
    if (fallers == 0 && info.GetParam(CollectFaller) > 0)
        info.SetParam(FieldFallers, 3);

    // Types left from an earlier call would otherwise stay in the list.
    info.ClearFieldTypes();
    const auto add = [&info](bool on, int type) {
        if (on)
            info.AddFieldType(type);
    };
    add(map.CountBoxLayers() > 0, LevelFieldType::Box);
    add(map.CountChainLayers() > 0, LevelFieldType::Chain);
    add(map.CountFrozenLayers() > 0, LevelFieldType::Ice);
    add(map.CountStatueParts() > 0, LevelFieldType::Statue);
    add(map.CountLockerLayers() > 0, LevelFieldType::Lockers);
    add(map.CountWalls(1) > 0, LevelFieldType::Wall);
    add(map.CountWalls(2) > 0, LevelFieldType::WallBamboo);
    add(map.GetMaxPathIndex() > 0, LevelFieldType::Paths);
    add(map.CountTeleports() > 0, LevelFieldType::Teleports);
    add(map.CountGround() > 0, LevelFieldType::Ground);
    add(map.CountGroundFlag8() > 0, LevelFieldType::GroundLava);
    add(map.CountButterflies() > 0 || info.GetParam(GenerateButterfly) > 0, LevelFieldType::Butterfly);
    add(map.CountStones() > 0 || info.GetParam(GenerateStone) > 0, LevelFieldType::Stone);
    add(map.CountLava() > 0 || info.GetParam(GenerateLava) > 0, LevelFieldType::StoneLava);
    add(map.CountSacks() > 0 || info.GetParam(GenerateSacks) > 0, LevelFieldType::Sacks);
    add(info.GetParam(GenerateSkull) > 0, LevelFieldType::Skulls);
}
