#pragma once

// A level described in readable JSON, turned into the level records that the
// level-file writer stores. The description:
//
//   {
//     "grid": "square",           "square" (default), "hex" or "hex_columns"
//     "play": "moves",            "moves" or "time" (required)
//     "params": {"moves": 20, "collect1": 12, "randomseed": 7, ...},
//                                 any key of the level file's info block
//                                 except "grid_type" and "play_type"
//     "field_types": ["ft_box", "ft_chain"],
//     "legend": {"S": {"kind": 30}, "L": {"kind": 1, "brick_flags": 128}},
//     "map": ["1234*_...", ...],  at most 10 rows of at most 13 characters
//     "cells": [{"x": 3, "y": 4, "walls": 1, "teleport_in": 2}]
//   }
//
// Map characters: '.' no cell, '_' an open cell without a brick, '*' a
// random colour, '1'..'4' colour slots; any other character must be in the
// legend. A legend entry or a "cells" entry holds cell fields: "kind",
// "cell" (cell level; 1 when a legend entry leaves it out), "ground",
// "brick_flags", "sack", "cell_flags", "ground_flags", "walls",
// "teleport_in", "teleport_out", "path_index", "path_code"; a "cells" entry
// changes only the fields it names. Unknown keys, values that are not
// integers and cells a level file cannot carry (a kind without a file value,
// flags the file drops) are errors: the tool never writes a level that reads
// back different from its description.

#include <string>
#include <vector>

#include "game/level/LevelInfo.h"
#include "game/level/LevelMap.h"

struct LevelDescription {
    LevelInfo info;
    // Always 13 x 10.
    LevelMap map;
};

// False with the reason in `error` (naming the key, row or cell at fault).
[[nodiscard]] bool ReadLevelDescription(const std::string& json, LevelDescription& out, std::string& error);

// The level file's bytes for a description text; false with the reason.
[[nodiscard]] bool MakeLevelFileBytes(const std::string& json, std::vector<uint8_t>& bytes, std::string& error);
