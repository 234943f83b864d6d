#pragma once

// The entry names of one archive in table order, with a name index so that a
// lookup costs the same for the first and the last of thousands of entries.
// Lookups ignore ASCII case; the first entry in table order wins.

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/files/KResourceArchive.h"

class KArchiveTable {
public:
    static constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);

    // `compareLength` bytes of each name take part in lookups (0 = all).
    explicit KArchiveTable(std::size_t compareLength = 0) : m_compareLength(compareLength) {}

    void clear();
    std::size_t add(std::string name, bool isDirectory);
    std::size_t size() const { return m_names.size(); }
    const std::string& name(std::size_t index) const { return m_names[index]; }
    bool isDirectory(std::size_t index) const { return m_directory[index]; }

    // The first entry of that name that is a file / of any kind, or kNoEntry;
    // findAny also finds a folder entry written "name/" by its plain name.
    std::size_t findFile(const char* name) const;
    std::size_t findAny(const char* name) const;

    // Reports the entries directly inside `folder` (see the .cpp). Names that
    // could escape a folder when joined to it are skipped with a log line.
    bool enumerate(const char* archiveName, const char* folder, KResourceEnumCallback callback, void* userData) const;

private:
    std::string key(const char* name) const;

    struct Slot {
        std::size_t firstFile = kNoEntry;
        std::size_t firstAny = kNoEntry;
    };
    std::size_t m_compareLength;
    std::vector<std::string> m_names;
    std::vector<bool> m_directory;
    std::unordered_map<std::string, Slot> m_index;
};
