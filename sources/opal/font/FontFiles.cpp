/*
 * Finds, checks and reads font files, taking each path either straight from disk or through
 * ResourceLoader. IsInSystemFontsFolder makes that choice for both the existence test and the
 * reader, so the two agree on the source while the folder stays the same. ResolveSystemFont turns
 * a list of file names into one path built on the fonts folder, using FindSystemFontFile for each
 * name. The folder override is the one piece of shared state here, and a mutex guards it.
 */
#include "sources/opal/font/FontFiles.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "engine/os/KSystem.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/core/ResourceLoader.h"
#include "sources/opal/font/FontState.h"

namespace Opal {

namespace {

std::mutex g_folderLock;
KString g_folderOverride;

// Compares whole path components, with both slash kinds as separators: "a/../b" is a match, while
// "a..b" is not.
bool HasParentStep(const std::string& path)
{
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        if (end - start == 2 && path[start] == '.' && path[start + 1] == '.')
            return true;
        start = end + 1;
    }
    return false;
}

bool IsRegularFile(const KString& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool EndsWithNoCase(const KString& text, const char* suffix)
{
    const std::size_t n = std::char_traits<char>::length(suffix);
    return text.size() >= n && KString::compareNoCaseAscii(text.c_str() + text.size() - n, suffix) == 0;
}

}  // namespace

KString GetSystemFontsFolder()
{
    {
        // The lock covers only the override; the returned text is copied while it is still held,
        // and the system query runs after it is released.
        std::lock_guard<std::mutex> guard(g_folderLock);
        if (!g_folderOverride.empty())
            return g_folderOverride;
    }
    return KSystem::getFontsFolder();
}

void SetSystemFontsFolderForTests(const KString& folder)
{
    std::lock_guard<std::mutex> guard(g_folderLock);
    g_folderOverride = folder;
    // Callers append file names directly to the folder and compare it as a prefix, so "/tmp/f" has
    // to become "/tmp/f/". An empty text stays empty, which is what marks the override as unset.
    if (!g_folderOverride.empty() && g_folderOverride.back() != '/')
        g_folderOverride += '/';
}

bool IsInSystemFontsFolder(const KString& path)
{
    const KString folder = GetSystemFontsFolder();
    // The size test comes before std::equal, which would otherwise read past the end of a shorter
    // path. It also means the folder itself does not count as being inside.
    return !folder.empty() && path.size() > folder.size() && std::equal(folder.begin(), folder.end(), path.begin()) &&
           !HasParentStep(path);
}

int FontFileExists(const KString& path)
{
    if (path.empty())
        return 0;
    if (IsInSystemFontsFolder(path))
        return IsRegularFile(path) ? 2 : 0;
    return ResourceLoader::FileExists(path.c_str());
}

bool ReadFontFile(const KString& path, std::vector<unsigned char>& bytes, std::size_t maxBytes)
{
    bytes.clear();
    if (path.empty())
        return false;
    if (IsInSystemFontsFolder(path)) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr)
            return false;
        bool ok = std::fseek(f, 0, SEEK_END) == 0;
        const long size = ok ? std::ftell(f) : -1;
        // The size is checked before the buffer grows, so an oversized file costs no memory. An
        // empty file fails here, and so does a failed ftell, whose -1 is rejected before the
        // unsigned cast.
        ok = ok && size > 0 && static_cast<unsigned long>(size) <= maxBytes && std::fseek(f, 0, SEEK_SET) == 0;
        if (ok) {
            bytes.resize(static_cast<std::size_t>(size));
            ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
        }
        std::fclose(f);
        if (!ok)
            bytes.clear();
        return ok;
    }
    unsigned char* data = nullptr;
    std::size_t size = 0;
    if (!ResourceLoader::LoadFile(path.c_str(), &data, &size))
        return false;
    const bool ok = size <= maxBytes;
    if (ok)
        bytes.assign(data, data + size);
    // The loader's buffer belongs to this function once LoadFile succeeds, so it is released
    // whether or not the size was accepted.
    delete[] data;
    return ok;
}

bool IsPlainFontFileName(const KString& name)
{
    if (name.empty() || name.size() > 255 || name == "." || name == "..")
        return false;
    // The unsigned type keeps bytes of 128 and above from looking like control characters, so
    // UTF-8 names pass.
    for (unsigned char c : name) {
        if (c < 32 || c == '/' || c == '\\' || c == ':' || c == 127)
            return false;
    }
    if (static_cast<const std::string&>(name).find("..") != std::string::npos)
        return false;
    return EndsWithNoCase(name, ".ttf") || EndsWithNoCase(name, ".otf");
}

// Tries the exact name first, which needs no directory scan, then the folder itself ignoring case,
// then each direct subfolder. An empty result means nothing was found or the name was refused.
KString FindSystemFontFile(const KString& fileName)
{
    if (!IsPlainFontFileName(fileName))
        return KString();
    const KString folder = GetSystemFontsFolder();
    KString direct = folder + fileName;
    if (IsRegularFile(direct))
        return direct;
    // The fonts folder keeps one subfolder per font family; look one level
    // down, ignoring ASCII case in the file name.
    KString found;
    auto scan = [&](const KString& dirPath) {
        DIR* dir = ::opendir(dirPath.c_str());
        if (dir == nullptr)
            return;
        while (dirent* e = ::readdir(dir)) {
            if (KString::compareNoCaseAscii(e->d_name, fileName.c_str()) == 0) {
                KString candidate = dirPath + e->d_name;
                if (IsRegularFile(candidate)) {
                    found = candidate;
                    // Leaves only the read loop, so the directory is still closed below.
                    break;
                }
            }
        }
        ::closedir(dir);
    };
    scan(folder);
    if (!found.empty())
        return found;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return KString();
    std::vector<KString> subfolders;
    while (dirent* e = ::readdir(dir)) {
        const KString name(e->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        const KString sub = folder + name;
        if (::stat(sub.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            subfolders.push_back(sub + "/");
    }
    ::closedir(dir);
    // readdir gives no fixed order; sorting makes the same family folder win on each run when
    // several hold the file.
    std::sort(subfolders.begin(), subfolders.end());
    for (const KString& sub : subfolders) {
        scan(sub);
        if (!found.empty())
            break;
    }
    return found;
}

// The value may list several names separated by semicolons, commas or spaces, and the first one
// that exists wins. For "A.ttf, B.otf" the pieces are "A.ttf", an empty one that is skipped, and
// "B.otf".
KString ResolveSystemFont(const KString& value)
{
    std::size_t start = 0;
    while (start < value.size()) {
        std::size_t end = value.find_first_of(";, ", start);
        if (end == std::string::npos)
            end = value.size();
        const KString piece(value.substr(start, end - start));
        if (!piece.empty()) {
            if (!IsPlainFontFileName(piece)) {
                LogPrintf("Opal::FontState: sysfont name '%s' refused: only plain .ttf/.otf file names", piece.c_str());
            } else {
                KString found = FindSystemFontFile(piece);
                if (!found.empty())
                    return found;
            }
        }
        start = end + 1;
    }
    // Nothing found: the whole value below the fonts folder, which then fails
    // to load; refused outright when it could leave the folder.
    if (value.find_first_of("/\\") != std::string::npos || HasParentStep(value) ||
        static_cast<const std::string&>(value).find("..") != std::string::npos)
        return KString();
    return GetSystemFontsFolder() + value;
}

}  // namespace Opal
