/*
 * Reads a JSON description into a level map and its parameters, and can turn the result into the
 * bytes of a level file. ReadLevelDescription runs one reader per top-level key, each of which
 * returns false and sets the error text at the first problem. The order matters: the legend feeds
 * the map, and single cells are then laid over the map. MakeLevelFileBytes encodes the level,
 * decodes it again and compares the two, so values the format would change are reported instead of
 * lost.
 */
#include "tools/leveltool/LevelDescription.h"

#include <cstdint>
#include <map>

#include "game/level/LevelFile.h"
#include "sources/opal/var/OpalVar.h"
#include "tools/description/DescriptionReading.h"

using Description::Fail;
using Description::ListOf;
using Description::ObjectOf;
using Description::ReadInt;
using Description::ReadText;
using Opal::OpalVar;
using Opal::OpalVarMap;

namespace {

using CellField = int32_t LevelCell::*;

// Ties each JSON key to a member of LevelCell. All the members are int32_t, so one ReadInt call in
// ReadCellFields serves every key, and a new field needs just a row here.
const std::map<std::string, CellField> kCellFields = {
    {"kind", &LevelCell::kind},
    {"cell", &LevelCell::cellLevel},
    {"ground", &LevelCell::groundType},
    {"brick_flags", &LevelCell::brickFlags},
    {"sack", &LevelCell::sack},
    {"cell_flags", &LevelCell::cellFlags},
    {"ground_flags", &LevelCell::groundFlags},
    {"walls", &LevelCell::walls},
    {"teleport_in", &LevelCell::teleportIn},
    {"teleport_out", &LevelCell::teleportOut},
    {"path_index", &LevelCell::pathIndex},
    {"path_code", &LevelCell::pathCode},
};

// Sets the named fields of a cell; x and y are skipped when allowed.
bool ReadCellFields(const OpalVar& v, LevelCell& cell, bool withPosition, const std::string& where, std::string& error)
{
    // Fields that aren't named keep the value the caller gave the cell. On failure the cell may
    // already be partly changed.
    const OpalVarMap* keys = ObjectOf(v, where, error);
    if (!keys)
        return false;
    for (const auto& [key, value] : *keys) {
        // ReadCells has read the position by then. In a legend entry, which has no position, x and
        // y are reported as unknown fields.
        if (withPosition && (key == "x" || key == "y"))
            continue;
        auto field = kCellFields.find(key);
        if (field == kCellFields.end())
            return Fail(error, where + ": unknown cell field \"" + key + "\"");
        if (!ReadInt(value, cell.*(field->second)))
            return Fail(error, where + ": \"" + key + "\" is not an integer");
    }
    return true;
}

bool ReadGridAndPlay(const OpalVarMap& root, LevelInfo& info, std::string& error)
{
    // A missing "grid" means square, whereas a missing "play" below is an error.
    std::string grid = "square";
    if (auto it = root.find("grid"); it != root.end() && !ReadText(it->second, grid))
        return Fail(error, "\"grid\" is not a text");
    const std::map<std::string, int> grids = {{"square", 1}, {"hex", 2}, {"hex_columns", 3}};
    auto g = grids.find(grid);
    if (g == grids.end())
        return Fail(error, "unknown grid \"" + grid + "\" (square, hex or hex_columns)");
    info.SetParam(LevelParam::GridType, g->second);

    std::string play;
    auto it = root.find("play");
    if (it == root.end() || !ReadText(it->second, play) || (play != "moves" && play != "time"))
        return Fail(error, "\"play\" must be \"moves\" or \"time\"");
    info.SetParam(LevelParam::PlayType, play == "moves" ? 0 : 1);
    return true;
}

bool ReadParams(const OpalVarMap& root, LevelInfo& info, std::string& error)
{
    auto it = root.find("params");
    if (it == root.end())
        return true;
    const OpalVarMap* params = ObjectOf(it->second, "\"params\"", error);
    if (!params)
        return false;
    for (const auto& [key, value] : *params) {
        const int index = LevelFile::FindParam(key);
        // Grid and play type have top-level keys of their own, so they are refused here and can't
        // be given twice with different values.
        if (index < 0 || index == LevelParam::GridType || index == LevelParam::PlayType)
            return Fail(error, "params: unknown or misplaced key \"" + key + "\"");
        int32_t n = 0;
        if (!ReadInt(value, n))
            return Fail(error, "params: \"" + key + "\" is not an integer");
        info.SetParam(index, n);
    }
    return true;
}

bool ReadFieldTypes(const OpalVarMap& root, LevelInfo& info, std::string& error)
{
    auto it = root.find("field_types");
    if (it == root.end())
        return true;
    const Opal::OpalVarArray* list = ListOf(it->second, "\"field_types\"", error);
    if (!list)
        return false;
    for (const OpalVar& v : *list) {
        std::string key;
        // An entry that is not a text counts as -1 and fails in the same way as an unknown name.
        const int type = ReadText(v, key) ? LevelFile::FindFieldType(key) : -1;
        if (type < 0)
            return Fail(error, "field_types: unknown field type \"" + key + "\"");
        info.AddFieldType(type);
    }
    return true;
}

bool ReadLegend(const OpalVarMap& root, std::map<char, LevelCell>& legend, std::string& error)
{
    // An open cell is dealt a random colour (kind 0); the placeholder (40)
    // keeps a cell empty until bricks fall into it.
    LevelCell open;
    open.cellLevel = 1;
    legend['*'] = open;
    open.kind = 40;
    legend['_'] = open;
    open.kind = 0;
    for (char c = '1'; c <= '4'; ++c) {
        // The digit gives the kind, so '3' - '0' stores 3.
        open.kind = c - '0';
        legend[c] = open;
    }
    auto it = root.find("legend");
    if (it == root.end())
        return true;
    const OpalVarMap* entries = ObjectOf(it->second, "\"legend\"", error);
    if (!entries)
        return false;
    for (const auto& [key, value] : *entries) {
        // '.' is reserved because ReadMap skips it before looking in the legend, so an entry for
        // it would have no effect.
        if (key.size() != 1 || key[0] == '.')
            return Fail(error, "legend: \"" + key + "\" is not one character other than '.'");
        LevelCell cell;
        // Custom cells start at level 1 like the built-in ones, unless the entry sets "cell"
        // itself.
        cell.cellLevel = 1;
        if (!ReadCellFields(value, cell, false, "legend \"" + key + "\"", error))
            return false;
        // Replaces a built-in meaning too, so a description may redefine '*', '_' or the digits.
        legend[key[0]] = cell;
    }
    return true;
}

bool ReadMap(const OpalVarMap& root, const std::map<char, LevelCell>& legend, LevelMap& map, std::string& error)
{
    // The map gets its full size first, so missing rows, short rows and '.' leave their cells as
    // Resize made them.
    map.Resize(LevelFile::kColumns, LevelFile::kRows);
    auto it = root.find("map");
    const Opal::OpalVarArray* rows = it == root.end() ? nullptr : it->second.ArrayOrNull();
    if (!rows)
        return Fail(error, "\"map\" must be a list of rows");
    if (rows->size() > size_t(LevelFile::kRows))
        return Fail(error, "map: more than 10 rows");
    for (int y = 0; y < int(rows->size()); ++y) {
        std::string row;
        // Each character is one column. Columns count from 0 at the left, so a row of 5 characters
        // fills x 0 to 4.
        if (!ReadText((*rows)[size_t(y)], row) || row.size() > size_t(LevelFile::kColumns))
            return Fail(error, "map row " + std::to_string(y) + ": not a text of at most 13 characters");
        for (int x = 0; x < int(row.size()); ++x) {
            const char ch = row[size_t(x)];
            if (ch == '.')
                continue;
            auto cell = legend.find(ch);
            if (cell == legend.end())
                return Fail(error,
                            "map row " + std::to_string(y) + ": '" + std::string(1, ch) + "' is not in the legend");
            map.SetCell(x, y, cell->second);
        }
    }
    return true;
}

bool ReadCells(const OpalVarMap& root, LevelMap& map, std::string& error)
{
    auto it = root.find("cells");
    if (it == root.end())
        return true;
    const Opal::OpalVarArray* cells = ListOf(it->second, "\"cells\"", error);
    if (!cells)
        return false;
    for (size_t i = 0; i < cells->size(); ++i) {
        const OpalVar& entry = (*cells)[i];
        const std::string where = "cells[" + std::to_string(i) + "]";
        const OpalVarMap* keys = entry.MapOrNull();
        int32_t x = -1;
        int32_t y = -1;
        auto kx = keys ? keys->find("x") : OpalVarMap::const_iterator();
        auto ky = keys ? keys->find("y") : OpalVarMap::const_iterator();
        // The tests run from left to right, so the iterators are compared and read only when the
        // entry is an object that has both keys.
        if (!keys || kx == keys->end() || ky == keys->end() || !ReadInt(kx->second, x) || !ReadInt(ky->second, y))
            return Fail(error, where + ": needs integer \"x\" and \"y\"");
        LevelCell* cell = map.CellAt(x, y);
        if (!cell)
            return Fail(error, where + ": (" + std::to_string(x) + ", " + std::to_string(y) + ") is outside 13 x 10");
        // Works on the cell already in the map, so an entry only needs what differs: {"x": 3, "y":
        // 0, "walls": 1} over a '2' keeps kind 2 and sets walls to 1. When two entries name the
        // same cell, the later one wins for the fields both set.
        if (!ReadCellFields(entry, *cell, true, where, error))
            return false;
    }
    return true;
}

// Every top-level key must be known, so a misspelt one is never ignored.
bool CheckTopKeys(const OpalVarMap& root, std::string& error)
{
    for (const auto& [key, value] : root) {
        // A new top-level key has to be added here as well as to its reader, or every description
        // using it is refused.
        static const char* const kKnown[] = {"grid", "play", "params", "field_types", "legend", "map", "cells"};
        bool known = false;
        for (const char* k : kKnown)
            known = known || key == k;
        if (!known)
            return Description::FailUnknownKey(error, "", key);
    }
    return true;
}

}  // namespace

