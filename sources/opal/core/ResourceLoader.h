#pragma once

// The high layer's static front to the resource search list: status, whole-file
// loads and opens look at the mounted archives first (in mount order) and then
// the file system; enumeration and saving see only the file system.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/system/KString.h"

class KResourceFile;

namespace Opal {

class ResourceLoader {
public:
    // Mounts a zip or tar archive behind the ones already mounted. The password
    // is never logged. True when the resource layer reports no error.
    static bool AddArchive(const char* path, const char* password);
    // Unmounts the first archive mounted under exactly this name.
    static bool RemoveArchive(const char* name);

    // 0 when the path does not exist or is a file; 1 for a folder inside an
    // archive, 2 for a folder on disk.
    static int IsDirectory(const char* path);
    // 0 when the path does not exist or is a folder; 1 for a file inside an
    // archive, 2 for a file on disk. Callers treat any non-zero value as yes.
    static int FileExists(const char* path);
    // The mounted archive (its name as mounted) that a read of the path takes
    // it from; empty when none lists it.
    static KString ArchiveHolding(const char* path);
    // Size of the file; 0 when it does not exist or is a folder.
    static std::uint64_t GetFileSize(const char* path);

    // Calls `callback` with the name of every file (sub-folders skipped) of a
    // file-system folder.
    using FileNameCallback = std::function<void(const KString& fileName)>;
    static void EnumerateFolder(const char* folder, const FileNameCallback& callback);

    // Reads a whole resource into a new buffer that the caller frees with
    // delete[]. False when it is missing, empty or cannot be read whole.
    [[nodiscard]] static bool LoadFile(const char* path, unsigned char** data, std::size_t* size);
    // Opens a resource for reading; the caller deletes the stream. Null when
    // it is missing.
    static KResourceFile* OpenFile(const char* path);

    // Writes `size` bytes to a file on disk, creating its folders. The path must
    // lie below the user-data folder (or below the game folder in developer
    // mode, see KPathRules); the write is atomic: a temporary file in the same
    // folder is written, flushed and renamed over the target, so a failed or
    // interrupted save leaves the previous file intact.
    [[nodiscard]] static bool SaveFile(const char* path, const void* data, std::size_t size);
};

}  // namespace Opal
