/*
 * Checks MD5, hex and Base64 against fixed results, and Base64 also by decoding what it has
 * encoded. The decoders are fed malformed text too, and the tables pin down what comes back: hex
 * reads on past bad characters, while Base64 gives no bytes at all.
 */
#include "engine/crypto/KEncoding.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/crypto/KMD5.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

TEST(KMD5, KnownDigests)
{
    struct Case {
        std::string input;
        const char* digest;
    };
    // The 80-digit input needs a second 64-byte block, and the 1000 letters fill 15 blocks and
    // leave 40 bytes over.
    const Case cases[] = {
        // RFC 1321 test suite
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // md5sum
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        {std::string(1000, 'a'), "cabe45dcc9ae5b66ba86600cca6b8ba8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KEncoding::md5Hex(reinterpret_cast<const uint8_t*>(c.input.data()), c.input.size()), c.digest)
            << c.input.size();
}

// Feeding in pieces that straddle the 64-byte blocks gives the same digest,
// and init after final starts afresh.
TEST(KMD5, PiecewiseUpdate)
{
    const Bytes input = bytesOf(std::string(1000, 'a'));
    // 63, 64 and 65 fall just short of, on and just past a block; 999 leaves a last piece of one
    // byte, which std::min cuts to size.
    for (size_t piece : {1u, 7u, 55u, 56u, 63u, 64u, 65u, 999u}) {
        KMD5 md5;
        md5.update(input.data(), 3);  // garbage, discarded by init
        md5.init();
        for (size_t off = 0; off < input.size(); off += piece)
            md5.update(input.data() + off, std::min(piece, input.size() - off));
        uint8_t digest[16];
        md5.final(digest);
        EXPECT_EQ(KEncoding::hexEncode(digest, 16), "cabe45dcc9ae5b66ba86600cca6b8ba8") << piece;
    }
}

TEST(KEncoding, Hex)
{
    const Bytes b = {0x00, 0xAB, 0xFF};
    EXPECT_EQ(KEncoding::hexEncode(b.data(), b.size()), "00abff");
    struct Case {
        std::string text;
        Bytes bytes;
    };
    // An odd last digit is dropped, so "0ab" gives only 0A. The last literal is split because a
    // hex escape takes in every hex digit after it, and "\xA91" would be read as one escape.
    const Case cases[] = {
        {"00ABff", {0x00, 0xAB, 0xFF}},
        {"0ab", {0x0A}},
        {"", {}},
        {"zz1f", {0x00, 0x1F}},  // non-digits count as 0
        {"\xC3\xA9"
         "1",
         {0x01}},  // one two-byte character, one digit
    };
    for (const Case& c : cases)
        EXPECT_EQ(KEncoding::hexDecode(c.text), c.bytes) << c.text;
}

TEST(KEncoding, Base64Encode)
{
    struct Case {
        Bytes input;
        const char* text;
    };
    // A lone FF splits into the six-bit values 63 and 48, "/" and "w", and "==" fills the group of
    // four.
    const Case cases[] = {
        {bytesOf("abc"), "YWJj"},
        {{0xFF}, "/w=="},
        {{}, ""},
        {{0x00, 0xFF, 0x10, 0x80, 'a', 'b'}, "AP8QgGFi"},  // base64 -w0
        {bytesOf("The quick brown fox jumps over the lazy dog"),
         "VGhlIHF1aWNrIGJyb3duIGZveCBqdW1wcyBvdmVyIHRoZSBsYXp5IGRvZw=="},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KEncoding::base64Encode(c.input.data(), c.input.size()), c.text);
    // This length would need 4 * (0xC0000000 / 3) = 0x100000000 characters, one more than 32 bits
    // can count; one byte less would need 0xFFFFFFFC. The null pointer relies on the length being
    // refused before any input is read.
    EXPECT_THROW(KEncoding::base64Encode(nullptr, 0xBFFFFFFEu), std::length_error);
}

TEST(KEncoding, Base64Decode)
{
    struct Case {
        std::string text;
        Bytes bytes;
    };
    // Whitespace and surplus padding are skipped. "-" stands for 63 just as "/" does, and "*" for
    // 62, hence FB. A bad character also discards what was decoded before it, as "YW!j" shows.
    const Case cases[] = {
        {"YW Jj", bytesOf("abc")},
        {"YWJj==", bytesOf("abc")},
        {"\tY\r\nWJj\v\f", bytesOf("abc")},
        {"/w==", {0xFF}},
        {"-w==", {0xFF}},
        {"*w==", {0xFB}},
        {"YW!j", {}},
        {"YWJj\xC3\xA9", {}},  // a character above U+007F
        {"Y", {}},             // six bits make no byte
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KEncoding::base64Decode(c.text), c.bytes) << c.text;
}

TEST(KEncoding, Base64RoundTrip)
{
    Bytes input;
    // The input grows by a byte after each check, so lengths 0 to 69 are tried, with every
    // remainder by three.
    for (int n = 0; n < 70; ++n) {
        const KString text = KEncoding::base64Encode(input.data(), input.size());
        // Each started group of three bytes takes four characters: 4 bytes give 4 * (6 / 3) = 8.
        EXPECT_EQ(text.size(), 4 * ((input.size() + 2) / 3));
        EXPECT_EQ(KEncoding::base64Decode(text), input) << n;
        input.push_back(uint8_t(n * 37 + 11));
    }
}

}  // namespace
