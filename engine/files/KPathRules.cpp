/*
 * Decides which paths may be read or written and returns the path to use, or an empty string plus
 * a log line when it refuses. checkRead tests the spelling, adapts the case to the disk, then
 * checks where symbolic links lead. resolveWrite tests the spelling, puts relative names below the
 * game folder when one is set, and checks the links of the parent folders. The two root folders
 * and the developer flag are globals that both consult through locking accessors, so set them
 * before checking paths.
 */
#include "engine/files/KPathRules.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include "engine/system/KLog.h"

namespace {
// Not recursive, so no code may call an accessor while holding it. Each accessor locks for itself,
// and a sequence of them can see a change made in between.
std::mutex g_mutex;
std::string g_gameFolder;
std::string g_userDataFolder;
bool g_developerMode = false;

std::string trimmedFolder(const char* folder)
{
    std::string f = KPathRules::toForwardSlashes(folder);
    // isBelow expects the '/' right after the root, so a stored "/data/" would not match
    // "/data/a". A lone "/" is kept.
    while (f.size() > 1 && f.back() == '/')
        f.pop_back();
    return f;
}

bool exists(const std::string& path)
{
    struct stat st;
    // lstat looks at the link itself, so a link whose target is missing still counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `folder` equal to `name` ignoring ASCII case; the smallest in
// byte order when several are, so the choice does not depend on the disk.
bool findNoCase(const std::string& folder, const std::string& name, std::string* found)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return false;
    bool any = false;
    while (dirent* e = ::readdir(dir)) {
        if (strcasecmp(e->d_name, name.c_str()) == 0) {
            // found is compared only once it holds a match. With "a.txt" and "A.txt" on disk,
            // "A.txt" is chosen.
            if (!any || found->compare(e->d_name) > 0)
                found->assign(e->d_name, std::strlen(e->d_name));
            any = true;
        }
    }
    ::closedir(dir);
    return any;
}

// The path with every symbolic link resolved: the longest leading part that
// exists, resolved, then the rest as written.
std::string resolvedPath(const std::string& path)
{
    std::string existing = path;
    std::string rest;
    // Each failure moves the last component from existing to rest. If only /data exists,
    // "/data/x/y" fails twice, then gives the resolved /data followed by "/x/y".
    for (;;) {
        if (char* real = ::realpath(existing.empty() ? "." : existing.c_str(), nullptr)) {
            std::string out(real);
            std::free(real);
            // Avoids a double slash, since rest already begins with '/'.
            if (out == "/" && !rest.empty())
                out.clear();
            return out + rest;
        }
        const std::size_t slash = existing.rfind('/');
        if (slash == std::string::npos) {
            // A relative name has run out of folders; the emptied existing makes the next pass
            // resolve the current folder.
            rest = "/" + existing + rest;
            existing.clear();
            continue;
        }
        rest = existing.substr(slash) + rest;
        if (slash == 0)
            return rest;
        existing.erase(slash);
    }
}

// A path that lies below an allowed root as written must still lie below an
// allowed root once its symbolic links are resolved. Paths below no allowed
// root are not confined by it and pass.
bool linksStayInside(const std::string& path, bool gameAllowed)
{
    const std::string game = gameAllowed ? KPathRules::getGameFolder() : KString();
    const std::string user = KPathRules::getUserDataFolder();
    if (!KPathRules::isBelow(path, game) && !KPathRules::isBelow(path, user))
        return true;
    // The roots are resolved as well, because they may be reached through links: if /data links to
    // /mnt/d, "/data/a" becomes "/mnt/d/a" and must be compared with "/mnt/d". The empty tests
    // matter because resolvedPath turns an empty root into the current folder, which would then
    // count as allowed.
    const std::string real = resolvedPath(path);
    return (!game.empty() && KPathRules::isBelow(real, resolvedPath(game))) ||
           (!user.empty() && KPathRules::isBelow(real, resolvedPath(user)));
}
}  // namespace

void KPathRules::setGameFolder(const char* folder)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_gameFolder = trimmedFolder(folder);
}

KString KPathRules::getGameFolder()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return KString(g_gameFolder);
}

void KPathRules::setUserDataFolder(const char* folder)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_userDataFolder = trimmedFolder(folder);
}

KString KPathRules::getUserDataFolder()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return KString(g_userDataFolder);
}

void KPathRules::setDeveloperMode(bool on)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_developerMode = on;
}

bool KPathRules::isDeveloperMode()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_developerMode;
}

// One folder is enough to switch the limits on. With none set, absolute paths are accepted
// anywhere, though drive letters and ".." steps are still refused.
bool KPathRules::isConfined()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return !g_gameFolder.empty() || !g_userDataFolder.empty();
}

KString KPathRules::toForwardSlashes(const char* name)
{
    std::string s(name ? name : "");
    for (char& c : s)
        if (c == '\\')
            c = '/';
    return KString(std::move(s));
}

bool KPathRules::hasParentStep(const std::string& path)
{
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        // Only a whole component counts: "a/../b" is caught, "a..b" and "..." are not.
        if (end - start == 2 && path[start] == '.' && path[start + 1] == '.')
            return true;
        start = end + 1;
    }
    return false;
}

