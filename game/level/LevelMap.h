#pragma once

// The cells of a level (or of a board copied back for a saved game). In a
// level's own map kinds 1..9 are colour slots resolved through the level's
// colour list, 10..18 their butterflies, 40 a placeholder and 41 a random
// butterfly; a saved map (IsSaved) holds absolute kinds.
//
// Binary form: version byte 1, int16 width and height, per cell (row-major)
// ten int16 values (kind, brick flags, sack, cell level, cell flags, ground
// type, ground flags, walls, teleport entrance, teleport exit; the path
// fields are not stored), the saved flag byte, then int16 255.

#include <cstdint>
#include <vector>

namespace Opal {
class Buffer;
}

struct LevelCell {
    int32_t kind = 0;
    int32_t cellLevel = 0;
    int32_t groundType = 0;
    int32_t brickFlags = 0;
    int32_t sack = 0;
    int32_t cellFlags = 0;
    int32_t groundFlags = 0;
    int32_t walls = 0;
    int32_t teleportIn = 0;
    int32_t teleportOut = 0;
    int32_t pathIndex = 0;
    int32_t pathCode = 0;
    bool operator==(const LevelCell&) const = default;
};

// Cell flag 4: the cell belongs to the board but never holds a brick.
inline constexpr int32_t kCellFlagNoBrick = 4;

class LevelMap {
public:
    static constexpr uint8_t kVersion = 1;
    static constexpr int16_t kEndMarker = 255;
    // Bytes one cell takes in the binary form.
    static constexpr int kCellBytes = 20;

    bool IsSaved() const { return m_saved; }
    void SetSaved(bool saved) { m_saved = saved; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    // Drops every cell and stores the size; makes zeroed cells only when both
    // are at least 1.
    void Resize(int width, int height);
    LevelCell* CellAt(int column, int row);
    const LevelCell* CellAt(int column, int row) const;
    bool GetCell(int column, int row, LevelCell& out) const;
    bool SetCell(int column, int row, const LevelCell& cell);

    void Write(Opal::Buffer& out) const;
    // Empties the map first. A size that is negative, or whose cells, saved
    // flag and end marker are not all in the bytes left, fails before anything
    // is allocated.
    [[nodiscard]] bool Read(Opal::Buffer& in);

    int CountBoxLayers() const;
    int CountChainLayers() const;
    int CountFrozenLayers() const;
    int CountLockerLayers() const;
    int CountButterflies() const;
    int CountFallers() const;
    int CountStones() const;
    int CountLava() const;
    int CountStatueParts() const;
    int CountSacks() const;
    int CountGround() const;
    int CountGroundFlag4() const;
    int CountGroundFlag8() const;
    int CountPuzzleLayers() const;
    int CountTeleports() const;
    int GetMaxPathIndex() const;
    // Set wall bits: type 1 bits 0..2, type 2 bits 3..5, type 0 both.
    int CountWalls(int type) const;

    // Whether an empty map cell starts the level with a brick: blockers and
    // ground always do; otherwise the cell needs a path along which bricks can
    // reach it from a spawn cell.
    bool IsInitiallyFilled(int column, int row, int gridType) const;
    bool HasSupplyPath(int gridType, int column, int row) const;
    bool IsPassable(int column, int row) const;
    bool IsSpawnCell(int gridType, int column, int row) const;

    bool operator==(const LevelMap&) const = default;

private:
    template <typename Fn>
    int Sum(Fn&& fn) const
    {
        int n = 0;
        for (const LevelCell& c : m_cells)
            n += fn(c);
        return n;
    }
    bool Exists(int column, int row) const;
    bool IsOpen(int column, int row) const;
    bool HasSupplyPathFrom(int gridType, int column, int row, std::vector<int8_t>& memo) const;

    bool m_saved = false;
    int m_width = 0;
    int m_height = 0;
    std::vector<LevelCell> m_cells;
};
