/*
 * Splits paths at their last separator or dot, and creates chains of folders with mkdir.
 */
#include "engine/files/FileUtils.h"

#include <string>

#include <sys/stat.h>

namespace Opal {

namespace {
std::size_t lastSeparator(const std::string& path)
{
    return path.find_last_of("/\\");
}

bool makeFolder(const std::string& path)
{
    return !path.empty() && ::mkdir(path.c_str(), 0777) == 0;
}
}  // namespace

KString GetFileDir(const KString& path, bool withSeparator)
{
    const std::string& p = path;
    std::size_t cut = lastSeparator(p);
    if (cut == std::string::npos)
        return KString();
    // "a/b.txt" gives "a/" or "a"; "/x" gives "/" or an empty string.
    return KString(p.substr(0, withSeparator ? cut + 1 : cut));
}

KString GetFileName(const KString& path, bool stripExtension)
{
    const std::string& p = path;
    std::size_t cut = lastSeparator(p);
    std::string name = cut == std::string::npos ? p : p.substr(cut + 1);
    if (stripExtension) {
        // Searching the name alone keeps a dot in a folder name from cutting it: "v1.2/readme"
        // stays "readme".
        std::size_t dot = name.rfind('.');
        if (dot != std::string::npos)
            name.erase(dot);
    }
    return KString(std::move(name));
}

KString GetFileExt(const KString& path)
{
    const std::string& p = path;
    std::size_t dot = p.rfind('.');
    return dot == std::string::npos ? KString() : KString(p.substr(dot + 1));
}

bool CreateDirectories(const KString& path)
{
    std::string p = path;
    for (char& c : p)
        if (c == '\\')
            c = '/';
    // Starts at 1 so that a leading '/' does not yield an empty name. "a/b/c" makes "a" and "a/b"
    // here; their results are ignored because mkdir also fails for folders that already exist.
    for (std::size_t i = 1; i < p.size(); ++i)
        if (p[i] == '/')
            makeFolder(p.substr(0, i));
    return makeFolder(p);
}

}  // namespace Opal
