#pragma once

// Which paths from library documents the library lets reach the resource
// search list. Documents may name files relative to the search list or
// absolute below the game or user-data folder (as "%APP_DATA%" and "~/"
// expand); a ".." component, a drive letter or any other absolute path is
// refused with one log line naming the path.

#include "engine/system/KString.h"

namespace Opal {

[[nodiscard]] bool IsAllowedLibraryPath(const KString& path);

// The folder part of a path without its trailing separator; empty when the
// path has none.
KString LibraryFolderOf(const KString& path);

}  // namespace Opal
