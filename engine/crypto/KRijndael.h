#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Rijndael block cipher: keys of 16, 24 or 32 bytes, blocks of 16, 24 or 32
// bytes (16-byte blocks make it AES), applied to whole blocks in ECB, CBC or
// CFB mode. Errors are raised as std::runtime_error; a failed call leaves the
// object unchanged. One object is used by one thread at a time.
class KRijndael {
public:
    enum Mode { ECB = 0, CBC = 1, CFB = 2 };  // any other number means ECB

    KRijndael();
    virtual ~KRijndael();

    // Checks the lengths, keeps the chain block (block length bytes; null means
    // zeros) as the initial and current chain, and computes both round-key
    // schedules.
    void makeKey(const uint8_t* key, const uint8_t* chain, int keyLength = 16, int blockLength = 16);

    void encryptBlock(const uint8_t* in, uint8_t* out);
    void decryptBlock(const uint8_t* in, uint8_t* out);

    // length must be a positive multiple of the block length. The chain of
    // CBC and CFB continues from one call to the next. in and out may be the
    // same array.
    void encrypt(const uint8_t* in, uint8_t* out, size_t length, int mode = ECB);
    void decrypt(const uint8_t* in, uint8_t* out, size_t length, int mode = ECB);

    // target[i] ^= source[i] for the block length.
    void xorBlock(uint8_t* target, const uint8_t* source);

    int keyLength() const { return m_keyLength; }
    int blockLength() const { return m_blockLength; }
    int rounds() const { return m_rounds; }

    // One-call AES-ECB keyed by a text: the key is the text's bytes padded
    // with spaces (or cut) to 16, 24 or 32 bytes. encryptString zero-pads the
    // input to a multiple of 16 bytes; decryptString needs a positive
    // multiple of 16. Both return an empty array on any error and never raise.
    static std::vector<uint8_t> encryptString(const std::string& keyText, const uint8_t* bytes, size_t length);
    static std::vector<uint8_t> decryptString(const std::string& keyText, const uint8_t* bytes, size_t length);

private:
    static constexpr int kMaxRounds = 14;
    static constexpr int kMaxColumns = 8;

    void checkKeySet() const;
    void checkLength(size_t length) const;

    bool m_keySet = false;
    uint32_t m_encKeys[kMaxRounds + 1][kMaxColumns] = {};
    uint32_t m_decKeys[kMaxRounds + 1][kMaxColumns] = {};
    int m_keyLength = 0;
    int m_blockLength = 0;
    int m_rounds = 0;
    uint8_t m_initialChain[32] = {};
    uint8_t m_chain[32] = {};
};
