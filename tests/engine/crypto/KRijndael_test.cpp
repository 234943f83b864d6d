/*
 * Checks the KRijndael cipher against published answers, against a slow textbook cipher written
 * here that also covers the wider blocks, and against its own inverse in ECB, CBC and CFB. An
 * object must get its key through makeKey before use. In the chained modes it carries state from
 * one call to the next, so those tests give enciphering and deciphering an object each. The later
 * tests cover the static string functions, with their padding rules and their use from several
 * threads.
 */
#include "engine/crypto/KRijndael.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

#include "engine/crypto/KEncoding.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes hex(const char* text)
{
    return KEncoding::hexDecode(text);
}
std::string hexOf(const Bytes& b)
{
    return KEncoding::hexEncode(b.data(), b.size());
}
// Counting bytes from start, wrapping at 256. sequence(16) is 00 01 .. 0f and serves both as a
// FIPS-197 key and as the SP 800-38A chain block, so the known answers depend on it.
Bytes sequence(size_t n, uint8_t start = 0)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(start + i);
    return b;
}

// FIPS-197 appendix C: known answers for the three AES key sizes.
TEST(KRijndael, Fips197KnownAnswers)
{
    struct Case {
        int keyLength;
        int rounds;
        const char* cipher;
    };
    const Case cases[] = {
        {16, 10, "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {24, 12, "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {32, 14, "8ea2b7ca516745bfeafc49904b496089"},
    };
    const Bytes plain = hex("00112233445566778899aabbccddeeff");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyLength);
        const Bytes key = sequence(size_t(c.keyLength));
        KRijndael aes;
        aes.makeKey(key.data(), nullptr, c.keyLength, 16);
        EXPECT_EQ(aes.rounds(), c.rounds);
        Bytes out(16), back(16);
        aes.encryptBlock(plain.data(), out.data());
        EXPECT_EQ(hexOf(out), c.cipher);
        aes.decryptBlock(out.data(), back.data());
        EXPECT_EQ(back, plain);
    }
}

// NIST SP 800-38A F.2.1 and F.3.13: CBC and CFB with a chain block, fed in
// two calls to show that the chain carries over.
TEST(KRijndael, ChainedModesKnownAnswers)
{
    struct Case {
        int mode;
        const char* cipher;
    };
    const Case cases[] = {
        {KRijndael::CBC, "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"},
        {KRijndael::CFB, "3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b"},
    };
    const Bytes key = hex("2b7e151628aed2a6abf7158809cf4f3c");
    const Bytes iv = sequence(16);
    const Bytes plain = hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        KRijndael enc;
        enc.makeKey(key.data(), iv.data(), 16, 16);
        Bytes out(32);
        enc.encrypt(plain.data(), out.data(), 16, c.mode);
        // The second call starts from the chain the first one left, which is its last cipher
        // block. Were the chain reset to iv here, the last 16 bytes would not match.
        enc.encrypt(plain.data() + 16, out.data() + 16, 16, c.mode);
        EXPECT_EQ(hexOf(out), c.cipher);

        // The chain of enc has moved on by two blocks, so deciphering needs an object that starts
        // again from iv.
        KRijndael dec;
        dec.makeKey(key.data(), iv.data(), 16, 16);
        // Both modes need the previous cipher block to restore the next plain one. With one buffer
        // for input and output, that cipher block has to be saved before the plain bytes overwrite
        // it.
        dec.decrypt(out.data(), out.data(), 32, c.mode);  // in place
        EXPECT_EQ(out, plain);
    }
}

TEST(KRijndael, EqualBlocksDifferOnlyWhenChained)
{
    const Bytes key = sequence(16);
    const Bytes plain(32, 0x5A);
    for (int mode : {int(KRijndael::ECB), int(KRijndael::CBC), 7 /* any other number is ECB */}) {
        KRijndael aes;
        aes.makeKey(key.data(), nullptr);
        Bytes out(32);
        aes.encrypt(plain.data(), out.data(), 32, mode);
        const bool same = std::equal(out.begin(), out.begin() + 16, out.begin() + 16);
        EXPECT_EQ(same, mode != KRijndael::CBC) << mode;
    }
}