bool KPathRules::hasDriveLetter(const char* name)
{
    if (!name || !*name)
        return false;
    // Skips one leading slash so that "/C:/x" is recognised like "C:/x".
    if (name[0] == '/' || name[0] == '\\')
        ++name;
    return name[0] && name[1] == ':';
}

bool KPathRules::isBelow(const std::string& path, const std::string& root)
{
    if (root.empty() || path.compare(0, root.size(), root) != 0)
        return false;
    // The match must end at a component boundary: "/data" covers itself and "/data/a" but not
    // "/database". The root "/" already ends in its slash and needs its own case. An empty root
    // contains nothing.
    return path.size() == root.size() || path[root.size()] == '/' || root == "/";
}

bool KPathRules::isSafeRelativeName(const char* name)
{
    if (!name || !*name || name[0] == '/' || name[0] == '\\')
        return false;
    std::string s(name);
    // Backslashes are refused here, not converted as in checkRead.
    return s.find('\\') == std::string::npos && !hasDriveLetter(name) && !hasParentStep(s);
}

KString KPathRules::checkRead(const char* path)
{
    std::string p = toForwardSlashes(path);
    bool refused = p.empty() || hasDriveLetter(p.c_str()) || hasParentStep(p);
    // Relative names skip this test and are not joined to a root.
    if (!refused && p[0] == '/' && isConfined())
        refused = !isBelow(p, getGameFolder()) && !isBelow(p, getUserDataFolder());
    if (refused) {
        KLog::print("Resource: refused path '%s' (outside the game and user-data folders)", path ? path : "");
        return KString();
    }
    // Case matching comes before the link check because it can change which entry the path names;
    // the check has to see the final spelling.
    std::string found = matchCaseOnDisk(p);
    if (!linksStayInside(found, true)) {
        KLog::print("Resource: refused path '%s' (a symbolic link leads outside the game and user-data folders)",
                    path ? path : "");
        return KString();
    }
    return KString(std::move(found));
}

KString KPathRules::resolveWrite(const char* path)
{
    std::string p = toForwardSlashes(path);
    const KString gameFolder = getGameFolder();
    const std::string& game = gameFolder;
    bool developer = isDeveloperMode();
    bool ok = !p.empty() && !hasDriveLetter(p.c_str()) && !hasParentStep(p);
    if (ok) {
        if (p[0] == '/') {
            // Absolute writes go to the user-data folder; the game folder is open to them only in
            // developer mode.
            ok = !isConfined() || isBelow(p, getUserDataFolder()) || (developer && isBelow(p, game));
        } else {
            // Once confined, relative names need developer mode and a game folder: with "/game",
            // "maps/a" becomes "/game/maps/a".
            ok = !isConfined() || (developer && !game.empty());
            if (!game.empty())
                p = game + "/" + p;
        }
    }
    if (!ok) {
        KLog::print("Resource: refused to write '%s' (outside the user-data folder)", path ? path : "");
        return KString();
    }
    // The file itself may be a link: the save renames over it and never
    // writes through it. Its folders must not lead elsewhere.
    const std::size_t slash = p.rfind('/');
    // A bare name, or a file directly in "/", has no folder part to check.
    if (slash != std::string::npos && slash > 0 && !linksStayInside(p.substr(0, slash), developer)) {
        KLog::print("Resource: refused to write '%s' (a symbolic link leads outside the user-data folder)",
                    path ? path : "");
        return KString();
    }
    return KString(std::move(p));
}

std::string KPathRules::matchCaseOnDisk(const std::string& path)
{
    if (path.empty() || exists(path))
        return path;
    std::string base;
    const KString gameFolder = getGameFolder();
    const std::string& game = gameFolder;
    const KString userFolder = getUserDataFolder();
    const std::string& user = userFolder;
    // The roots may be nested, so the longer one that contains the path becomes the base. Its own
    // components are then taken as written, and only what follows is matched.
    if (isBelow(path, user) && user.size() >= game.size())
        base = user;
    else if (isBelow(path, game))
        base = game;
    else if (isBelow(path, user))
        base = user;
    else if (path[0] == '/')
        base.assign(1, '/');
    if (!exists(base.empty() ? "." : base))
        return path;

    // base is a prefix of path, so its length is also the offset of the first component to match.
    std::size_t pos = base.size();
    std::string current = base;
    while (pos < path.size()) {
        while (pos < path.size() && path[pos] == '/')
            ++pos;
        if (pos >= path.size())
            break;
        std::size_t end = path.find('/', pos);
        if (end == std::string::npos)
            end = path.size();
        std::string component = path.substr(pos, end - pos);
        std::string joined = current.empty() ? component : current == "/" ? "/" + component : current + "/" + component;
        // An exact spelling wins; the folder is searched only when that is missing.
        if (!exists(joined)) {
            // A folder that a link takes outside the roots is never listed:
            // the path is refused as written, and its names stay unread.
            std::string found;
            // One component without a match abandons the walk and returns the path as written,
            // dropping corrections already made to earlier components.
            if (!linksStayInside(current, true) || !findNoCase(current, component, &found))
                return path;
            joined = current.empty() ? found : current == "/" ? "/" + found : current + "/" + found;
        }
        current = joined;
        pos = end;
    }
    return current;
}
