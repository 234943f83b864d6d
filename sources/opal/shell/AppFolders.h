#pragma once

// The application's folders and small file operations: the game folder (the
// executable's), the per-user data folder named from the company and title
// that the application object registers, folder aliases, removing and
// renaming files, and the numbering of screenshots. Any thread.

#include "engine/system/KString.h"

namespace Opal {

// The names the user-data folder is made of; OpalAppBase registers its own
// at start-up ("Dovang" and "Dovang App" until then).
void SetAppFolderNames(const KString& company, const KString& title);

// The name without ':', '/' and '\', as it names a folder.
KString CleanFolderName(const KString& name);
// The executable's folder followed by "/"; "" when unknown.
KString GetGameFolder();
// $XDG_DATA_HOME (else ~/.local/share), then "/<company>/<title>/" with every
// ':', '/' and '\' removed from both names. Only names the folder; StartLog
// and OpalAppBase create it (mode 0700).
KString GetUserDataFolder();
// "APP_DATA" (ASCII case ignored) gives GetGameFolder; any other alias its
// entry in the alias map, else `fallback`.
KString ResolveFolderAlias(const KString& alias, const KString& fallback);
void SetFolderAlias(const KString& alias, const KString& folder);

[[nodiscard]] bool RemoveFile(const KString& path);
// Never replaces: false (with a log line) when `to` exists. Across file
// systems the file is copied and flushed under the new name before the old
// name is removed.
[[nodiscard]] bool RenameFile(const KString& from, const KString& to);

// Screenshots go to "<user-data>/screenshots/" as "image<n>.png" with at
// least two digits. Returns the next free path there: one above the highest
// number present, created empty with O_EXCL so two takers never share a
// file; "" with a log line when the folder or the file cannot be made, or
// when the folder breaks the writers' path rules (KPathRules: a link
// leading out of the user-data folder).
KString ReserveScreenshotPath(const KString& folder);

}  // namespace Opal
