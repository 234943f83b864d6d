#pragma once

// The stream the particle kit reads a particle file from. The program
// supplies it (PyroFileIO over a resource file); tests read from memory.

#include <cstdint>

namespace PyroParticles {

class IPyroFileIO {
public:
    virtual ~IPyroFileIO() = default;
    // Bytes read; 0 at the end or on failure.
    virtual int64_t Read(void* buffer, int64_t size) = 0;
    virtual int64_t Write(const void* buffer, int64_t size) = 0;
    // origin 0 from the start, 1 from the current position, 2 from the end;
    // -1 on failure.
    virtual int64_t Seek(int64_t offset, int origin) = 0;
    virtual int64_t Tell() = 0;
};

}  // namespace PyroParticles
