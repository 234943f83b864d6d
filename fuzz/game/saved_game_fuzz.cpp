// Feeds outside bytes to the saved-game reader (the profile's "gameSave"
// value). A blob that reads must write back and read again to equal records,
// and must resume: the board sets itself up from it on the level's grid type,
// runs logic steps, searches for lines and lists the possible moves.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "game/board/BoardRandom.h"
#include "game/board/MatchBoard.h"
#include "game/grid/Grid.h"
#include "game/level/SavedGame.h"
#include "game/match/MatchControllerSwap.h"
#include "sources/opal/buffer/Buffer.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Opal::Buffer in;
    in.SetData(data, int(size));
    SavedGame game;
    if (!game.Read(in))
        return 0;
    Check(!game.colours.empty());
    for (int32_t c : game.colours)
        Check(c >= 1 && c <= 9);
    Opal::Buffer out;
    game.Write(out);
    Opal::Buffer again;
    again.SetData(out.GetData(), out.GetDataSize());
    SavedGame second;
    Check(second.Read(again));
    Check(second.map == game.map);
    Check(second.stats == game.stats);
    Check(second.colours == game.colours);
    for (int i = 0; i < LevelParam::Count; ++i)
        Check(second.info.GetParam(i) == game.info.GetParam(i));

    SeedBoardRandom(uint32_t(game.info.GetParam(LevelParam::RandomSeed)) | 1u);
    auto grid = CreateGrid(game.info.GetParam(LevelParam::GridType), 13, 10, -1);
    Check(grid != nullptr);
    MatchBoard board;
    Check(board.Setup(*grid, game.map, game.colours, false));
    MatchControllerSwap controller(board, nullptr, nullptr);
    for (int step = 0; step < 30; ++step) {
        board.Update(0.01f);
        std::vector<MatchGroup> groups;
        std::vector<GridCell> cells;
        if (controller.FindMatches(groups, cells)) {
            for (const MatchGroup& g : groups)
                for (const GridCell& c : g)
                    board.RemoveBrick(c.column, c.row, 0.0f);
        }
    }
    std::vector<PossibleMove> moves;
    controller.ListPossibleMoves(moves);
    LevelMap saved;
    board.SaveCells(&saved, nullptr);
    return 0;
}
