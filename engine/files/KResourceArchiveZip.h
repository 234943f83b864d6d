#pragma once

// Zip archives on the search list: the central directory is read through
// minizip; an entry is read raw and unpacked whole into memory by our own
// decoder (traditional password cipher, stored or deflate).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/KArchiveTable.h"
#include "engine/files/KResourceArchive.h"
#include "engine/files/KZipEntryDecoder.h"

// A whole entry in memory. Reads before the start or past the end give zero
// bytes, and the position always moves by the full count.
class KResourceFileZip : public KResourceFile {
public:
    KResourceFileZip(std::unique_ptr<unsigned char[]> data, std::uint64_t size)
        : m_data(std::move(data)), m_size(static_cast<std::int64_t>(size))
    {}
    KResourceError seek(std::int64_t offset, int whence) override;
    std::int64_t tell() override { return m_position; }
    std::int64_t read(void* buffer, std::int64_t count) override;

private:
    std::unique_ptr<unsigned char[]> m_data;
    std::int64_t m_size;
    std::int64_t m_position = 0;
};

class KResourceArchiveZip : public KResourceArchive {
public:
    ~KResourceArchiveZip() override;
    KResourceError open(const char* fileName, int flags, const char* password) override;
    bool enumerate(const char* folder, KResourceEnumCallback callback, void* userData) override;
    bool stat(const char* name, KResourceStat* stat) override;
    KResourceFile* openFile(const char* name) override;
    const char* getName() const override { return m_fileName.c_str(); }
    // The entry names in table order (tools and tests walk every entry).
    const KArchiveTable& getTable() const { return m_table; }

private:
    struct Entry {
        KZipEntryInfo info;
        std::uint64_t directoryOffset = 0;
        std::uint64_t fileNumber = 0;
        bool hasPosition = false;
    };
    void close();
    bool readRaw(const Entry& entry, std::unique_ptr<unsigned char[]>* raw);

    std::string m_fileName;
    std::string m_password;
    std::uint64_t m_fileSize = 0;
    void* m_handle = nullptr;
    KArchiveTable m_table;
    std::vector<Entry> m_entries;
};

class KResourceArchiveManagerZip : public KResourceArchiveManager {
public:
    KResourceArchive* createArchive() override { return new KResourceArchiveZip(); }
};
