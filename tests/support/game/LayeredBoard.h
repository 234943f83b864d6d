#pragma once

// The 13 x 10 square board that shows every layer a cell can have, for the
// board's golden image and its drawing benchmark.

#include <vector>

#include "game/board/PathArrows.h"
#include "game/kinds/BrickKinds.h"
#include "tests/support/game/BoardFixture.h"

namespace testsupport {

// Every layer a cell can show: tiles and puzzled tiles (row 0), brick
// blockers (row 1), grounds (row 2), walls (row 3), a hole and missing
// corners, teleports, a highlight, a faller exit, a sack, the selection.
inline bool BuildLayeredBoard(AsciiBoard& t)
{
    const std::vector<std::string> kinds = {
        "1234512345123", "2345123451234", "3H12b45B23F41", "4512345123451", "512341..23452",
        "1234M2..45123", "2345123R51234", "345C2345a2345", "4512345123451", "..23451234...",
    };
    const std::vector<std::string> overlay = {
        " 2 3 4       ", "L l c I X    ", "  GGg W  G   ", "             ", "             ",
        "             ", "             ", "             ", "             ", "             ",
    };
    const std::vector<WallEntry> walls = {{1, 3, 1}, {2, 3, 2}, {4, 3, 8}, {5, 3, 16}, {6, 3, 9}};
    const std::vector<TeleportEntry> teleports = {{0, 6, 1, 0}, {0, 8, 0, 1}};
    if (!t.Build(1, kinds, overlay, walls, teleports, {1, 2, 3, 4, 5}, false))
        return false;
    MatchBoard& b = t.board;
    b.GetBrick(10, 1).SetFlags(BrickFlag::Box2);
    b.GetBrick(11, 1).SetFlags(BrickFlag::Box4);
    b.GetBrick(12, 1).SetFlags(BrickFlag::Chain2 | BrickFlag::Ice2);
    b.GetBrick(8, 0).SetFlags(BrickFlag::Chain1 | BrickFlag::Chain2);
    b.GetBoardCell(3, 2).ground.Set(2, 0, 0, 0, 0);
    b.GetBoardCell(4, 2).ground.Set(3, 0, 0, 0, 0);
    b.GetBoardCell(8, 2).ground.Set(1, GroundFlag::Gold, 0, 0, 0);
    MatchGround& breaking = b.GetBoardCell(9, 2).ground;
    breaking.StartBreak();
    breaking.Update(0.3f);
    b.GetBoardCell(3, 6).cell.Set(1, CellFlag::Highlight);
    b.GetBoardCell(5, 8).cell.Set(1, CellFlag::FallerExit);
    b.GetBrick(7, 8).SetSack(3);
    b.Select(6, 7, true);
    return true;
}

// One open conveyor path of four cells across rows 5 and 6.
inline std::vector<PathArrows> LayeredBoardArrows(const AsciiBoard& t)
{
    return {PathArrows({t.board.GetCellCenter(9, 5), t.board.GetCellCenter(10, 5), t.board.GetCellCenter(11, 5),
                        t.board.GetCellCenter(11, 6)},
                       false)};
}

}  // namespace testsupport
