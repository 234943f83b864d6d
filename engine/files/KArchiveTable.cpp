#include "engine/files/KArchiveTable.h"

#include <cstring>
#include <strings.h>

#include "engine/files/KPathRules.h"
#include "engine/system/KLog.h"

void KArchiveTable::clear()
{
    m_names.clear();
    m_directory.clear();
    m_index.clear();
}

std::string KArchiveTable::key(const char* name) const
{
    std::size_t n = std::strlen(name);
    if (m_compareLength && n > m_compareLength)
        n = m_compareLength;
    std::string k(name, n);
    for (char& c : k)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return k;
}

std::size_t KArchiveTable::add(std::string name, bool isDirectory)
{
    std::size_t index = m_names.size();
    Slot& slot = m_index[key(name.c_str())];
    if (slot.firstAny == kNoEntry)
        slot.firstAny = index;
    if (!isDirectory && slot.firstFile == kNoEntry)
        slot.firstFile = index;
    m_names.push_back(std::move(name));
    m_directory.push_back(isDirectory);
    return index;
}

std::size_t KArchiveTable::findFile(const char* name) const
{
    auto it = m_index.find(key(name ? name : ""));
    return it == m_index.end() ? kNoEntry : it->second.firstFile;
}

std::size_t KArchiveTable::findAny(const char* name) const
{
    const char* n = name ? name : "";
    auto it = m_index.find(key(n));
    if (it != m_index.end())
        return it->second.firstAny;
    // Archivers write folder entries with a trailing '/'; a folder asked for
    // by its plain name is that entry.
    const std::size_t length = std::strlen(n);
    if (length == 0 || n[length - 1] == '/')
        return kNoEntry;
    it = m_index.find(key((std::string(n) + "/").c_str()));
    if (it == m_index.end() || it->second.firstAny == kNoEntry || !m_directory[it->second.firstAny])
        return kNoEntry;
    return it->second.firstAny;
}

// For every entry whose name begins with the folder (ASCII case ignored): the
// rest after the folder, leading '/' skipped, is reported when it holds no
// '/', or when no '/' was skipped and its only '/' is the last character (a
// sub-folder written with a trailing slash).
bool KArchiveTable::enumerate(const char* archiveName, const char* folder, KResourceEnumCallback callback,
                              void* userData) const
{
    if (!callback)
        return true;
    const char* f = folder ? folder : "";
    std::size_t folderLength = std::strlen(f);
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        const std::string& n = m_names[i];
        if (n.size() < folderLength || strncasecmp(n.c_str(), f, folderLength) != 0)
            continue;
        const char* rest = n.c_str() + folderLength;
        std::size_t restLength = std::strlen(rest);
        const char* remainder = rest;
        while (*remainder == '/')
            ++remainder;
        if (!*remainder)
            continue;
        bool skipped = remainder != rest;
        const char* slash = std::strchr(remainder, '/');
        bool report = !slash || (!skipped && restLength > 0 && slash[1] == '\0');
        if (!report)
            continue;
        std::string shown(remainder, slash ? static_cast<std::size_t>(slash - remainder) : std::strlen(remainder));
        if (!KPathRules::isSafeRelativeName(shown.c_str()) || shown == ".") {
            KLog::print("Resource: skipped entry '%s' of archive '%s' (unsafe name)", n.c_str(), archiveName);
            continue;
        }
        if (!callback(remainder, m_directory[i], userData))
            return false;
    }
    return true;
}
