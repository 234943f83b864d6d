#pragma once

// The resource search list: every name is looked up in the mounted archives in
// mount order, then on disk below the game folder (see KPathRules).

#include <cstddef>
#include <cstdint>

#include "engine/files/KResourceArchive.h"
#include "engine/system/KString.h"

class KResource {
public:
    static void initialize();
    // Deletes every mounted archive, the archive kinds and the pseudo-archive.
    static void cleanup();

    // Mounts an archive behind the others: 0, or 1004 when no kind accepts it
    // (logged unless flag bit 0 is set). The password is never logged.
    static KResourceError addArchive(const char* fileName, int flags, const char* password);
    // Unmounts the first archive whose name equals `name` byte for byte.
    static KResourceError removeArchive(const char* name);

    // A new stream that the caller deletes, or null.
    static KResourceFile* openFile(const char* name);
    // Reads a whole resource into a new array (free with delete[]). False when
    // missing, empty or short.
    [[nodiscard]] static bool loadFile(const char* name, unsigned char** data, std::size_t* size);
    static bool stat(const char* name, KResourceStat* stat);
    // The name (as mounted) of the first archive that lists `name`, the one a
    // read takes it from; "" when no mounted archive lists it.
    static KString archiveHolding(const char* name);
    static void setVerbose(bool verbose);

    // Name as looked up in archives: the game folder cut from an absolute name
    // inside it, one leading '/', ':' or '\' dropped, '\' turned into '/'.
    static KString normalizeName(const char* name);
    // Disk path for a name: the game folder for "", drive-letter and absolute
    // names as given (with '/'), anything else below the game folder.
    static KString resolveFilesystemPath(const char* name);
    static KString toForwardSlashes(const char* name);

    // Largest archive entry that is unpacked into memory (default 256 MiB).
    static void setMaxEntrySize(std::uint64_t bytes);
    static std::uint64_t getMaxEntrySize();
    // An entry is also refused when it claims to grow more than this many
    // times its packed size (deflate cannot exceed about 1032).
    static constexpr std::uint64_t kMaxInflateRatio = 1100;
};
