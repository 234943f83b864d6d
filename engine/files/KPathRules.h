#pragma once

// Where names from data may lead on disk. Two roots confine every path built
// from data: the game folder (read-only data beside the program) and the
// user-data folder (settings, profiles, saved state). The shell sets both at
// start-up; tests set temporary folders.
//
// Rules for a name from data:
// - '\' counts as '/';
// - a ".." component, a drive letter ("C:") and an absolute path are refused,
//   except absolute paths below one of the two roots;
// - reading: relative names are taken below the game folder; when the exact
//   path is missing on disk, path components below the root are matched
//   without regard to ASCII case;
// - writing: only below the user-data folder, or below the game folder in
//   developer mode (where relative names are also taken below the game folder);
// - symbolic links: a path below a root must stay below a root (for writing,
//   an allowed one) once its links are resolved; the file a save replaces may
//   itself be a link, since the save renames over it.

#include <string>

#include "engine/system/KString.h"

class KPathRules {
public:
    // Folders are kept without a trailing '/'. An empty root confines nothing
    // to it (no path lies below it).
    static void setGameFolder(const char* folder);
    static KString getGameFolder();
    static void setUserDataFolder(const char* folder);
    static KString getUserDataFolder();
    // Until a root is set (tools, tests of other parts), absolute paths are
    // taken as given; ".." and drive letters are refused all the same.
    static bool isConfined();
    static void setDeveloperMode(bool on);
    static bool isDeveloperMode();

    static KString toForwardSlashes(const char* name);
    // True when a component of the path is "..".
    static bool hasParentStep(const std::string& path);
    // True for "C:..." and "/C:..." (either separator).
    static bool hasDriveLetter(const char* name);
    // True when path equals root or continues it with '/'. Never for an empty root.
    static bool isBelow(const std::string& path, const std::string& root);
    // A name that can be appended to a folder: not empty, not absolute, no
    // drive letter, no ".." component, no '\'.
    static bool isSafeRelativeName(const char* name);

    // Checks a disk path built from data for reading: '\' becomes '/', and the
    // path must not hold ".." or a drive letter and, when absolute, must lie
    // below a root. Returns the path (with case-insensitive matching applied
    // when the exact path is missing), or an empty text with a log line.
    static KString checkRead(const char* path);
    // Resolves a path for writing (rules above); empty with a log line when refused.
    static KString resolveWrite(const char* path);

    // When `path` does not exist, looks for its components below the root
    // that contains it (or below "/" or the current folder) ignoring ASCII
    // case; returns the matching path, or `path` unchanged when none matches.
    static std::string matchCaseOnDisk(const std::string& path);
};
