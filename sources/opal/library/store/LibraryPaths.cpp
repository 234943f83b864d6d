/*
 * Expands the paths written in library documents and judges which are acceptable. ResolvePath
 * replaces "~" with the current folder and passes the text between '%' signs to
 * ResolveFolderAlias, while IsAllowedLibraryPath looks only at a path's text. The current folder
 * is state of the library, kept as a stack by PushDir and PopDir.
 */
#include "sources/opal/library/store/LibraryPaths.h"

#include "engine/files/KPathRules.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/shell/AppFolders.h"

namespace Opal {

bool IsAllowedLibraryPath(const KString& path)
{
    const KString forward = KPathRules::toForwardSlashes(path.c_str());
    bool allowed = !KPathRules::hasParentStep(forward) && !KPathRules::hasDriveLetter(forward.c_str());
    // Only a leading slash needs the folder test; relative and empty paths have passed by now.
    if (allowed && !forward.empty() && forward[0] == '/') {
        allowed = KPathRules::isBelow(forward, KPathRules::getGameFolder()) ||
                  KPathRules::isBelow(forward, KPathRules::getUserDataFolder());
    }
    if (!allowed)
        LogPrintf("ERROR: Opal::Library: refused path '%s'", path.c_str());
    return allowed;
}

KString LibraryFolderOf(const KString& path)
{
    // "ui/menu.xml" gives "ui"; "/menu.xml" gives an empty folder, just like a bare file name.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == KString::npos ? KString() : KString(path.substr(0, slash));
}

namespace {
constexpr std::size_t kMaxResolvedPath = 64 * 1024;
}

KString Library::ResolvePath(const KString& path)
{
    KString result;
    KString remaining = path;
    while (!remaining.empty()) {
        // A current folder that itself holds "~/" and '%' would grow the
        // text on every piece; such a path is refused, not followed.
        if (result.size() + remaining.size() > kMaxResolvedPath) {
            LogPrintf("ERROR: Opal::Library::ResolvePath: '%s' grows too long", path.c_str());
            return KString();
        }
        for (const char* tilde : {"~/", "~\\"}) {
            const std::size_t at = remaining.find(tilde);
            // Only the '~' is replaced and the separator stays: with current folder "ui",
            // "~/a.png" becomes "ui/a.png".
            if (at != KString::npos)
                remaining.replace(at, 1, m_currentFolder);
        }
        const std::size_t percent = remaining.find('%');
        // "%APP_DATA%/x.png" yields three pieces in turn: an empty one, "APP_DATA" and "/x.png".
        const KString piece = remaining.substr(0, percent);
        remaining = percent == KString::npos ? KString() : KString(remaining.substr(percent + 1));
        result += ResolveFolderAlias(piece, piece);
    }
    return result;
}

void Library::PushDir(const KString& folder)
{
    m_folderStack.push_back(m_currentFolder);
    m_currentFolder = folder;
}

void Library::PopDir()
{
    // A pop without a matching push leaves no current folder.
    if (m_folderStack.empty()) {
        m_currentFolder.clear();
        return;
    }
    m_currentFolder = m_folderStack.back();
    m_folderStack.pop_back();
}

}  // namespace Opal
