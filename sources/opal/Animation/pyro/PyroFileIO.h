#pragma once

// The particle kit's stream over one resource file (owned, may be null: then
// every read gives 0 bytes and seeks and positions -1). Reading only.

#include <memory>

#include "platform/particles/PyroFileIO.h"

class KResourceFile;

class PyroFileIO : public PyroParticles::IPyroFileIO {
public:
    explicit PyroFileIO(KResourceFile* file);
    ~PyroFileIO() override;

    int64_t Read(void* buffer, int64_t size) override;
    // Nothing is written: 0.
    int64_t Write(const void* buffer, int64_t size) override;
    // origin 1 seeks from the current position, 2 from the end, any other
    // value from the start.
    int64_t Seek(int64_t offset, int origin) override;
    int64_t Tell() override;

private:
    std::unique_ptr<KResourceFile> m_file;
};
