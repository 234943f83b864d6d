// The small staging area the document writers copy their bytes through
// before they reach the output buffer.
#pragma once

#include <cstddef>
#include <string_view>

namespace Opal {

class Buffer;

class StagedOutput {
public:
    // `limit`: a staging area holding this many bytes is moved into the output
    // before the next byte is added.
    explicit StagedOutput(size_t limit) : m_limit(limit) {}

    void SetTarget(Buffer* target) { m_target = target; }
    Buffer* Target() const { return m_target; }
    void Put(char byte)
    {
        if (m_count >= m_limit)
            MoveOut();
        m_area[m_count++] = byte;
    }
    void Put(std::string_view text)
    {
        for (char c : text)
            Put(c);
    }
    // Moves the staged bytes into the output buffer.
    void MoveOut();
    // Appends bytes to the output buffer directly (after moving staged bytes).
    void PutDirect(const void* data, size_t size);
    void Discard() { m_count = 0; }

private:
    Buffer* m_target = nullptr;
    size_t m_limit;
    size_t m_count = 0;
    char m_area[256] = {};
};

}  // namespace Opal
