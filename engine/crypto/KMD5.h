#pragma once

#include <cstddef>
#include <cstdint>

// MD5 message digest (RFC 1321). The caller owns the value; any number of
// values may be used on different threads at the same time.
class KMD5 {
public:
    KMD5() { init(); }

    // Starts a new digest.
    void init();
    // Feeds length bytes.
    void update(const uint8_t* bytes, size_t length);
    // Writes the 16-byte digest, then clears the state and the bit count
    // (call init before feeding a new message).
    void final(uint8_t digest[16]);

private:
    void transform(const uint8_t block[64]);

    uint8_t m_block[64] = {};
    uint32_t m_state[4] = {};
    uint32_t m_bitCount[2] = {};  // low word first
};
