#pragma once

// Level maps written as ASCII pictures, one string per row, for board tests.
//
// Kinds: '.' no cell, '0' an empty cell, '1'..'9' kind 1..9 (colour slots in
// a level map), 'a'..'i' butterflies 10..18, 'H' hammer, 'B' bomb 4 (23),
// 'F' fluids, 'M' magnet, 'R' row, 'C' column, 'S' stone 1,
// 's' stone 4, 'V' lava, 'Q' faller, 'K' skull, 'T' statue 1, 'P' placeholder
// 40, 'Y' any butterfly 41, 'A' any colour 42.
// Overlay (same shape, optional): ' ' or '.' nothing, 'L' locker 1, 'l'
// locker 2, 'c' chain 1, 'I' ice 1, 'X' box 1, 'G' ground 1, 'g' ground 4,
// 'W' lava ground (ground 1, flag 8), 'N' the no-brick cell flag, '2'..'4'
// a puzzled cell of that level.
// Side tables add walls and teleports.

#include <stdexcept>
#include <string>
#include <vector>

#include "game/level/LevelMap.h"

namespace testsupport {

struct WallEntry {
    int column;
    int row;
    int bits;
};

struct TeleportEntry {
    int column;
    int row;
    int entrance;
    int exit;
};

inline int KindFromChar(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'i')
        return 10 + (ch - 'a');
    switch (ch) {
    case 'H': return 19;
    case 'B': return 23;
    case 'F': return 24;
    case 'M': return 25;
    case 'R': return 26;
    case 'C': return 27;
    case 'S': return 30;
    case 's': return 33;
    case 'V': return 34;
    case 'Q': return 35;
    case 'K': return 36;
    case 'T': return 37;
    case 'P': return 40;
    case 'Y': return 41;
    case 'A': return 42;
    default: throw std::invalid_argument(std::string("unknown kind character ") + ch);
    }
}

inline char CharFromKind(int kind)
{
    if (kind >= 0 && kind <= 9)
        return char('0' + kind);
    if (kind >= 10 && kind <= 18)
        return char('a' + kind - 10);
    for (char ch : std::string("HbBFMRCSsVQKTPYA")) {
        if (KindFromChar(ch) == kind)
            return ch;
    }
    return '?';
}

inline void ApplyOverlay(LevelCell& cell, char ch)
{
    switch (ch) {
    case ' ':
    case '.': break;
    case 'L': cell.brickFlags |= 128; break;
    case 'l': cell.brickFlags |= 256; break;
    case 'c': cell.brickFlags |= 2; break;
    case 'I': cell.brickFlags |= 512; break;
    case 'X': cell.brickFlags |= 8; break;
    case 'G': cell.groundType = 1; break;
    case 'g': cell.groundType = 4; break;
    case 'W':
        cell.groundType = 1;
        cell.groundFlags |= 8;
        break;
    case 'N': cell.cellFlags |= kCellFlagNoBrick; break;
    case '2':
    case '3':
    case '4': cell.cellLevel = ch - '0'; break;
    default: throw std::invalid_argument(std::string("unknown overlay character ") + ch);
    }
}

inline LevelMap MakeLevelMap(const std::vector<std::string>& rows, const std::vector<std::string>& overlay = {},
                             const std::vector<WallEntry>& walls = {}, const std::vector<TeleportEntry>& teleports = {})
{
    LevelMap map;
    const int height = int(rows.size());
    const int width = height > 0 ? int(rows[0].size()) : 0;
    map.Resize(width, height);
    for (int r = 0; r < height; ++r) {
        if (int(rows[size_t(r)].size()) != width)
            throw std::invalid_argument("rows of different lengths");
        for (int c = 0; c < width; ++c) {
            const char ch = rows[size_t(r)][size_t(c)];
            LevelCell cell;
            if (ch != '.') {
                cell.cellLevel = 1;
                cell.kind = KindFromChar(ch);
            }
            if (r < int(overlay.size()) && c < int(overlay[size_t(r)].size()))
                ApplyOverlay(cell, overlay[size_t(r)][size_t(c)]);
            map.SetCell(c, r, cell);
        }
    }
    for (const WallEntry& w : walls)
        map.CellAt(w.column, w.row)->walls |= w.bits;
    for (const TeleportEntry& t : teleports) {
        map.CellAt(t.column, t.row)->teleportIn = t.entrance;
        map.CellAt(t.column, t.row)->teleportOut = t.exit;
    }
    return map;
}

}  // namespace testsupport
