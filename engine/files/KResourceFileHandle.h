#pragma once

// One owned resource stream with every failure turned into a KResourceError.

#include <cstdint>

#include "engine/files/KResourceFile.h"

class KResourceFileHandle {
public:
    KResourceFileHandle() = default;
    ~KResourceFileHandle() { close(); }
    KResourceFileHandle(const KResourceFileHandle&) = delete;
    KResourceFileHandle& operator=(const KResourceFileHandle&) = delete;

    // Mode must be 1000 (read): 0, 1001 for another mode, 1003 when missing.
    KResourceError open(const char* name, int mode);
    // 0 when exactly `count` bytes were read, 1002 otherwise, 1000 when closed.
    KResourceError read(void* buffer, std::int64_t count);
    KResourceError seek(std::int64_t offset, int whence);
    KResourceError tell(std::int64_t* position);
    void close();
    bool isOpen() const { return m_file != nullptr; }

private:
    KResourceFile* m_file = nullptr;
};
