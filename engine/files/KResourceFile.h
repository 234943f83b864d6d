#pragma once

// Result codes of the resource layer, the status record, and the open stream
// that every resource source hands out.

#include <cstdint>

#include "engine/system/KList.h"

using KResourceError = std::int32_t;
constexpr KResourceError K_RES_OK = 0;
constexpr KResourceError K_RES_NOT_OPEN = 1000;  // nothing open / not supported
constexpr KResourceError K_RES_BAD_MODE = 1001;  // only mode 1000 (read) exists
constexpr KResourceError K_RES_IO_ERROR = 1002;  // input/output error or short read
constexpr KResourceError K_RES_NOT_FOUND = 1003;
constexpr KResourceError K_RES_NO_ARCHIVE = 1004;  // no archive kind accepted the file

// The only open mode: read.
constexpr int K_RES_MODE_READ = 1000;

struct KResourceStat {
    std::uint8_t isDirectory = 0;
    std::uint8_t inArchive = 0;         // 1 inside an archive, 0 on disk
    std::int64_t modificationTime = 0;  // seconds since 1970
    std::int64_t creationTime = 0;      // archives repeat the modification time
    std::uint64_t size = 0;
};

class KResourceFile : public KObjectListable {
public:
    ~KResourceFile() override = default;
    // whence: 0 from the start, 1 from the current position, 2 from the end.
    virtual KResourceError seek(std::int64_t offset, int whence) = 0;
    virtual std::int64_t tell() = 0;
    // Returns the number of bytes read from the source.
    virtual std::int64_t read(void* buffer, std::int64_t count) = 0;
};
