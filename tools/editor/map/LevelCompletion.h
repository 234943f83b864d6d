#pragma once

// Completes a level's parameters from its painted map before the editor
// writes or plays it: the counts the map decides (solidity, gold, fallers,
// butterflies, sacks), the stone and lava targets capped by what the map
// holds when nothing generates more, at least the fallers on the map as the
// faller target (three fallers on the field for a faller target without
// any), and the field types the map and the generation rates show.

#include "game/level/LevelInfo.h"
#include "game/level/LevelMap.h"

void CompleteLevelInfo(const LevelMap& map, LevelInfo& info);