// Every key and block size, every mode: deciphering restores the input, and
// the output depends on the block size (so each size takes its own path).
TEST(KRijndael, AllSizesRoundTrip)
{
    for (int keyLength : {16, 24, 32})
        for (int blockLength : {16, 24, 32})
            for (int mode : {int(KRijndael::ECB), int(KRijndael::CBC), int(KRijndael::CFB)}) {
                SCOPED_TRACE(testing::Message() << keyLength << "/" << blockLength << "/" << mode);
                const Bytes key = sequence(size_t(keyLength), 3);
                const Bytes chain = sequence(size_t(blockLength), 100);
                const Bytes plain = sequence(size_t(3 * blockLength), 7);
                KRijndael enc, dec;
                enc.makeKey(key.data(), chain.data(), keyLength, blockLength);
                dec.makeKey(key.data(), chain.data(), keyLength, blockLength);
                // The longer of key and block decides the rounds: 16/16 gives 6 + 4 = 10, and
                // 16/32 gives 6 + 8 = 14 although the key is short.
                EXPECT_EQ(enc.rounds(), 6 + std::max(keyLength, blockLength) / 4);
                Bytes out(plain.size()), back(plain.size());
                enc.encrypt(plain.data(), out.data(), out.size(), mode);
                EXPECT_NE(out, plain);
                dec.decrypt(out.data(), back.data(), back.size(), mode);
                EXPECT_EQ(back, plain);
            }
}

// A plain, byte-by-byte Rijndael (the textbook round functions, no tables)
// to check the wider blocks, for which no published answers are at hand.
class TextbookRijndael {
public:
    // Builds the substitution table first, because the key expansion below reads it. nb is the
    // block size in 4-byte columns: 4, 6 or 8.
    TextbookRijndael(const Bytes& key, int nb) : m_nb(nb)
    {
        for (int x = 0; x < 256; ++x) {
            // The inverse of x in the field is found by trying the values of y. Zero has no
            // inverse, so its search is skipped and inv stays 0.
            uint8_t inv = 0;
            for (int y = 1; y < 256 && x; ++y)
                if (mul(uint8_t(x), uint8_t(y)) == 1)
                    inv = uint8_t(y);
            // Starts at 0x63 and adds inv rotated left by 0 to 4 bits. For x = 1, inv is 1, the
            // rotations add up to 0x1F, and 0x63 ^ 0x1F = 0x7C.
            uint8_t s = 0x63;
            for (int i = 0; i < 5; ++i)
                s ^= uint8_t((inv << i) | (inv >> ((8 - i) & 7)));
            m_sbox[x] = s;
        }
        const int nk = int(key.size()) / 4;
        m_rounds = 6 + std::max(nk, nb);
        m_words.assign(key.begin(), key.end());  // 4 bytes per word
        uint8_t rcon = 1;
        // One round key of nb words per round plus one for the start: nb = 4 with 10 rounds needs
        // 4 * 11 = 44 words. The first nk words are the key itself.
        for (int i = nk; i < nb * (m_rounds + 1); ++i) {
            uint8_t t[4] = {m_words[4 * (i - 1)], m_words[4 * (i - 1) + 1], m_words[4 * (i - 1) + 2],
                            m_words[4 * (i - 1) + 3]};
            if (i % nk == 0) {
                // t is rotated by one byte while it is substituted. t[0] is overwritten first but
                // needed last, for t[3], so it is kept here.
                const uint8_t first = t[0];
                t[0] = uint8_t(m_sbox[t[1]] ^ rcon);
                t[1] = m_sbox[t[2]];
                t[2] = m_sbox[t[3]];
                t[3] = m_sbox[first];
                // The constant doubles in the field, not as a plain integer. A 16-byte key with a
                // 32-byte block needs 120 words and thus 29 constants, and the ninth is already
                // 0x80 doubled, which wraps to 0x1B.
                rcon = mul(rcon, 2);
            } else if (nk > 6 && i % nk == 4) {
                // Only a 32-byte key (nk = 8) gets here: halfway between two rotated words, one
                // more is substituted without rotation or constant.
                for (uint8_t& b : t)
                    b = m_sbox[b];
            }
            for (int r = 0; r < 4; ++r)
                m_words.push_back(m_words[4 * (i - nk) + r] ^ t[r]);
        }
    }

