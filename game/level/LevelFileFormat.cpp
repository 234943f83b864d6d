// The bytes of a level file and the conversions between its keys and the
// level records.

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "engine/system/KLog.h"
#include "engine/system/StringUtils.h"
#include "game/kinds/BrickKinds.h"
#include "game/level/LevelFile.h"
#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/properties/PropertyNumbers.h"
#include "sources/opal/var/OpalVar.h"
#include "sources/opal/var/UBJSON.h"

using Opal::OpalVar;
using Opal::OpalVarArray;
using Opal::OpalVarMap;

namespace {

// Ties a key name in the file to an index into the parameters of LevelInfo. Reading, writing and
// both key lookups walk the one table, so an entry added there serves all of them.
struct InfoKey {
    const char* key;
    int param;
};

// In the order the reader assigns them.
constexpr InfoKey kInfoKeys[] = {
    {"version", LevelParam::Version},
    {"grid_type", LevelParam::GridType},
    {"play_type", LevelParam::PlayType},
    {"bricks_count", LevelParam::BricksCount},
    {"moves", LevelParam::Moves},
    {"seconds", LevelParam::Seconds},
    {"solidity", LevelParam::Solidity},
    {"collect1", LevelParam::Collect1},
    {"collect2", LevelParam::Collect2},
    {"collect_gold", LevelParam::CollectGold},
    {"collect_stone", LevelParam::CollectStone},
    {"collect_lava", LevelParam::CollectLava},
    {"collect_bomb1", LevelParam::CollectBomb1},
    {"collect_bomb2", LevelParam::CollectBomb2},
    {"collect_faller", LevelParam::CollectFaller},
    {"field_fallers", LevelParam::FieldFallers},
    {"collect_butterfly", LevelParam::CollectButterfly},
    {"field_butterfly", LevelParam::FieldButterfly},
    {"hardness", LevelParam::Hardness},
    {"generate_stone", LevelParam::GenerateStone},
    {"generate_lava", LevelParam::GenerateLava},
    {"generate_skull", LevelParam::GenerateSkull},
    {"generate_butterfly", LevelParam::GenerateButterfly},
    {"generate_sacks", LevelParam::GenerateSacks},
    {"field_sacks", LevelParam::FieldSacks},
    {"randomseed", LevelParam::RandomSeed},
    {"probability1", LevelParam::Probability1},
    {"probability2", LevelParam::Probability1 + 1},
    {"probability3", LevelParam::Probability1 + 2},
    {"probability4", LevelParam::Probability1 + 3},
    {"probability5", LevelParam::Probability1 + 4},
    {"probability6", LevelParam::Probability1 + 5},
    {"probability7", LevelParam::Probability1 + 6},
    {"probability8", LevelParam::Probability8},
};

// Indexed by LevelFieldType.
constexpr const char* kFieldTypeKeys[] = {
    "ft_box",        "ft_chain",       "ft_ice",       "ft_ground", "ft_ground_lava", "ft_stone",
    "ft_stone_lava", "ft_sacks",       "ft_butterfly", "ft_skulls", "ft_lockers",     "ft_statue",
    "ft_wall",       "ft_wall_bamboo", "ft_teleports", "ft_paths",
};

// Brick kind of each file "brt" value 0..29 (they are not kind numbers).
constexpr int32_t kBrickOfFileValue[] = {
    BrickKind::None,
    BrickKind::Placeholder,
    1,
    2,
    3,
    4,
    BrickKind::Bomb1,
    BrickKind::Bomb2,
    BrickKind::Bomb3,
    BrickKind::Bomb4,
    BrickKind::Magnet,
    BrickKind::Stone1,
    BrickKind::Lava,
    BrickKind::Faller,
    BrickKind::Skull,
    BrickKind::AnyButterfly,
    10,
    11,
    12,
    13,
    BrickKind::AnyColour,
    31,
    32,
    BrickKind::Stone4,
    BrickKind::Fluids,
    BrickKind::Row,
    BrickKind::Column,
    BrickKind::Statue1,
    38,
    BrickKind::Statue3,
};
// Derived from the table, so the bounds checks in BrickFromFile and BrickToFile follow when an
// entry is added.
constexpr int kBrickFileValues = int(sizeof kBrickOfFileValue / sizeof kBrickOfFileValue[0]);

// --- number keys ------------------------------------------------------------

// Where the number keys being read stand, for the line that names a bad one:
// the level file, the kind of key and what goes before the key's name.
struct KeyPlace {
    // Held by reference, so the string must outlive the place. Decode keeps it in a local for the
    // whole read.
    const std::string& document;
    const char* kind;
    // Goes directly before the key's name: with prefix "items[3]." the key "brt" is logged as
    // "items[3].brt".
    std::string prefix;
};

// Integers of any width within the int range, and reals cut toward zero, are
// a number key's value; the seed alone keeps a long integer's low 32 bits and
// saturates a real (files hold 64-bit seeds). Anything else states no value:
// a wrapped or saturated number would be made up.
enum class NumberRead { Value, OtherKind, PastRange };

// Sets out on each path, but the caller may use it only when the result is Value. With wideSeed no
// integer or real is past the range.
NumberRead ReadNumber(const OpalVar& v, bool wideSeed, int32_t& out)
{
    bool otherKind = false;
    out = Opal::OpalVarToInt(v, &otherKind);
    switch (v.GetKind()) {
    case OpalVar::Int: return NumberRead::Value;
    case OpalVar::Int64: {
        const int64_t n = *v.Get<int64_t>();
        // An ordinary key accepts a 64-bit integer as long as its value fits an int: 5 stored wide
        // is still 5, while 4294967297 is PastRange.
        return wideSeed || (n >= INT32_MIN && n <= INT32_MAX) ? NumberRead::Value : NumberRead::PastRange;
    }
    case OpalVar::UInt64: {
        const uint64_t n = *v.Get<uint64_t>();
        // Takes the low 32 bits explicitly through uint32_t. A seed of 4294967297, which is 2^32 +
        // 1, gives 1.
        out = static_cast<int32_t>(static_cast<uint32_t>(n));
        return wideSeed || n <= INT32_MAX ? NumberRead::Value : NumberRead::PastRange;
    }
    case OpalVar::Float: {
        // The comparison is made in double because INT32_MAX has no exact float form: as a float
        // it rounds up to 2147483648, and that value would then pass as in range. Cutting comes
        // first, so 2.9 counts as 2.
        const double t = std::trunc(static_cast<double>(*v.Get<float>()));
        return wideSeed || (t >= INT32_MIN && t <= INT32_MAX) ? NumberRead::Value : NumberRead::PastRange;
    }
    default: out = 0; return NumberRead::OtherKind;
    }
}

// A text value as the line shows it: quoted, escaped onto one line, its
// first 64 bytes (cut at a character's start); "" for an empty text, which
// the line words as having no value.
std::string ShownText(const std::string& text)
{
    constexpr std::size_t kShown = 64;
    if (text.empty())
        return text;
    // Steps back while the first byte left out is a UTF-8 continuation byte (binary 10xxxxxx). A
    // three-byte character starting at byte 63 has such a byte at 64, so the cut moves to 63 and
    // the whole character is left out.
    std::size_t cut = std::min(text.size(), kShown);
    while (cut < text.size() && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    // Escaping follows the cut, so the limit counts bytes of the original text and no escape
    // sequence is split.
    std::string shown = Opal::EscapeString(KString(text.substr(0, cut)), '"');
    if (cut < text.size())
        shown += "...";
    return "\"" + shown + "\"";
}

// Names a value that states no number: "the <kind> '<key>' is <value as
// written>, <why>; the entry is left out".
void LogNoNumber(const KeyPlace& place, const std::string& key, const OpalVar& v, NumberRead read)
{
    std::string shown;
    const char* why = "";
    // ReadNumber returns PastRange for Int64, UInt64 and Float alone, so once both integer types
    // are ruled out the value must be a float and the last dereference holds.
    if (read == NumberRead::PastRange) {
        why = Opal::kNumberPastIntRange;
        if (const int64_t* n = v.Get<int64_t>())
            shown = Opal::FormatString("%" PRId64, *n);
        else if (const uint64_t* u = v.Get<uint64_t>())
            shown = Opal::FormatString("%" PRIu64, *u);
        else
            shown = Opal::FormatString("%g", static_cast<double>(*v.Get<float>()));
    } else if (v.GetKind() == OpalVar::Bool) {
        shown = *v.Get<bool>() ? "true" : "false";
        why = "a truth value where a number belongs";
    } else if (v.GetKind() == OpalVar::Empty) {
        shown = "null";
        why = "an empty value where a number belongs";
    } else if (v.ArrayOrNull()) {
        shown = "[...]";
        why = "a list where a number belongs";
    } else if (v.MapOrNull()) {
        shown = "{...}";
        why = "a map where a number belongs";
    } else {
        // What remains here is neither a number, a truth value, an empty value, a list nor a map,
        // so it is shown as text.
        shown = ShownText(Opal::OpalVarToString(v));
        why = "text where a number belongs";
    }
    Opal::LogNumberLeftOut(place.document, place.kind, place.prefix + key, shown, why);
}

// The key's number; the missing key's default 0 when the key is missing or
// states no number (then with its line).
int32_t GetInt(const OpalVarMap& map, const char* key, const KeyPlace& place, bool wideSeed = false)
{
    auto it = map.find(key);
    // A missing key is normal and makes no log line, because PutNonZero leaves out zeros when
    // writing.
    if (it == map.end())
        return 0;
    // ReadNumber may leave a wrapped or saturated number in n, so n is returned only for Value.
    int32_t n = 0;
    const NumberRead read = ReadNumber(it->second, wideSeed, n);
    if (read == NumberRead::Value)
        return n;
    LogNoNumber(place, it->first, it->second, read);
    return 0;
}

// --- value conversions ------------------------------------------------------

bool IsTrue(const OpalVarMap& map, const char* key)
{
    auto it = map.find(key);
    return it != map.end() && it->second.GetKind() == OpalVar::Bool && *it->second.Get<bool>();
}

// Leaving out a zero loses nothing, since GetInt gives 0 for a missing key.
void PutNonZero(OpalVarMap& map, const char* key, int32_t value)
{
    if (value != 0)
        map[key] = OpalVar(value);
}

// File values 0..2 become 1..3 and anything else becomes 0. As a missing key reads as 0, a file
// without "grid_type" gets grid type 1.
int32_t GridTypeFromFile(int32_t v)
{
    return v >= 0 && v <= 2 ? v + 1 : 0;
}
// Undoes GridTypeFromFile for 1..3. Other values are written as 0, which means the key is left out
// and reads back as 1.
int32_t GridTypeToFile(int32_t v)
{
    return v >= 1 && v <= 3 ? v - 1 : 0;
}
// Only file value 1 gives play type 0. Anything else, a missing key included, gives 1.
int32_t PlayTypeFromFile(int32_t v)
{
    return v == 1 ? 0 : 1;
}
// Gives 1 or 2 and never 0, so PutNonZero always stores "play_type". Play type 1 is written as 2
// and reads back as 1.
int32_t PlayTypeToFile(int32_t v)
{
    return v == 1 ? 2 : 1;
}

// A value outside the bounds is dropped to 0, not clamped: with bounds 0 and 10, 11 gives 0 and
// not 10.
int32_t InRange(int32_t v, int32_t low, int32_t high)
{
    return v >= low && v <= high ? v : 0;
}

// Values outside the table read as 0. File value 16, for example, is kind 10.
int32_t BrickFromFile(int32_t v)
{
    return v >= 0 && v < kBrickFileValues ? kBrickOfFileValue[v] : 0;
}
// Searches the table backwards from kind to file value, so kind 10 gives 16. The first match wins.
int32_t BrickToFile(int32_t kind)
{
    for (int i = 1; i < kBrickFileValues; ++i) {
        if (kBrickOfFileValue[i] == kind)
            return i;
    }
    // Reached for an empty cell and for a kind the table does not hold. Either way PutNonZero then
    // leaves "brt" out.
    return 0;
}

// Brick flags 2..1024 pass; bit 1 (a bonus mark) and higher bits do not.
constexpr int32_t kStoredBrickFlags = 0x7FE;
// The six lowest bits, the same ones LevelMap::CountWalls looks at.
constexpr int32_t kStoredWallBits = 0x3F;

// Bit 2 in the file is kCellFlagNoBrick (4) in memory. The file's other bits are dropped.
int32_t CellFlagsFromFile(int32_t v)
{
    return (v & 2) ? kCellFlagNoBrick : 0;
}
int32_t CellFlagsToFile(int32_t v)
{
    return (v & kCellFlagNoBrick) ? 2 : 0;
}
// Both bits move up one place: 2 becomes 4 and 4 becomes 8, so a file value of 6 gives 12.
// GroundFlagsToFile turns 12 back into 6.
int32_t GroundFlagsFromFile(int32_t v)
{
    return ((v & 2) ? 4 : 0) | ((v & 4) ? 8 : 0);
}
int32_t GroundFlagsToFile(int32_t v)
{
    return ((v & 4) ? 2 : 0) | ((v & 8) ? 4 : 0);
}
// Exits allow 0..20 like entrances and also the single value 50. Memory and file use the same
// numbers, so CellToItem calls this for writing too.
int32_t TeleportOutFromFile(int32_t v)
{
    return v == 50 ? 50 : InRange(v, 0, 20);
}

// --- records <-> value trees ------------------------------------------------

void FillInfo(const OpalVarMap& keys, int level, const std::string& document, LevelInfo& info)
{
    // The level number comes from the caller. The key table has no entry for it, so the file can't
    // change it.
    info.SetParam(LevelParam::Number, level);
    const KeyPlace place{document, "info key", ""};
    for (const InfoKey& k : kInfoKeys) {
        // Only the seed is read with the wide rule. The two type conversions below also run on the
        // 0 of a missing key, which is how those parameters get their defaults.
        int32_t v = GetInt(keys, k.key, place, k.param == LevelParam::RandomSeed);
        if (k.param == LevelParam::GridType)
            v = GridTypeFromFile(v);
        else if (k.param == LevelParam::PlayType)
            v = PlayTypeFromFile(v);
        info.SetParam(k.param, v);
    }
    for (int t = 0; t < int(std::size(kFieldTypeKeys)); ++t) {
        // The position in the key table is the field type number, so the order of the table must
        // stay that of LevelFieldType.
        if (IsTrue(keys, kFieldTypeKeys[t]))
            info.AddFieldType(t);
    }
}

// The reverse of FillInfo. The map is never empty because "play_type" is always stored; Decode
// relies on that, as it refuses an empty "info" map.
OpalVarMap InfoToMap(const LevelInfo& info)
{
    OpalVarMap keys;
    for (const InfoKey& k : kInfoKeys) {
        int32_t v = info.GetParam(k.param);
        if (k.param == LevelParam::GridType)
            v = GridTypeToFile(v);
        else if (k.param == LevelParam::PlayType)
            v = PlayTypeToFile(v);
        PutNonZero(keys, k.key, v);
    }
    for (int t = 0; t < int(std::size(kFieldTypeKeys)); ++t) {
        if (info.HasFieldType(t))
            keys[kFieldTypeKeys[t]] = OpalVar(true);
    }
    return keys;
}

// Each value is limited or masked on its own, so one bad value becomes 0, or loses its extra bits,
// without costing the cell its other values. The two path values are taken as they stand.
LevelCell CellFromItem(const OpalVarMap& item, const KeyPlace& place)
{
    LevelCell c;
    c.cellLevel = InRange(GetInt(item, "clt", place), 0, 4);
    c.cellFlags = CellFlagsFromFile(GetInt(item, "clf", place));
    c.kind = BrickFromFile(GetInt(item, "brt", place));
    c.brickFlags = GetInt(item, "brf", place) & kStoredBrickFlags;
    c.sack = InRange(GetInt(item, "bro", place), 0, 10);
    c.groundType = InRange(GetInt(item, "grt", place), 0, 4);
    c.groundFlags = GroundFlagsFromFile(GetInt(item, "grf", place));
    c.walls = GetInt(item, "wlt", place) & kStoredWallBits;
    c.teleportIn = InRange(GetInt(item, "tli", place), 0, 20);
    c.teleportOut = TeleportOutFromFile(GetInt(item, "tlo", place));
    c.pathIndex = GetInt(item, "pti", place);
    c.pathCode = GetInt(item, "ptc", place);
    return c;
}

// The item of a cell; empty when every value would be written as 0.
OpalVarMap CellToItem(const LevelCell& c)
{
    OpalVarMap item;
    PutNonZero(item, "clt", InRange(c.cellLevel, 0, 4));
    PutNonZero(item, "clf", CellFlagsToFile(c.cellFlags));
    PutNonZero(item, "brt", BrickToFile(c.kind));
    PutNonZero(item, "brf", c.brickFlags & kStoredBrickFlags);
    PutNonZero(item, "bro", InRange(c.sack, 0, 10));
    PutNonZero(item, "grt", InRange(c.groundType, 0, 4));
    PutNonZero(item, "grf", GroundFlagsToFile(c.groundFlags));
    PutNonZero(item, "wlt", c.walls & kStoredWallBits);
    PutNonZero(item, "tli", InRange(c.teleportIn, 0, 20));
    PutNonZero(item, "tlo", TeleportOutFromFile(c.teleportOut));
    PutNonZero(item, "pti", c.pathIndex);
    PutNonZero(item, "ptc", c.pathCode);
    return item;
}

// Returns no result: when the list is missing, the map keeps its zeroed cells and Decode goes on
// to the end marker.
void FillMap(const OpalVar& root, const std::string& document, LevelMap& map)
{
    // Comes before the checks so that the map has its full size on every path. Cells without an
    // item stay zeroed, which matches Encode leaving such cells out.
    map.Resize(LevelFile::kColumns, LevelFile::kRows);
    const OpalVarMap* keys = root.MapOrNull();
    if (!keys) {
        KLog::print("LevelFile: the map block is not a map; the level has no cells");
        return;
    }
    // "width" and "height" describe the map as written; the board is always
    // 13 x 10.
    auto items = keys->find("items");
    const OpalVarArray* list = items == keys->end() ? nullptr : items->second.ArrayOrNull();
    if (!list) {
        KLog::print("LevelFile: the map block has no item list; the level has no cells");
        return;
    }
    static const OpalVarMap kNoKeys;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const OpalVarMap* item = (*list)[i].MapOrNull();
        const OpalVarMap& k = item ? *item : kNoKeys;
        // The index goes into the prefix so that a log line points at the item, as in
        // "items[7].grt".
        const KeyPlace place{document, "map key", Opal::FormatString("items[%zu].", i)};
        const int32_t x = GetInt(k, "x", place);
        const int32_t y = GetInt(k, "y", place);
        // Only the upper bounds are tested here, which saves reading the other keys of an item off
        // the board. Negative positions are refused by SetCell. If two items name one cell, the
        // later one replaces the earlier.
        if (x < LevelFile::kColumns && y < LevelFile::kRows)
            map.SetCell(x, y, CellFromItem(k, place));
    }
}

// --- framing -------------------------------------------------------------------

class Reader {
public:
    // Does not copy the bytes: the caller's data must stay in place while the reader, or a block
    // it handed out, is in use.
    Reader(const uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool Byte(uint8_t& out)
    {
        if (m_pos >= m_size)
            return false;
        out = m_data[m_pos++];
        return true;
    }
    // A block whose length and bytes are all there.
    bool Block(const uint8_t*& bytes, std::size_t& length)
    {
        // m_pos never goes past m_size, so this unsigned subtraction can't wrap.
        if (m_size - m_pos < 4)
            return false;
        const uint8_t* p = m_data + m_pos;
        // The length is stored lowest byte first and put together by shifts, whatever the byte
        // order of the machine: 05 01 00 00 is 5 + 256 = 261.
        const uint32_t n = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        // Compares with what is left instead of adding n to the position, a sum that could
        // overflow where size_t has 32 bits. On failure the position and both outputs stay as they
        // were.
        if (n > m_size - m_pos - 4)
            return false;
        bytes = p + 4;
        length = n;
        m_pos += 4 + std::size_t(n);
        return true;
    }

private:
    const uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// Whether every real number in the value tree is finite. A NaN or an
// infinity would pass the saturating conversions as a 68-year timer or a
// cell nowhere: such a file is refused whole. The parser caps the nesting.
bool AllFinite(const OpalVar& value)
{
    if (const float* real = value.Get<float>())
        return std::isfinite(*real);
    if (const OpalVarArray* array = value.ArrayOrNull()) {
        for (const OpalVar& element : *array)
            if (!AllFinite(element))
                return false;
    }
    if (const OpalVarMap* map = value.MapOrNull()) {
        for (const auto& [key, member] : *map)
            if (!AllFinite(member))
                return false;
    }
    return true;
}

// A block of length 0 becomes an Empty value without calling the parser. Decode refuses that for
// the map block by its kind.
OpalVar ParseBlock(const uint8_t* bytes, std::size_t length)
{
    return length == 0 ? OpalVar() : Opal::UBJBytesToOpalVar(bytes, length);
}

// Writes the form Reader::Block reads: four length bytes, lowest first, then the data. A length of
// 261 goes out as 05 01 00 00.
void AppendBlock(std::vector<uint8_t>& out, const OpalVar& root)
{
    const Opal::Buffer block = Opal::OpalVarToUBJBuffer(root);
    const uint32_t n = uint32_t(block.GetDataSize());
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(n >> (8 * i)));
    if (n > 0)
        out.insert(out.end(), block.GetData(), block.GetData() + n);
}

}  // namespace

// Returns null for an index without a key, among them LevelParam::Number, which is not kept in the
// file.
const char* LevelFile::GetParamKey(int param)
{
    for (const InfoKey& k : kInfoKeys) {
        if (k.param == param)
            return k.key;
    }
    return nullptr;
}

// The match is exact, case included. The -1 for an unknown key is harmless to pass on: LevelInfo
// reads index -1 as 0 and ignores writes to it.
int LevelFile::FindParam(const std::string& key)
{
    for (const InfoKey& k : kInfoKeys) {
        if (key == k.key)
            return k.param;
    }
    return -1;
}

const char* LevelFile::GetFieldTypeKey(int type)
{
    return type >= 0 && type < int(std::size(kFieldTypeKeys)) ? kFieldTypeKeys[type] : nullptr;
}

// The reverse of GetFieldTypeKey, with -1 for a name that is not in the table.
int LevelFile::FindFieldType(const std::string& key)
{
    for (int t = 0; t < int(std::size(kFieldTypeKeys)); ++t) {
        if (key == kFieldTypeKeys[t])
            return t;
    }
    return -1;
}

// Walks the file in its fixed order: marker, version, info block, marker, map block, marker. With
// a null map it stops after the second marker and never looks at the map block. The outputs are
// filled along the way, so after a false result info and map may already hold new values and must
// not be used.
bool LevelFile::Decode(const uint8_t* data, std::size_t size, LevelMap* map, LevelInfo& info, int level)
{
    if (!data || size < kMinFileSize) {
        KLog::print("LevelFile: level %d: %zu bytes are too few for a level file", level, data ? size : 0);
        return false;
    }
    Reader in(data, size);
    uint8_t marker = 0;
    uint8_t version = 0;
    // Versions up to kVersion are accepted. The tests stop at the first failure, so with a wrong
    // marker the logged version is still 0.
    if (!in.Byte(marker) || marker != kMarker || !in.Byte(version) || version > kVersion) {
        KLog::print("LevelFile: level %d: not a level file (marker %u, version %u)", level, unsigned(marker),
                    unsigned(version));
        return false;
    }
    const uint8_t* bytes = nullptr;
    std::size_t length = 0;
    if (!in.Block(bytes, length)) {
        KLog::print("LevelFile: level %d: the info block runs past the end of the file", level);
        return false;
    }
    const OpalVar root = ParseBlock(bytes, length);
    const OpalVarMap* rootKeys = root.MapOrNull();
    // The default iterator only gives the variable a value when there is no root map. The next
    // line tests rootKeys first, so it is never compared.
    auto infoValue = rootKeys ? rootKeys->find("info") : OpalVarMap::const_iterator();
    const OpalVarMap* keys = rootKeys && infoValue != rootKeys->end() ? infoValue->second.MapOrNull() : nullptr;
    if (!keys || keys->empty()) {
        KLog::print("LevelFile: level %d: the info block holds no \"info\" map", level);
        return false;
    }
    // Runs before FillInfo so that no NaN or infinity reaches the number conversions. It covers
    // the whole block, not just the "info" map.
    if (!AllFinite(root)) {
        KLog::print("LevelFile: level %d: the info block holds a number that is not finite", level);
        return false;
    }
    // Number keys that state no number are named with this, and read on.
    const std::string document = "level file " + MakeFileName(level);
    FillInfo(*keys, level, document, info);

    if (!in.Byte(marker) || marker != kMarker) {
        KLog::print("LevelFile: level %d: no marker after the info block", level);
        return false;
    }
    if (!map)
        return true;
    if (!in.Block(bytes, length)) {
        KLog::print("LevelFile: level %d: the map block runs past the end of the file", level);
        return false;
    }
    const OpalVar mapRoot = ParseBlock(bytes, length);
    if (mapRoot.GetKind() == OpalVar::Empty) {
        KLog::print("LevelFile: level %d: the map block is damaged", level);
        return false;
    }
    if (!AllFinite(mapRoot)) {
        KLog::print("LevelFile: level %d: the map block holds a number that is not finite", level);
        return false;
    }
    // FillMap comes before the last marker is checked, so a file cut off right after the map block
    // still changes the map although the result is false.
    FillMap(mapRoot, document, *map);
    if (!in.Byte(marker) || marker != kMarker) {
        KLog::print("LevelFile: level %d: no marker at the end of the file", level);
        return false;
    }
    return true;
}

// Collects all cells first and appends bytes only afterwards, so out is left empty when a cell
// can't be read.
bool LevelFile::Encode(const LevelMap& map, const LevelInfo& info, std::vector<uint8_t>& out)
{
    out.clear();
    OpalVarArray items;
    for (int x = 0; x < map.GetWidth(); ++x) {
        for (int y = 0; y < map.GetHeight(); ++y) {
            LevelCell cell;
            if (!map.GetCell(x, y, cell)) {
                KLog::print("LevelFile: cell (%d, %d) of the map cannot be read; nothing written", x, y);
                return false;
            }
            OpalVarMap item = CellToItem(cell);
            // Must be tested before the position is added: afterwards only cell (0, 0) could still
            // look empty, and every blank cell would be written.
            if (item.empty())
                continue;
            // A zero coordinate is left out like any other zero. A cell at (3, 0) holding kind 1
            // becomes "brt" 2 and "x" 3, and FillMap reads the missing "y" as 0.
            PutNonZero(item, "x", x);
            PutNonZero(item, "y", y);
            items.push_back(OpalVar(std::move(item)));
        }
    }
    OpalVarMap mapKeys;
    // Written to describe the map only. FillMap does not use the size, so cells beyond its fixed
    // board would be dropped on reading.
    mapKeys["width"] = OpalVar(int32_t(map.GetWidth()));
    mapKeys["height"] = OpalVar(int32_t(map.GetHeight()));
    mapKeys["items"] = OpalVar(std::move(items));
    OpalVarMap infoRoot;
    infoRoot["info"] = OpalVar(InfoToMap(info));

    // The order here must match the reads in Decode step by step.
    out.push_back(kMarker);
    out.push_back(kVersion);
    AppendBlock(out, OpalVar(std::move(infoRoot)));
    out.push_back(kMarker);
    AppendBlock(out, OpalVar(std::move(mapKeys)));
    out.push_back(kMarker);
    return true;
}
