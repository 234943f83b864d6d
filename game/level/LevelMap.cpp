/*
 * Stores a level's cells in one row-major array, saves and restores them through a buffer, and
 * adds up what they hold. Access by position goes through CellAt, which does the bounds check for
 * GetCell and SetCell, while the counting methods visit the cells through Sum. Write and Read must
 * list the same fields in the same order, because the data has no field names.
 */
#include "game/level/LevelMap.h"

#include <algorithm>
#include <climits>

#include "engine/system/KLog.h"
#include "game/kinds/BrickKinds.h"
#include "sources/opal/buffer/Buffer.h"

namespace {

// Keeps the low 16 bits, going through unsigned types so that negative values keep their bit
// pattern.
int16_t Low16(int32_t v)
{
    return int16_t(uint16_t(uint32_t(v) & 0xFFFFu));
}

}  // namespace

void LevelMap::Resize(int width, int height)
{
    m_cells.clear();
    m_width = width;
    m_height = height;
    if (width >= 1 && height >= 1)
        m_cells.assign(size_t(width) * size_t(height), LevelCell{});
}

// Returns null off the map. The pointer leads into the cell array, so the next Resize or Read
// makes it invalid.
LevelCell* LevelMap::CellAt(int column, int row)
{
    if (column < 0 || row < 0 || column >= m_width || row >= m_height || m_cells.empty())
        return nullptr;
    return &m_cells[size_t(row) * size_t(m_width) + size_t(column)];
}

const LevelCell* LevelMap::CellAt(int column, int row) const
{
    // The cast only lets both versions share one lookup: the other CellAt changes nothing, and the
    // result is const again.
    return const_cast<LevelMap*>(this)->CellAt(column, row);
}

bool LevelMap::GetCell(int column, int row, LevelCell& out) const
{
    const LevelCell* c = CellAt(column, row);
    if (!c)
        return false;
    out = *c;
    return true;
}

bool LevelMap::SetCell(int column, int row, const LevelCell& cell)
{
    LevelCell* c = CellAt(column, row);
    if (!c)
        return false;
    *c = cell;
    return true;
}

void LevelMap::Write(Opal::Buffer& out) const
{
    out.WriteByte(kVersion);
    out.WriteInt16(Low16(m_width));
    out.WriteInt16(Low16(m_height));
    // The cells follow in array order without positions. Read can place them only because width
    // and height were written first.
    for (const LevelCell& c : m_cells) {
        for (int32_t v : {c.kind, c.brickFlags, c.sack, c.cellLevel, c.cellFlags, c.groundType, c.groundFlags, c.walls,
                          c.teleportIn, c.teleportOut})
            out.WriteInt16(Low16(v));
    }
    out.WriteByte(m_saved ? 1 : 0);
    out.WriteInt16(kEndMarker);
}

bool LevelMap::Read(Opal::Buffer& in)
{
    Resize(0, 0);
    m_saved = false;
    if (!in.HasBytesLeft(6)) {
        KLog::print("LevelMap::Read: too short for a cell map");
        return false;
    }
    const uint8_t version = in.ReadByte();
    if (version >= 2) {
        KLog::print("LevelMap::Read: unknown version %u", version);
        return false;
    }
    const int width = in.ReadInt16();
    const int height = in.ReadInt16();
    // The size comes from outside: it must be sane and the cells it promises
    // must be there before it sizes anything.
    if (width < 0 || height < 0) {
        KLog::print("LevelMap::Read: negative size %d x %d", width, height);
        return false;
    }
    // Computed in 64 bits, since two int16 sizes times 20 bytes can exceed an int. A 13 x 10 map
    // needs 130 * 20 + 3 = 2603 bytes.
    const int64_t cells = (width >= 1 && height >= 1) ? int64_t(width) * height : 0;
    // The cells, the saved flag and the end marker.
    if (!in.HasBytesLeft(int(std::min<int64_t>(cells * kCellBytes + 3, INT32_MAX)))) {
        KLog::print("LevelMap::Read: %d x %d cells do not fit in the data", width, height);
        return false;
    }
    // Zeroes the new cells, so the path fields, which the data does not carry, read as 0.
    Resize(width, height);
    for (LevelCell& c : m_cells) {
        for (int32_t* field : {&c.kind, &c.brickFlags, &c.sack, &c.cellLevel, &c.cellFlags, &c.groundType,
                               &c.groundFlags, &c.walls, &c.teleportIn, &c.teleportOut})
            *field = in.ReadInt16();
    }
    m_saved = in.ReadByte() != 0;
    // Checked last, so on this failure the map already holds the cells that were read.
    if (in.ReadInt16() != kEndMarker) {
        KLog::print("LevelMap::Read: end marker missing");
        return false;
    }
    return true;
}