    // Enciphers one block of 4 * m_nb bytes with no mode or chain, so the result compares directly
    // with encryptBlock. The start key goes in before round 1, and the last round leaves out the
    // column mixing.
    Bytes encrypt(const Bytes& in) const
    {
        Bytes s = in;  // byte 4c + r is row r of column c
        addKey(s, 0);
        for (int round = 1; round <= m_rounds; ++round) {
            for (uint8_t& b : s)
                b = m_sbox[b];
            // Row r moves left by shift[r] columns: 0, 1, 2, 3 for blocks of 16 and 24 bytes, but
            // 0, 1, 3, 4 for 32 bytes.
            const int shift[4] = {0, 1, m_nb == 8 ? 3 : 2, m_nb == 8 ? 4 : 3};
            Bytes t = s;
            for (int c = 0; c < m_nb; ++c)
                for (int r = 1; r < 4; ++r)
                    s[4 * c + r] = t[4 * ((c + shift[r]) % m_nb) + r];
            if (round < m_rounds)
                for (int c = 0; c < m_nb; ++c) {
                    const uint8_t a[4] = {s[4 * c], s[4 * c + 1], s[4 * c + 2], s[4 * c + 3]};
                    for (int r = 0; r < 4; ++r)
                        s[4 * c + r] = uint8_t(mul(a[r], 2) ^ mul(a[(r + 1) % 4], 3) ^ a[(r + 2) % 4] ^ a[(r + 3) % 4]);
                }
            addKey(s, round);
        }
        return s;
    }

private:
    // Multiplies in GF(2^8): a is added to r for each set bit of b and doubled in between, with
    // 0x1B folded in when the top bit falls out. mul(0x80, 2) doubles 0x80 to 0x100, drops the
    // ninth bit and gives 0x1B.
    static uint8_t mul(uint8_t a, uint8_t b)
    {
        uint8_t r = 0;
        for (; b; b >>= 1, a = uint8_t((a << 1) ^ ((a & 0x80) ? 0x1B : 0)))
            if (b & 1)
                r ^= a;
        return r;
    }
    // Round keys lie one after another in m_words, 4 * m_nb bytes each: with m_nb = 8, round 2
    // starts at byte 64.
    void addKey(Bytes& s, int round) const
    {
        for (int i = 0; i < 4 * m_nb; ++i)
            s[size_t(i)] ^= m_words[size_t(4 * m_nb * round + i)];
    }

    int m_nb;
    int m_rounds = 0;
    uint8_t m_sbox[256] = {};
    Bytes m_words;
};

TEST(KRijndael, MatchesTextbookCipherForEverySize)
{
    for (int keyLength : {16, 24, 32})
        for (int blockLength : {16, 24, 32}) {
            SCOPED_TRACE(testing::Message() << keyLength << "/" << blockLength);
            const Bytes key = sequence(size_t(keyLength), 0x2B);
            const Bytes plain = sequence(size_t(blockLength), 0x32);
            KRijndael r;
            r.makeKey(key.data(), nullptr, keyLength, blockLength);
            Bytes out(plain.size());
            r.encryptBlock(plain.data(), out.data());
            EXPECT_EQ(out, TextbookRijndael(key, blockLength / 4).encrypt(plain));
        }
}

TEST(KRijndael, Errors)
{
    const Bytes key = sequence(32);
    Bytes block(32);
    struct Case {
        const char* name;
        std::function<void(KRijndael&)> call;
        const char* message;
    };
    const Case cases[] = {
        {"no key", [&](KRijndael& r) { r.makeKey(nullptr, nullptr, 16, 16); }, "Empty key"},
        {"key of 20", [&](KRijndael& r) { r.makeKey(key.data(), nullptr, 20, 16); }, "Incorrect key length"},
        {"block of 8", [&](KRijndael& r) { r.makeKey(key.data(), nullptr, 16, 8); }, "Incorrect block length"},
        {"block before key", [&](KRijndael& r) { r.encryptBlock(block.data(), block.data()); },
         "Object not Initialized"},
        {"xor before key", [&](KRijndael& r) { r.xorBlock(block.data(), block.data()); }, "Object not Initialized"},
        {"encrypt 0",
         [&](KRijndael& r) {
             r.makeKey(key.data(), nullptr);
             // Zero bytes is an error here, unlike in encryptString, which returns an empty result
             // for empty input.
             r.encrypt(block.data(), block.data(), 0);
         },
         "Data not multiple of Block Size"},
        {"encrypt 17",
         [&](KRijndael& r) {
             r.makeKey(key.data(), nullptr);
             r.encrypt(block.data(), block.data(), 17);
         },
         "Data not multiple of Block Size"},
        {"decrypt 17",
         [&](KRijndael& r) {
             r.makeKey(key.data(), nullptr);
             r.decrypt(block.data(), block.data(), 17);
         },
         "Data not multiple of Block Size"},
    };
    for (const Case& c : cases) {
        // A fresh object per case, so the "before key" cases really have no key. An exception of
        // another type is not caught here and fails the test.
        KRijndael r;
        try {
            c.call(r);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message) << c.name;
        }
    }
}

