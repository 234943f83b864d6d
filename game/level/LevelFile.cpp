// Level files on disk and in archives: names, the two roots, listing.

#include "game/level/LevelFile.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/files/KPathRules.h"
#include "engine/system/KLog.h"
#include "sources/opal/core/ResourceLoader.h"

namespace {

const char* const kLevelsFolder = "levels";
const char* const kExtension = ".lvl";

std::string GameRoot()
{
    return KPathRules::getGameFolder();
}

std::string UserRoot()
{
    return KPathRules::getUserDataFolder();
}

// The names of the entries of a folder on disk that are (or are not)
// folders; nothing for a missing folder.
std::vector<std::string> ListEntries(const std::string& folder, bool folders)
{
    std::vector<std::string> names;
    if (folder.empty())
        return names;
    // The error_code forms do not throw: a missing or unreadable folder sets ec, and the loop is
    // never entered.
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        // Separate from ec, so an entry whose type cannot be read is skipped without ending the
        // listing.
        std::error_code typeError;
        if (it->is_directory(typeError) == folders && !typeError)
            names.push_back(it->path().filename().string());
    }
    return names;
}

bool IsArchivedFolder(const std::string& folder)
{
    return !folder.empty() && Opal::ResourceLoader::IsDirectory(folder.c_str()) == 1;
}

// The one check of a set name on the way to a level file; a refusal logs
// its line.
bool AcceptSetName(const std::string& sub)
{
    // Empty means the standard set, so it passes although IsValidSetName refuses it.
    if (sub.empty() || LevelFile::IsValidSetName(sub))
        return true;
    KLog::print("LevelFile: refused level set '%s' (one folder name expected)", sub.c_str());
    return false;
}

// root + "levels" [+ "/" + sub], the name taken as checked; "" for an
// unset root.
std::string JoinFolder(const std::string& root, const std::string& sub)
{
    if (root.empty())
        return std::string();
    std::string path = root;
    // A root with or without its final slash gives the same path: "/data" and "/data/" both become
    // "/data/levels".
    if (path.back() != '/')
        path += '/';
    path += kLevelsFolder;
    if (!sub.empty())
        path += "/" + sub;
    return path;
}

}  // namespace

std::string LevelFile::MakeFileName(int level)
{
    char name[32];
    // Four is a minimum width, not a limit: 7 gives 0007.lvl and 12345 gives 12345.lvl. The
    // longest int still fits the 32 bytes with the extension.
    std::snprintf(name, sizeof name, "%04d%s", level, kExtension);
    return name;
}

bool LevelFile::IsValidSetName(const std::string& sub)
{
    // The NUL search covers the whole string; isSafeRelativeName receives a C string and would see
    // only the part before an embedded NUL.
    return !sub.empty() && sub != "." && sub != ".." && sub.find('/') == std::string::npos &&
           sub.find('\\') == std::string::npos && sub.find('\0') == std::string::npos &&
           KPathRules::isSafeRelativeName(sub.c_str());
}

std::string LevelFile::MakeFolderPath(const std::string& root, const std::string& sub)
{
    // An unset root is tested first, so it returns "" without the log line a refused name gets.
    if (root.empty() || !AcceptSetName(sub))
        return std::string();
    return JoinFolder(root, sub);
}

std::string LevelFile::MakePath(int level, const std::string& root, const std::string& sub)
{
    const std::string folder = MakeFolderPath(root, sub);
    return folder.empty() ? folder : folder + "/" + MakeFileName(level);
}

std::string LevelFile::Location::PathIn(const std::string& folder) const
{
    return folder.empty() ? folder : folder + "/" + file;
}

LevelFile::Location LevelFile::Locate(int level, const std::string& sub)
{
    Location where;
    // Checked once here, then joined with JoinFolder: going through MakeFolderPath for each root
    // could log a refused name twice. After a refusal both folders are empty, so GamePath and
    // UserPath are empty too.
    if (!AcceptSetName(sub))
        return where;
    where.gameFolder = JoinFolder(GameRoot(), sub);
    where.userFolder = JoinFolder(UserRoot(), sub);
    where.file = MakeFileName(level);
    return where;
}

std::string LevelFile::GetLevelsFolder()
{
    return MakeFolderPath(GameRoot(), std::string());
}

int LevelFile::ParseFileName(const std::string& name)
{
    const std::size_t ext = std::char_traits<char>::length(kExtension);
    if (name.size() <= ext || name.compare(name.size() - ext, ext, kExtension) != 0)
        return -1;
    long long n = 0;
    for (std::size_t i = 0; i < name.size() - ext; ++i) {
        const char ch = name[i];
        if (ch < '0' || ch > '9')
            return -1;
        n = n * 10 + (ch - '0');
        // Tested after each digit, so n is at most INT_MAX before the next multiplication and long
        // long cannot overflow however long the name is. 2147483647.lvl is accepted,
        // 2147483648.lvl gives -1, and leading zeros do not matter: 0007.lvl gives 7.
        if (n > INT_MAX)
            return -1;
    }
    return int(n);
}

