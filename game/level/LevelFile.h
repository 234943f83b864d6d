#pragma once

// Level files: one file per level, "<number>.lvl" with at least four digits
// (0007.lvl, 12345.lvl), under "levels" (or one level-set sub-folder of it)
// in the game folder and in the user-data folder (the two KPathRules roots).
//
// Format: 0xFF, version byte (written 1, 0 and 1 read), a UBJSON info block
// ({"info": {...}}) with its unsigned 32-bit little-endian length, 0xFF, a
// UBJSON map block ({"width", "height", "items": [...]}) with its length,
// 0xFF. Keys and the conversions between file values and LevelInfo/LevelCell
// fields are in LevelFileFormat.cpp; the writer leaves out every 0 value, so
// a value outside a conversion table does not survive a round trip, nor does
// a cell outside 13 x 10 (the reader always makes a 13 x 10 map).
//
// Level files come from outside (custom level packs): every length is checked
// against the bytes left before anything is read or allocated, and every
// refusal logs one line.
//
// Roots: reading prefers the user-data copy (an editor's save replaces the
// shipped level); the game-folder copy is found through the resource search
// (mounted archives, then the disk). A save goes to the game folder on disk
// only when that copy is not inside an archive and the game folder may be
// written (developer mode); otherwise, and when that save fails, to the
// user-data folder. Update thread or a loader thread; no state between calls.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/level/LevelInfo.h"
#include "game/level/LevelMap.h"

namespace Opal {
class Buffer;
}

class LevelFile {
public:
    static constexpr uint8_t kMarker = 0xFF;
    static constexpr uint8_t kVersion = 1;
    // Shorter files are not level files.
    static constexpr std::size_t kMinFileSize = 32;
    // The map the reader makes, whatever the file says.
    static constexpr int kColumns = 13;
    static constexpr int kRows = 10;

    // --- bytes <-> records --------------------------------------------------
    // Reads a level file's bytes into info and, when map is not null, map.
    // Level number `level` becomes parameter 0. On a bad header, a block
    // running past the end, an empty "info" or an info block holding a
    // number that is not finite (NaN, an infinity), nothing is changed;
    // after a bad marker after the info block, a map block past the end, a
    // map block that is no UBJSON at all or one holding a number that is
    // not finite, only info is filled; after a bad last marker both are. A
    // map block that reads but is not a map (or has no item list) gives
    // 13 x 10 empty cells. With a null map only the header and the info
    // block are read. A number key whose value is no number (text, a truth
    // value, null, a list or a map) or is past the int range is named in one
    // line ("level file 0004.lvl", the key, the value as written) and reads
    // as a missing key, 0; the random seed alone keeps a long integer's low
    // 32 bits. Reals are cut toward zero.
    [[nodiscard]] static bool Decode(const uint8_t* data, std::size_t size, LevelMap* map, LevelInfo& info, int level);
    // The file's bytes for the records; false (out empty) only when a cell of
    // the map cannot be read.
    [[nodiscard]] static bool Encode(const LevelMap& map, const LevelInfo& info, std::vector<uint8_t>& out);

    // --- files ---------------------------------------------------------------
    // Reads level `level` of the set `sub` (empty: the standard set).
    [[nodiscard]] static bool Read(LevelMap* map, LevelInfo& info, int level, const std::string& sub);
    // Writes the level and returns whether it was saved.
    [[nodiscard]] static bool Write(const LevelMap& map, const LevelInfo& info, int level, const std::string& sub);
    // The level's file exists under the game folder (in an archive or on disk).
    static bool Exists(int level, const std::string& sub);
    // The game-folder path when that file exists, else the user-data path
    // when that one does, else "".
    static std::string FindPath(int level, const std::string& sub);
    // Level numbers of the files "<digits>.lvl" on disk in both roots' level
    // folders, ascending, without duplicates.
    static std::vector<int> ListLevels(const std::string& sub);
    // Sub-folders of "levels" on disk in both roots, in byte order, without
    // duplicates.
    static std::vector<std::string> ListLevelFolders();
    static std::string GetLevelsFolder();

    // Where the level `level` of the set `sub` lives: the set's folder below
    // each root ("" for a root that is not set) and the level's file name.
    // The set name is checked here, once, on the way from a level number to
    // its file: a name that is not one folder name gives empty folders and
    // one log line. The file operations above find their paths through it.
    struct Location {
        std::string gameFolder;
        std::string userFolder;
        std::string file;
        // Folder + "/" + file; "" when the folder is.
        std::string GamePath() const { return PathIn(gameFolder); }
        std::string UserPath() const { return PathIn(userFolder); }

    private:
        std::string PathIn(const std::string& folder) const;
    };
    static Location Locate(int level, const std::string& sub);

    // "%04d.lvl".
    static std::string MakeFileName(int level);
    // root + "levels" [+ "/" + sub]; "" (with a log line) when sub is not a
    // single folder name ("..", "a/b" and "" roots are refused).
    static std::string MakeFolderPath(const std::string& root, const std::string& sub);
    // Folder + "/" + file name; "" when the folder is.
    static std::string MakePath(int level, const std::string& root, const std::string& sub);
    // A level-set name is one folder name: no separator, not "." or "..".
    static bool IsValidSetName(const std::string& sub);

    [[nodiscard]] static bool LoadBuffer(std::vector<uint8_t>& out, int level, const std::string& sub);
    [[nodiscard]] static bool SaveBuffer(const std::vector<uint8_t>& bytes, int level, const std::string& sub);

    // The info block's key of a parameter ("moves", "grid_type", ...); null
    // for the level number, which is never stored. The key of a field type
    // ("ft_box" .. "ft_paths"); null outside 0..15. The finders answer -1 for
    // an unknown key (exact, lower-case keys).
    static const char* GetParamKey(int param);
    static int FindParam(const std::string& key);
    static const char* GetFieldTypeKey(int type);
    static int FindFieldType(const std::string& key);

    // The level number a listed file name stands for: "<digits>.lvl" with
    // every character before ".lvl" a digit and the number within int;
    // -1 otherwise.
    static int ParseFileName(const std::string& name);
};
