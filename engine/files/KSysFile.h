#pragma once

// Direct stdio access to files on disk (UTF-8 paths), and the atomic whole-file
// write that every writer of user data uses.

#include <cstddef>
#include <cstdint>
#include <cstdio>

class KSysFile {
public:
    // "rb", or for writing "w+b" (created or truncated, readable too). Null on
    // failure.
    static std::FILE* open(const char* path, bool write);
    static std::size_t read(std::FILE* f, void* buffer, std::size_t count);
    static std::size_t write(std::FILE* f, const void* buffer, std::size_t count);
    // whence: 1 current, 2 end, anything else start. 0 on success.
    static int seek(std::FILE* f, std::int64_t offset, int whence);
    static std::int64_t tell(std::FILE* f);
    static void close(std::FILE* f);

    // Writes the bytes to a temporary file in the target's folder, flushes it
    // to the disk and renames it over the target, so readers and crashes see
    // either the old file or the whole new one. The folder must exist. An
    // existing target keeps its permission bits, a new one gets 0666 less the
    // process's umask, and neither stays writable by others. False on any
    // failure, with a log line (the temporary file is removed, the target
    // untouched).
    // Temporary files of the same name left by saves that died (killed
    // between write and rename) are removed first; the temporary name is cut
    // to fit the name limit, so every name up to the limit can be saved.
    [[nodiscard]] static bool saveAtomic(const char* path, const void* data, std::size_t size);

    // Test hook: called with the temporary file's path after it is written
    // and flushed, right before the rename. Null (the default) for none.
    using BeforeRenameHook = void (*)(const char* tempPath);
    static void setBeforeRenameHook(BeforeRenameHook hook);
};
