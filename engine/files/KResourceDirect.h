/*
 * Presents the file system behind the same interface as an archive: the archive class keeps no
 * state of its own, and a file it opens is a heap object that owns one stdio stream until its
 * destructor closes it.
 */
#pragma once

// The file system as a source of the search list (paths already resolved).

#include <cstdio>

#include "engine/files/KResourceArchive.h"

class KResourceFileDirect : public KResourceFile {
public:
    // Takes over the stream, so the caller must not close it.
    explicit KResourceFileDirect(std::FILE* file) : m_file(file) {}
    ~KResourceFileDirect() override;
    KResourceError seek(std::int64_t offset, int whence) override;
    std::int64_t tell() override;
    std::int64_t read(void* buffer, std::int64_t count) override;

private:
    std::FILE* m_file;
};

class KResourceArchiveDirect : public KResourceArchive {
public:
    KResourceError open(const char* fileName, int flags, const char* password) override;
    bool enumerate(const char* folder, KResourceEnumCallback callback, void* userData) override;
    bool stat(const char* path, KResourceStat* stat) override;
    KResourceFile* openFile(const char* path) override;
    const char* getName() const override { return ""; }
};