int LevelMap::CountBoxLayers() const
{
    // Adds up layers, not cells: a cell whose box level is 3 counts 3. The methods whose test
    // gives true or false count cells instead.
    return Sum([](const LevelCell& c) { return GetBoxLevel(c.brickFlags); });
}

int LevelMap::CountChainLayers() const
{
    return Sum([](const LevelCell& c) { return GetChainLevel(c.brickFlags); });
}

int LevelMap::CountFrozenLayers() const
{
    return Sum([](const LevelCell& c) { return GetFrozenLevel(c.brickFlags); });
}

int LevelMap::CountLockerLayers() const
{
    return Sum([](const LevelCell& c) { return GetLockerLevel(c.brickFlags); });
}

int LevelMap::CountButterflies() const
{
    // The random butterfly is tested separately, as it has a kind of its own.
    return Sum([](const LevelCell& c) { return IsButterflyKind(c.kind) || c.kind == BrickKind::AnyButterfly; });
}

int LevelMap::CountFallers() const
{
    return Sum([](const LevelCell& c) { return c.kind == BrickKind::Faller; });
}

int LevelMap::CountStones() const
{
    return Sum([](const LevelCell& c) { return IsStoneKind(c.kind); });
}

int LevelMap::CountLava() const
{
    return Sum([](const LevelCell& c) { return c.kind == BrickKind::Lava; });
}

int LevelMap::CountStatueParts() const
{
    return Sum([](const LevelCell& c) { return GetStatueLevel(c.kind); });
}

int LevelMap::CountSacks() const
{
    return Sum([](const LevelCell& c) { return c.sack >= 1 && c.sack <= 10; });
}

int LevelMap::CountGround() const
{
    // Adds the ground type number itself, so a cell of type 2 counts 2.
    return Sum([](const LevelCell& c) { return c.groundType; });
}

int LevelMap::CountGroundFlag4() const
{
    return Sum([](const LevelCell& c) { return (c.groundFlags & 4) != 0; });
}

int LevelMap::CountGroundFlag8() const
{
    return Sum([](const LevelCell& c) { return (c.groundFlags & 8) != 0; });
}

int LevelMap::CountPuzzleLayers() const
{
    // Levels 0 and 1 add nothing, and from 2 on each level adds one less than its number: 4 gives
    // 3.
    return Sum([](const LevelCell& c) { return c.cellLevel >= 2 ? c.cellLevel - 1 : 0; });
}

int LevelMap::CountTeleports() const
{
    // Counts entrances only. A cell with just an exit is left out.
    return Sum([](const LevelCell& c) { return c.teleportIn > 0; });
}

int LevelMap::GetMaxPathIndex() const
{
    // Starting at 0 makes an empty map, or one without paths, return 0.
    int best = 0;
    for (const LevelCell& c : m_cells)
        best = std::max(best, c.pathIndex);
    return best;
}

int LevelMap::CountWalls(int type) const
{
    // Any type other than 1 or 2 counts all six bits. With walls 0x0B, type 1 gives 2, type 2
    // gives 1 and type 0 gives 3.
    const int mask = type == 1 ? 0x07 : (type == 2 ? 0x38 : 0x3F);
    return Sum([mask](const LevelCell& c) { return __builtin_popcount(unsigned(c.walls & mask)); });
}
