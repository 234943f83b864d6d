#pragma once

// Boards built from ASCII level maps (see AsciiLevel.h) for board and match
// tests: a 13 x 10 (or the picture's size) grid, colour slots 1..9 mapped to
// kinds 1..9, a fixed board seed, and helpers that run logic steps until the
// board is idle and print the board's reported kinds back as ASCII.

#include <memory>
#include <string>
#include <vector>

#include "game/board/BoardRandom.h"
#include "game/board/MatchBoard.h"
#include "game/grid/Grid.h"
#include "tests/support/game/AsciiLevel.h"

namespace testsupport {

struct AsciiBoard {
    std::unique_ptr<Grid> grid;
    LevelMap map;
    MatchBoard board;

    // The grid has the picture's size. Returns Setup's answer.
    bool Build(int gridType, const std::vector<std::string>& rows, const std::vector<std::string>& overlay = {},
               const std::vector<WallEntry>& walls = {}, const std::vector<TeleportEntry>& teleports = {},
               std::vector<int32_t> colours = {1, 2, 3, 4, 5, 6, 7, 8, 9}, bool generate = true, uint32_t seed = 1234)
    {
        SeedBoardRandom(seed);
        map = MakeLevelMap(rows, overlay, walls, teleports);
        grid = CreateGrid(gridType, map.GetWidth(), map.GetHeight(), -1);
        return board.Setup(*grid, map, colours, generate);
    }

    // Runs 10 ms steps until the board is neither busy nor landed (at most
    // `maxSteps`); returns the number of steps, or -1 when it never settled.
    int Settle(int maxSteps = 2000)
    {
        for (int i = 0; i < maxSteps; ++i) {
            board.Update(0.01f);
            if (!board.IsBusy() && !board.HasLanded())
                return i + 1;
        }
        return -1;
    }

    // Reported kinds, '.' for cells without a cell level.
    std::vector<std::string> Kinds() const
    {
        std::vector<std::string> out;
        for (int r = 0; r < board.GetRows(); ++r) {
            std::string line;
            for (int c = 0; c < board.GetColumns(); ++c) {
                if (!board.IsOpenCell(c, r, true))
                    line += '.';
                else
                    line += CharFromKind(board.GetReportedKind(c, r));
            }
            out.push_back(line);
        }
        return out;
    }
};

}  // namespace testsupport