TEST(KRijndael, FailedMakeKeyKeepsTheOldKey)
{
    const Bytes key = sequence(16);
    const Bytes plain = sequence(16, 9);
    KRijndael r;
    r.makeKey(key.data(), nullptr);
    Bytes before(16), after(16);
    r.encryptBlock(plain.data(), before.data());
    // The bad length has to be refused before makeKey changes the key in use; a partly replaced
    // key would show as a different result in after.
    EXPECT_THROW(r.makeKey(key.data(), nullptr, 20, 16), std::runtime_error);
    r.encryptBlock(plain.data(), after.data());
    EXPECT_EQ(before, after);
}

TEST(KRijndael, StringFunctionLengths)
{
    struct Case {
        size_t in;
        size_t encrypted;
    };
    // Input is padded up to the next multiple of 16: 17 becomes 32, 16 stays 16 with no extra
    // block, and 0 stays 0.
    for (const Case c : {Case{17, 32}, Case{16, 16}, Case{1, 16}, Case{0, 0}}) {
        const Bytes plain = sequence(c.in, 1);
        EXPECT_EQ(KRijndael::encryptString("k", plain.data(), plain.size()).size(), c.encrypted) << c.in;
    }
    const Bytes seventeen = sequence(17, 1);
    // Input that is not whole blocks gives an empty result here, where decrypt throws.
    EXPECT_TRUE(KRijndael::decryptString("k", seventeen.data(), 17).empty());
    EXPECT_TRUE(KRijndael::decryptString("k", nullptr, 0).empty());

    const Bytes cipher = KRijndael::encryptString("k", seventeen.data(), 17);
    // The original length is not stored, so 15 padding zeros come back with the 17 bytes; a caller
    // who needs the exact length must keep it.
    Bytes expected = seventeen;
    expected.resize(32, 0);
    EXPECT_EQ(KRijndael::decryptString("k", cipher.data(), cipher.size()), expected);
}

// The key text is padded with spaces (or cut) to 16, 24 or 32 bytes.
TEST(KRijndael, StringKeyRule)
{
    struct Case {
        std::string text;
        std::string key;
    };
    const std::string forty = "0123456789abcdefghijABCDEFGHIJ0123456789";
    // Lengths 5 and 0 go up to 16, 20 goes up to 24, and 40 is cut to 32, so the length of the
    // text also picks the AES key size.
    const Case cases[] = {
        {"abcde", "abcde           "},
        {"", std::string(16, ' ')},
        {"0123456789abcdefghij", "0123456789abcdefghij    "},
        {forty, forty.substr(0, 32)},
    };
    const Bytes plain = sequence(32, 40);
    for (const Case& c : cases) {
        KRijndael r;
        r.makeKey(reinterpret_cast<const uint8_t*>(c.key.data()), nullptr, int(c.key.size()), 16);
        Bytes expected(32);
        r.encrypt(plain.data(), expected.data(), 32);
        EXPECT_EQ(KRijndael::encryptString(c.text, plain.data(), plain.size()), expected) << c.text;
    }
}

// Same as `openssl enc -aes-192-ecb -nopad` with the key
// "a-twenty-byte-key-xx" plus four spaces, over the zero-padded input.
TEST(KRijndael, EncryptStringMatchesReference)
{
    const std::string text = "{\"coins\":120,\"hearts\":5}";
    const Bytes cipher =
        KRijndael::encryptString("a-twenty-byte-key-xx", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    EXPECT_EQ(KEncoding::base64Encode(cipher.data(), cipher.size()), "lwx+wULi6qH8QNUfxHABGGtWUBD2YEMHD7Ck4n59CGs=");
}

}  // namespace

namespace {

// The string functions share nothing between calls, so threads may use them
// at the same time (run under ThreadSanitizer too).
TEST(KRijndael, StringFunctionsOnManyThreads)
{
    const Bytes plain = sequence(100, 5);
    const Bytes expected = KRijndael::encryptString("shared", plain.data(), plain.size());
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                const Bytes c = KRijndael::encryptString("shared", plain.data(), plain.size());
                const Bytes p = KRijndael::decryptString("shared", c.data(), c.size());
                // p is 112 bytes long, 100 of input and 12 of padding, so only the first 100 are
                // compared.
                if (c != expected || !std::equal(plain.begin(), plain.end(), p.begin()))
                    ++mismatches;
            }
        });
    // The threads hold references to locals of this test, so they must end before it returns and
    // before mismatches is read.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
