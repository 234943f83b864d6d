#pragma once

// The level editor's operations on the numbered level files ("%04d.lvl") of
// one level set: read, write, the number a new level is offered, and the
// renumberings (insert, remove, swap, move into the main set) that keep the
// numbers without gaps.
//
// Rules every operation keeps:
// - The set is one existing sub-folder of "levels" named by the setting
//   "EditorFolder" (ResolveFolder); any other text means the main set, so a
//   setting can never lead a path out of the level folders.
// - One root rule, the reader's: a level is the copy LevelFile::Read reads
//   (the user-data copy, else the game folder's). Writing goes to that copy
//   when it is on disk, else where LevelFile saves; a renumbering renames
//   every on-disk copy of a number in both roots, so the roots keep step.
// - A rename never replaces a file (Opal::RenameFile). A failed rename in the
//   middle of a renumbering undoes the renames done before it, last first,
//   with a log line; a failed undo is logged with both names.
// - A temporary name ("<file>_", used by a swap) is logged before the file
//   takes it: after a crash every level file exists once, under its number
//   or under a temporary name that the log names.
//
// Update thread only; the object holds only the set's name.

#include <string>
#include <utility>
#include <vector>

#include "game/level/LevelInfo.h"
#include "game/level/LevelMap.h"

class EditorLevelFiles {
public:
    // `folder` is used as given (see ResolveFolder): "" is the main set.
    explicit EditorLevelFiles(std::string folder = std::string()) : m_folder(std::move(folder)) {}

    // The set a setting names: the setting when it is one folder name that
    // exists below "levels" in a root, else "" with a log line (a non-empty
    // setting only).
    static std::string ResolveFolder(const std::string& setting);
    const std::string& GetFolder() const { return m_folder; }

    // The on-disk copy of the level the reader reads; "" when there is none
    // on disk.
    std::string FindPath(int level) const;
    // Whether the reader finds any copy (on disk or in a mounted archive).
    bool HasLevel(int level) const;
    // The set's level numbers, ascending.
    std::vector<int> ListLevels() const;
    // The smallest number from 1 up that the set does not hold.
    int ProposeNumber() const;
    // One above the main set's highest number; 1 for an empty main set.
    static int NextMainNumber();

    [[nodiscard]] bool Read(LevelMap* map, LevelInfo& info, int level) const;
    // False with a log line when the level is negative or nothing was saved.
    [[nodiscard]] bool Write(const LevelMap& map, const LevelInfo& info, int level) const;

    // Renames every level above `after` by d (+1 or -1), highest first when
    // moving up, lowest first when moving down. All or nothing.
    [[nodiscard]] bool Shift(int after, int d) const;
    // Exchanges levels a and b; both must exist in the same root. All or
    // nothing.
    [[nodiscard]] bool Swap(int a, int b) const;
    // Deletes the reader's copy of the level. Whether the number is then free
    // is HasLevel's to say (a shipped copy may show through).
    [[nodiscard]] bool Remove(int level) const;
    // Renames the level's file into the main set as level `target`, in the
    // root where a save of the main set goes (the game folder only in
    // developer mode), then closes the gap in this set. A level with copies in
    // both roots is not moved. When the gap cannot be closed the level stays
    // moved (its number here is then free) and false is returned.
    [[nodiscard]] bool MoveToMain(int level, int target) const;

    // The root a save of the main set goes to.
    static std::string MainWriteRoot();

private:
    // The on-disk copies of the level in both roots (user-data first).
    std::vector<std::string> FindCopies(int level) const;
    bool HasArchivedCopy(int level) const;

    std::string m_folder;
};
