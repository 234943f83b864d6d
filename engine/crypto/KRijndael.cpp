/*
 * Builds the Rijndael lookup tables at compile time, expands a key into an encryption and a
 * decryption schedule, and runs blocks through them. makeKey has to succeed before the block and
 * buffer calls, which throw otherwise. encrypt and decrypt check the length, then walk the buffer
 * and hand each block to encryptBlock or decryptBlock, which pick the code for 4, 6 or 8 columns.
 * CBC and CFB carry m_chain from block to block and call to call; both directions share it, and
 * makeKey is what sets it back. The string functions use a local cipher per call and turn
 * exceptions into empty results.
 */
#include "engine/crypto/KRijndael.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// ---------------------------------------------------------------------------
// Tables, computed at compile time from the field GF(2^8) with the polynomial
// x^8 + x^4 + x^3 + x + 1. Words hold the four bytes of a column, row 0 in the
// most significant byte.

constexpr uint8_t xtime(uint8_t b)
{
    // The cast drops the carried x^8 and the XOR folds it back in through the low terms of the
    // polynomial: 0x80 gives 0x1B.
    return static_cast<uint8_t>((b << 1) ^ ((b & 0x80) ? 0x1B : 0));
}

// Shift-and-add: each set bit of b XORs in a, doubled once per bit position. gmul(0x80, 3) takes
// 0x80, doubles a to 0x1B and yields 0x9B.
constexpr uint8_t gmul(uint8_t a, uint8_t b)
{
    uint8_t r = 0;
    while (b) {
        if (b & 1)
            r ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return r;
}

constexpr uint8_t rotl8(uint8_t v, int n)
{
    return static_cast<uint8_t>((v << n) | (v >> (8 - n)));
}
// n must be 1 to 31, since a shift by 32 is undefined; makeTables therefore handles row 0 without
// calling this.
constexpr uint32_t rotr32(uint32_t v, int n)
{
    return (v >> n) | (v << (32 - n));
}

struct Tables {
    uint8_t sbox[256] = {};
    uint8_t inverseSbox[256] = {};
    uint32_t te[4][256] = {};  // SubBytes + MixColumns, one table per row
    uint32_t td[4][256] = {};  // InvSubBytes + InvMixColumns, one table per row
};

constexpr Tables makeTables()
{
    Tables t;
    uint8_t exp[256] = {};
    uint8_t log[256] = {};
    uint8_t x = 1;
    for (int i = 0; i < 255; ++i) {  // 3 generates the multiplicative group
        exp[i] = x;
        log[x] = static_cast<uint8_t>(i);
        x = gmul(x, 3);
    }
    for (int i = 0; i < 256; ++i) {
        // The inverse of 3^k is 3^(255-k). The % 255 sends the value 1 (log 0) to exp[0], because
        // exp[255] is never filled. Zero has no inverse and stands for itself, which gives sbox[0]
        // = 0x63.
        const uint8_t inv = i == 0 ? 0 : exp[(255 - log[i]) % 255];
        const uint8_t s =
            static_cast<uint8_t>(inv ^ rotl8(inv, 1) ^ rotl8(inv, 2) ^ rotl8(inv, 3) ^ rotl8(inv, 4) ^ 0x63);
        t.sbox[i] = s;
        t.inverseSbox[s] = static_cast<uint8_t>(i);
    }
    // This needs its own loop: the one above fills inverseSbox at index s, in scattered order, so
    // it is complete only once that loop ends.
    for (int i = 0; i < 256; ++i) {
        const uint8_t s = t.sbox[i];
        // One S-box output times the MixColumns factors 2, 1, 1, 3. For i = 0, s is 0x63 and e is
        // 0xC66363A5; the table of row 1 holds it rotated by one byte, 0xA5C66363.
        const uint32_t e = (uint32_t(gmul(s, 2)) << 24) | (uint32_t(s) << 16) | (uint32_t(s) << 8) | gmul(s, 3);
        const uint8_t is = t.inverseSbox[i];
        const uint32_t d = (uint32_t(gmul(is, 14)) << 24) | (uint32_t(gmul(is, 9)) << 16) |
                           (uint32_t(gmul(is, 13)) << 8) | gmul(is, 11);
        for (int r = 0; r < 4; ++r) {
            t.te[r][i] = r == 0 ? e : rotr32(e, 8 * r);
            t.td[r][i] = r == 0 ? d : rotr32(d, 8 * r);
        }
    }
    return t;
}

constexpr Tables T = makeTables();

inline uint32_t load(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

inline void store(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

inline uint32_t subWord(uint32_t w)
{
    return (uint32_t(T.sbox[w >> 24]) << 24) | (uint32_t(T.sbox[(w >> 16) & 0xFF]) << 16) |
           (uint32_t(T.sbox[(w >> 8) & 0xFF]) << 8) | T.sbox[w & 0xFF];
}

inline uint32_t invMixColumn(uint32_t w)
{
    // td[] includes the inverse S-box, so undo it first.
    return T.td[0][T.sbox[w >> 24]] ^ T.td[1][T.sbox[(w >> 16) & 0xFF]] ^ T.td[2][T.sbox[(w >> 8) & 0xFF]] ^
           T.td[3][T.sbox[w & 0xFF]];
}

// ShiftRows offsets of rows 1, 2 and 3 for a block of NB columns.
template <int NB>
struct Shift {
    static constexpr int c1 = 1;
    // Only 8 columns differ: rows 2 and 3 move by 3 and 4 instead of 2 and 3.
    static constexpr int c2 = NB == 8 ? 3 : 2;
    static constexpr int c3 = NB == 8 ? 4 : 3;
};

// One block through the cipher, NB columns, table-driven: four lookups per
// column and round. NB is a constant so each block size gets its own unrolled
// code; 16-byte blocks (NB = 4) are the common case.
template <int NB>
void encryptColumns(const uint32_t (*rk)[8], int rounds, const uint8_t* in, uint8_t* out)
{
    using S = Shift<NB>;
    uint32_t s[NB], t[NB];
    // The whole input is loaded before anything is stored, so in and out may be the same array.
    for (int c = 0; c < NB; ++c)
        s[c] = load(in + 4 * c) ^ rk[0][c];
    for (int r = 1; r < rounds; ++r) {
        for (int c = 0; c < NB; ++c)
            t[c] = T.te[0][s[c] >> 24] ^ T.te[1][(s[(c + S::c1) % NB] >> 16) & 0xFF] ^
                   T.te[2][(s[(c + S::c2) % NB] >> 8) & 0xFF] ^ T.te[3][s[(c + S::c3) % NB] & 0xFF] ^ rk[r][c];
        // Each new column reads four old ones, so the results gather in t and replace s only after
        // the round is complete.
        std::memcpy(s, t, sizeof s);
    }
    // The last round has no MixColumns, so it uses the plain S-box instead of the te tables.
    for (int c = 0; c < NB; ++c) {
        const uint32_t w =
            (uint32_t(T.sbox[s[c] >> 24]) << 24) | (uint32_t(T.sbox[(s[(c + S::c1) % NB] >> 16) & 0xFF]) << 16) |
            (uint32_t(T.sbox[(s[(c + S::c2) % NB] >> 8) & 0xFF]) << 8) | T.sbox[s[(c + S::c3) % NB] & 0xFF];
        store(out + 4 * c, w ^ rk[rounds][c]);
    }
}

// The equivalent inverse cipher with the decryption round keys.
template <int NB>
void decryptColumns(const uint32_t (*dk)[8], int rounds, const uint8_t* in, uint8_t* out)
{
    using S = Shift<NB>;
    uint32_t s[NB], t[NB];
    for (int c = 0; c < NB; ++c)
        s[c] = load(in + 4 * c) ^ dk[0][c];
    // Adding NB before subtracting keeps the index from going negative. With 4 columns, row 1 of
    // column 0 comes from column 3, which undoes the encryption step where column 3 took it from
    // column 0.
    for (int r = 1; r < rounds; ++r) {
        for (int c = 0; c < NB; ++c)
            t[c] = T.td[0][s[c] >> 24] ^ T.td[1][(s[(c + NB - S::c1) % NB] >> 16) & 0xFF] ^
                   T.td[2][(s[(c + NB - S::c2) % NB] >> 8) & 0xFF] ^ T.td[3][s[(c + NB - S::c3) % NB] & 0xFF] ^
                   dk[r][c];
        std::memcpy(s, t, sizeof s);
    }
    for (int c = 0; c < NB; ++c) {
        const uint32_t w = (uint32_t(T.inverseSbox[s[c] >> 24]) << 24) |
                           (uint32_t(T.inverseSbox[(s[(c + NB - S::c1) % NB] >> 16) & 0xFF]) << 16) |
                           (uint32_t(T.inverseSbox[(s[(c + NB - S::c2) % NB] >> 8) & 0xFF]) << 8) |
                           T.inverseSbox[s[(c + NB - S::c3) % NB] & 0xFF];
        store(out + 4 * c, w ^ dk[rounds][c]);
    }
}

// Key text -> key bytes of the string functions: 16, 24 or 32 bytes, the
// text padded with spaces or cut.
std::vector<uint8_t> keyFromText(const std::string& text)
{
    // A 10-byte text becomes a 16-byte key with 6 spaces, a 20-byte text a 24-byte key with 4, and
    // a 40-byte text is cut to 32.
    const size_t length = text.size() <= 16 ? 16 : text.size() <= 24 ? 24 : 32;
    std::vector<uint8_t> key(length, 0x20);
    std::memcpy(key.data(), text.data(), std::min(length, text.size()));
    return key;
}

}  // namespace

KRijndael::KRijndael() = default;

KRijndael::~KRijndael() = default;

// The checks come before the first assignment, so a throw leaves an earlier key, its chain and
// m_keySet in force.
void KRijndael::makeKey(const uint8_t* key, const uint8_t* chain, int keyLength, int blockLength)
{
    if (key == nullptr)
        throw std::runtime_error("Empty key");
    if (keyLength != 16 && keyLength != 24 && keyLength != 32)
        throw std::runtime_error("Incorrect key length");
    if (blockLength != 16 && blockLength != 24 && blockLength != 32)
        throw std::runtime_error("Incorrect block length");

    m_keyLength = keyLength;
    m_blockLength = blockLength;
    // Clearing first zeroes the bytes beyond a block shorter than 32 and supplies the chain when
    // none is given.
    std::memset(m_initialChain, 0, sizeof m_initialChain);
    if (chain)
        std::memcpy(m_initialChain, chain, blockLength);
    std::memcpy(m_chain, m_initialChain, sizeof m_chain);

    const int nk = keyLength / 4;
    const int nb = blockLength / 4;
    // The larger of key and block decides: 16 and 16 bytes give 10 rounds, and 32 on either side
    // gives 14, which is kMaxRounds.
    m_rounds = 6 + std::max(nk, nb);

    // Key expansion into one run of words, then split into round keys.
    const int total = nb * (m_rounds + 1);
    // Sized for the largest case, 15 round keys of 8 words.
    uint32_t w[(kMaxRounds + 1) * kMaxColumns] = {};
    for (int i = 0; i < nk; ++i)
        w[i] = load(key + 4 * i);
    uint8_t rcon = 1;
    for (int i = nk; i < total; ++i) {
        uint32_t temp = w[i - 1];
        if (i % nk == 0) {
            // Rotates left by one byte, substitutes, then adds rcon to the top byte. rcon doubles
            // in the field at each use, so 0x80 is followed by 0x1B.
            temp = subWord((temp << 8) | (temp >> 24)) ^ (uint32_t(rcon) << 24);
            rcon = xtime(rcon);
        } else if (nk > 6 && i % nk == 4) {
            // Reached only with 32-byte keys (nk = 8), first at word 12: an extra substitution
            // halfway between two rcon steps.
            temp = subWord(temp);
        }
        w[i] = w[i - nk] ^ temp;
    }
    std::memset(m_encKeys, 0, sizeof m_encKeys);
    std::memset(m_decKeys, 0, sizeof m_decKeys);
    // Round keys are cut by block columns, not key words. With a 24-byte key and 16-byte blocks,
    // round key 1 begins at w[4], still inside the original key.
    for (int i = 0; i < total; ++i)
        m_encKeys[i / nb][i % nb] = w[i];
    for (int r = 0; r <= m_rounds; ++r)
        for (int c = 0; c < nb; ++c) {
            const uint32_t k = m_encKeys[m_rounds - r][c];
            // Decryption takes the keys in reverse. Its td tables apply InvMixColumns before the
            // key is added, so the middle keys need the same transform; the first and last are
            // added outside those rounds and stay as they are.
            m_decKeys[r][c] = (r == 0 || r == m_rounds) ? k : invMixColumn(k);
        }
    m_keySet = true;
}

void KRijndael::checkKeySet() const
{
    if (!m_keySet)
        throw std::runtime_error("Object not Initialized");
}

// Divides by m_blockLength, which is 0 until makeKey succeeds, so callers run checkKeySet first.
void KRijndael::checkLength(size_t length) const
{
    if (length == 0 || length % size_t(m_blockLength) != 0)
        throw std::runtime_error("Data not multiple of Block Size");
}

void KRijndael::encryptBlock(const uint8_t* in, uint8_t* out)
{
    checkKeySet();
    switch (m_blockLength) {
    case 16: encryptColumns<4>(m_encKeys, m_rounds, in, out); break;
    case 24: encryptColumns<6>(m_encKeys, m_rounds, in, out); break;
    // makeKey admits no length but 16, 24 and 32, so the default is 32. The chain is not touched
    // here.
    default: encryptColumns<8>(m_encKeys, m_rounds, in, out); break;
    }
}

void KRijndael::decryptBlock(const uint8_t* in, uint8_t* out)
{
    checkKeySet();
    switch (m_blockLength) {
    case 16: decryptColumns<4>(m_decKeys, m_rounds, in, out); break;
    case 24: decryptColumns<6>(m_decKeys, m_rounds, in, out); break;
    default: decryptColumns<8>(m_decKeys, m_rounds, in, out); break;
    }
}

void KRijndael::xorBlock(uint8_t* target, const uint8_t* source)
{
    checkKeySet();
    for (int i = 0; i < m_blockLength; ++i)
        target[i] ^= source[i];
}

void KRijndael::encrypt(const uint8_t* in, uint8_t* out, size_t length, int mode)
{
    checkKeySet();
    checkLength(length);
    const size_t bl = size_t(m_blockLength);
    for (size_t off = 0; off < length; off += bl) {
        const uint8_t* src = in + off;
        uint8_t* dst = out + off;
        if (mode == CBC) {
            // m_chain doubles as the work buffer: the previous ciphertext XOR the plaintext is
            // encrypted from it, and the new ciphertext then replaces it.
            xorBlock(m_chain, src);
            encryptBlock(m_chain, dst);
            std::memcpy(m_chain, dst, bl);
        } else if (mode == CFB) {
            uint8_t pad[32];
            encryptBlock(m_chain, pad);
            for (size_t i = 0; i < bl; ++i)
                dst[i] = pad[i] ^ src[i];
            std::memcpy(m_chain, dst, bl);
        } else {
            encryptBlock(src, dst);
        }
    }
}

void KRijndael::decrypt(const uint8_t* in, uint8_t* out, size_t length, int mode)
{
    checkKeySet();
    checkLength(length);
    const size_t bl = size_t(m_blockLength);
    for (size_t off = 0; off < length; off += bl) {
        const uint8_t* src = in + off;
        uint8_t* dst = out + off;
        uint8_t cipher[32];
        // CBC and CFB also need this copy as the next chain value, after dst may have overwritten
        // src.
        std::memcpy(cipher, src, bl);  // in and out may overlap
        if (mode == CBC) {
            decryptBlock(cipher, dst);
            xorBlock(dst, m_chain);
            std::memcpy(m_chain, cipher, bl);
        } else if (mode == CFB) {
            uint8_t pad[32];
            // CFB decryption runs the cipher forwards too: both sides need the same pad, and
            // XORing it a second time removes it.
            encryptBlock(m_chain, pad);
            for (size_t i = 0; i < bl; ++i)
                dst[i] = pad[i] ^ cipher[i];
            std::memcpy(m_chain, cipher, bl);
        } else {
            decryptBlock(cipher, dst);
        }
    }
}

std::vector<uint8_t> KRijndael::encryptString(const std::string& keyText, const uint8_t* bytes, size_t length)
{
    try {
        if (length != 0 && bytes == nullptr)
            return {};
        // Rounds up to whole blocks: 17 bytes become 32, while 16 stay 16. Zero stays zero, which
        // encrypt rejects, so the result is empty. The original length is not stored, so
        // decryptString returns the padding zeros as well.
        std::vector<uint8_t> padded((length + 15) / 16 * 16, 0);
        if (length)
            std::memcpy(padded.data(), bytes, length);
        const std::vector<uint8_t> key = keyFromText(keyText);
        const uint8_t chain[16] = {};
        KRijndael cipher;
        cipher.makeKey(key.data(), chain, int(key.size()), 16);
        std::vector<uint8_t> out(padded.size());
        cipher.encrypt(padded.data(), out.data(), padded.size(), ECB);
        return out;
    } catch (...) {
        return {};
    }
}

std::vector<uint8_t> KRijndael::decryptString(const std::string& keyText, const uint8_t* bytes, size_t length)
{
    try {
        if (length != 0 && bytes == nullptr)
            return {};
        const std::vector<uint8_t> key = keyFromText(keyText);
        const uint8_t chain[16] = {};
        KRijndael cipher;
        cipher.makeKey(key.data(), chain, int(key.size()), 16);
        std::vector<uint8_t> out(length);
        // A length of zero or one that is not a multiple of 16 throws here and ends as an empty
        // result.
        cipher.decrypt(bytes, out.data(), length, ECB);
        return out;
    } catch (...) {
        return {};
    }
}