bool LevelFile::Exists(int level, const std::string& sub)
{
    const std::string path = Locate(level, sub).GamePath();
    return !path.empty() && Opal::ResourceLoader::FileExists(path.c_str()) != 0;
}

std::string LevelFile::FindPath(int level, const std::string& sub)
{
    const Location where = Locate(level, sub);
    // The game folder comes first here, the reverse of LoadBuffer: with both copies present, this
    // returns the path of the one LoadBuffer does not read.
    for (const std::string& path : {where.GamePath(), where.UserPath()}) {
        if (!path.empty() && Opal::ResourceLoader::FileExists(path.c_str()) != 0)
            return path;
    }
    return std::string();
}

bool LevelFile::LoadBuffer(std::vector<uint8_t>& out, int level, const std::string& sub)
{
    const Location where = Locate(level, sub);
    // The user-data copy (an editor's save) takes the place of the shipped one.
    std::string path = where.UserPath();
    // The fallback is not tested for existence; a missing file shows up as a failed LoadFile
    // below, with its log line.
    if (path.empty() || Opal::ResourceLoader::FileExists(path.c_str()) == 0)
        path = where.GamePath();
    if (path.empty())
        return false;
    unsigned char* data = nullptr;
    std::size_t size = 0;
    if (!Opal::ResourceLoader::LoadFile(path.c_str(), &data, &size)) {
        KLog::print("LevelFile: cannot read '%s'", path.c_str());
        return false;
    }
    // The loader hands over a new[] array, so the bytes are copied out and the array is freed
    // here. The failing paths above leave out unchanged.
    out.assign(data, data + size);
    delete[] data;
    return true;
}

bool LevelFile::SaveBuffer(const std::vector<uint8_t>& bytes, int level, const std::string& sub)
{
    const Location where = Locate(level, sub);
    const std::string gamePath = where.GamePath();
    const std::string userPath = where.UserPath();
    if (gamePath.empty() && userPath.empty())
        return false;
    // A shipped level inside an archive, or a level folder that lives in one,
    // is replaced through the user-data folder; so is everything when the
    // game folder may not be written.
    const int copy = gamePath.empty() ? 0 : Opal::ResourceLoader::FileExists(gamePath.c_str());
    // FileExists is read here as 1 for an archived copy and 2 for one on disk. A disk copy settles
    // it even if the folder is also archived; with no copy at all, the folder decides.
    const bool inArchive = copy == 1 || (copy != 2 && IsArchivedFolder(where.gameFolder));
    const bool gameWritable = !gamePath.empty() && KPathRules::isDeveloperMode();
    // A failed game-folder save is not final: control goes on to the user-data folder, whose copy
    // LoadBuffer prefers.
    if (!inArchive && gameWritable && Opal::ResourceLoader::SaveFile(gamePath.c_str(), bytes.data(), bytes.size()))
        return true;
    if (userPath.empty()) {
        KLog::print("LevelFile: level %d not saved: no user-data folder", level);
        return false;
    }
    if (Opal::ResourceLoader::SaveFile(userPath.c_str(), bytes.data(), bytes.size()))
        return true;
    KLog::print("LevelFile: level %d not saved", level);
    return false;
}

bool LevelFile::Read(LevelMap* map, LevelInfo& info, int level, const std::string& sub)
{
    std::vector<uint8_t> bytes;
    if (!LoadBuffer(bytes, level, sub))
        return false;
    return Decode(bytes.data(), bytes.size(), map, info, level);
}

bool LevelFile::Write(const LevelMap& map, const LevelInfo& info, int level, const std::string& sub)
{
    std::vector<uint8_t> bytes;
    // Encoded in full before any file is touched, so a map that cannot be encoded leaves the saved
    // level as it was.
    if (!Encode(map, info, bytes))
        return false;
    return SaveBuffer(bytes, level, sub);
}

std::vector<int> LevelFile::ListLevels(const std::string& sub)
{
    std::vector<int> levels;
    // The set's folders only: the level number does not matter.
    const Location set = Locate(0, sub);
    for (const std::string& folder : {set.gameFolder, set.userFolder}) {
        for (const std::string& name : ListEntries(folder, false)) {
            const int n = ParseFileName(name);
            if (n >= 0)
                levels.push_back(n);
        }
    }
    // unique only drops equal neighbours, so the sort must come first; a level present in both
    // roots is then listed once.
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    return levels;
}

std::vector<std::string> LevelFile::ListLevelFolders()
{
    std::vector<std::string> names;
    for (const std::string& root : {GameRoot(), UserRoot()}) {
        // An unset root gives an empty path, for which ListEntries returns nothing.
        for (std::string& name : ListEntries(MakeFolderPath(root, std::string()), true))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}
