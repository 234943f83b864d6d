/*
 * Decides whether a saved game may be resumed. ReadStoredGame fills the game from the blob and
 * passes it to IsResumableGame, which checks map size, cells, grid and play type and then colours.
 * The first failed check logs its reason and ends the test.
 */
#include "game/gameplay/StoredGame.h"

#include <set>

#include "engine/system/KLog.h"
#include "game/kinds/BrickKinds.h"
#include "game/level/LevelFile.h"
#include "sources/opal/buffer/Buffer.h"

namespace {

bool Within(int32_t v, int32_t low, int32_t high)
{
    return v >= low && v <= high;
}

bool IsValidCell(const LevelCell& c)
{
    // Exits take 50 besides 0..20, so 21..49 are refused.
    return Within(c.kind, 0, BrickKind::SackLast) && Within(c.cellLevel, 0, 4) && Within(c.groundType, 0, 4) &&
           Within(c.sack, 0, 10) && Within(c.teleportIn, 0, 20) &&
           (Within(c.teleportOut, 0, 20) || c.teleportOut == 50);
}

}  // namespace

bool IsResumableGame(const SavedGame& game)
{
    const LevelMap& map = game.map;
    if (map.GetWidth() != LevelFile::kColumns || map.GetHeight() != LevelFile::kRows) {
        KLog::print("GAME: stored game refused: its map is %d x %d, not %d x %d", map.GetWidth(), map.GetHeight(),
                    LevelFile::kColumns, LevelFile::kRows);
        return false;
    }
    for (int r = 0; r < map.GetHeight(); ++r)
        for (int c = 0; c < map.GetWidth(); ++c)
            if (!IsValidCell(*map.CellAt(c, r))) {
                KLog::print("GAME: stored game refused: cell %d,%d holds a value out of range", c, r);
                return false;
            }
    // CreateGrid builds squares for any type it does not know, so a bad type has to be stopped
    // here.
    const int grid = game.info.GetParam(LevelParam::GridType);
    const int play = game.info.GetParam(LevelParam::PlayType);
    if (!Within(grid, 1, 3) || !Within(play, 0, 1)) {
        KLog::print("GAME: stored game refused: grid type %d, play type %d", grid, play);
        return false;
    }
    // The set drops duplicates: colours 3, 5, 3 leave two entries against three, and the game is
    // refused.
    const std::set<int32_t> distinct(game.colours.begin(), game.colours.end());
    if (game.colours.empty() || game.colours.size() > 9 || distinct.size() != game.colours.size() ||
        !AreValidLevelColours(game.colours)) {
        KLog::print("GAME: stored game refused: %d colours, not 1..9 distinct colours 1..9", int(game.colours.size()));
        return false;
    }
    return true;
}

bool ReadStoredGame(Opal::Buffer& blob, SavedGame& out)
{
    blob.ResetReadPosition();
    // The caller's object is filled before the checks run, so after false it may hold a refused
    // game and must not be used.
    if (!out.Read(blob)) {
        KLog::print("GAME: stored game refused: it does not read");
        return false;
    }
    return IsResumableGame(out);
}