bool ReadLevelDescription(const std::string& json, LevelDescription& out, std::string& error)
{
    OpalVar root;
    if (!Description::ParseDescription(json, root, error))
        return false;
    const OpalVarMap* keys = root.MapOrNull();
    if (!keys)
        return Fail(error, "the description is not a JSON object");
    // Filled apart from the caller's object, so out is left as it was when a reader fails.
    LevelDescription level;
    std::map<char, LevelCell> legend;
    // Evaluation stops at the first failure, so error describes the earliest problem in this order
    // and not the first in the text.
    if (!CheckTopKeys(*keys, error) || !ReadGridAndPlay(*keys, level.info, error) ||
        !ReadParams(*keys, level.info, error) || !ReadFieldTypes(*keys, level.info, error) ||
        !ReadLegend(*keys, legend, error) || !ReadMap(*keys, legend, level.map, error) ||
        !ReadCells(*keys, level.map, error))
        return false;
    out = std::move(level);
    return true;
}

bool MakeLevelFileBytes(const std::string& json, std::vector<uint8_t>& bytes, std::string& error)
{
    LevelDescription level;
    if (!ReadLevelDescription(json, level, error))
        return false;
    // bytes is handed over before the checks below, so its content counts only when the function
    // returns true.
    if (!LevelFile::Encode(level.map, level.info, bytes))
        return Fail(error, "the level cannot be written");
    // The reader is the judge of what the file carries.
    LevelMap back;
    LevelInfo info;
    if (!LevelFile::Decode(bytes.data(), bytes.size(), &back, info, 0))
        return Fail(error, "the written level does not read back");
    // Both maps are walked over the full grid, so cells the description never mentioned are
    // compared as well. A cell value that the file stores in a narrower form comes back different
    // and is reported with its position.
    for (int y = 0; y < LevelFile::kRows; ++y) {
        for (int x = 0; x < LevelFile::kColumns; ++x) {
            if (!(*back.CellAt(x, y) == *level.map.CellAt(x, y)))
                return Fail(error, "cell (" + std::to_string(x) + ", " + std::to_string(y) +
                                       ") holds values a level file cannot carry");
        }
    }
    // Parameters get the same comparison, with the key named in the error so that the author of
    // the description can find it.
    for (int p = 1; p < LevelParam::Count; ++p) {
        if (info.GetParam(p) != level.info.GetParam(p))
            return Fail(error, std::string("params: \"") + LevelFile::GetParamKey(p) + "\" does not survive");
    }
    return true;
}
