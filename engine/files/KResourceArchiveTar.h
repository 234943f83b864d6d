#pragma once

// Tar archives on the search list (ustar with prefix, GNU long names), read by
// our own header scanner; an entry is read in place from the archive file.
// Sizes in headers are not trusted: an entry whose data would reach past the
// end of the archive file is refused when the archive is opened.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/files/KArchiveTable.h"
#include "engine/files/KResourceArchive.h"

// Where one entry's data lies in the archive file. Names and directory flags
// are kept in the archive's KArchiveTable, row for row with these records.
struct KTarEntry {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::int64_t modificationTime = 0;
};

// An entry read in place. Reads before the data give zero bytes; nothing is
// written past the end of the data; the position always moves by the count.
class KResourceFileTar : public KResourceFile {
public:
    // Takes over an open file descriptor of the archive.
    KResourceFileTar(int fd, std::uint64_t offset, std::uint64_t size)
        : m_fd(fd), m_offset(offset), m_size(static_cast<std::int64_t>(size))
    {}
    ~KResourceFileTar() override;
    KResourceError seek(std::int64_t offset, int whence) override;
    std::int64_t tell() override { return m_position; }
    std::int64_t read(void* buffer, std::int64_t count) override;

private:
    int m_fd;
    std::uint64_t m_offset;
    std::int64_t m_size;
    std::int64_t m_position = 0;
};

class KResourceArchiveTar : public KResourceArchive {
public:
    // Names are compared over at most this many bytes.
    static constexpr std::size_t kCompareLength = 256;

    KResourceArchiveTar() : m_table(kCompareLength) {}
    KResourceError open(const char* fileName, int flags, const char* password) override;
    bool enumerate(const char* folder, KResourceEnumCallback callback, void* userData) override;
    bool stat(const char* name, KResourceStat* stat) override;
    KResourceFile* openFile(const char* name) override;
    const char* getName() const override { return m_fileName.c_str(); }
    // The entry names in table order (tools and tests walk every entry).
    const KArchiveTable& getTable() const { return m_table; }

private:
    std::string m_fileName;
    KArchiveTable m_table;
    std::vector<KTarEntry> m_entries;
};

class KResourceArchiveManagerTar : public KResourceArchiveManager {
public:
    KResourceArchive* createArchive() override { return new KResourceArchiveTar(); }
};
