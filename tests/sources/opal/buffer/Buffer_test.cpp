/*
 * Pins down the byte layout, the limits and the failure results of a buffer that keeps separate
 * read and write positions, both counted in bits. Most tests decode hex into a buffer and read it,
 * or write values and compare the bytes as hex. Reads past the end give zeros, a string that is
 * too long writes nothing, and a block over the limit reads as empty. That limit is a static
 * setting shared by all buffers, so a test that changes it has to put it back.
 */
#include "sources/opal/buffer/Buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/crypto/KEncoding.h"

namespace {

using Opal::Buffer;
using Bytes = std::vector<uint8_t>;

// Callers whose tables space out the hex remove the blanks before passing it in.
Buffer bufferOf(const char* hex)
{
    Buffer b;
    b.SetDataVector(KEncoding::hexDecode(hex));
    return b;
}

std::string hexOf(const Buffer& b)
{
    return KEncoding::hexEncode(b.GetData(), size_t(b.GetDataSize()));
}

TEST(Buffer, ReadingAnEmptyBuffer)
{
    Buffer b;
    EXPECT_TRUE(b.AtEnd());
    EXPECT_EQ(b.GetData(), nullptr);
    // Reads at the end give 0 or an empty string and do not move the position, so only AtEnd or
    // HasBytesLeft can tell missing data from real zeros.
    EXPECT_EQ(b.ReadByte(), 0);
    EXPECT_EQ(b.ReadInt32(), 0);
    EXPECT_EQ(b.ReadString(), "");
    EXPECT_EQ(b.ReadUTF8String(), "");
    EXPECT_TRUE(b.AtEnd());
    EXPECT_EQ(b.GetReadPosition(), 0);
}

TEST(Buffer, ShortReadsYieldZerosAndStopAtTheEnd)
{
    Buffer b = bufferOf("0102");
    EXPECT_TRUE(b.HasBytesLeft(2));
    EXPECT_FALSE(b.HasBytesLeft(3));
    EXPECT_EQ(b.ReadInt32(), 0x0201);  // the missing bytes read as 0
    EXPECT_TRUE(b.AtEnd());
    // Positions count bits: the two bytes present make 16, although four bytes were asked for.
    EXPECT_EQ(b.GetReadPosition(), 16);
    b.ResetReadPosition();
    EXPECT_EQ(b.ReadInt16(), 0x0201);
}

TEST(Buffer, IntegerLayout)
{
    struct Case {
        const char* name;
        void (*write)(Buffer&);
        const char* bytes;
    };
    // Integers go out lowest byte first, so 0x1234 becomes 34 12. A string carries a 16-bit length
    // in front, a byte block a 32-bit one.
    const Case cases[] = {
        {"int32 1", [](Buffer& b) { b.WriteInt32(1); }, "01000000"},
        {"int32 -2", [](Buffer& b) { b.WriteInt32(-2); }, "feffffff"},
        {"int16 0x1234", [](Buffer& b) { b.WriteInt16(0x1234); }, "3412"},
        {"bool true", [](Buffer& b) { b.WriteBool(true); }, "01"},
        {"bool false", [](Buffer& b) { b.WriteBool(false); }, "00"},
        {"string", [](Buffer& b) { b.WriteString("ab"); }, "02006162"},
        {"byte block",
         [](Buffer& b) {
             b.WriteByteVector({7, 8});
         },
         "020000000708"},
    };
    for (const Case& c : cases) {
        Buffer b;
        c.write(b);
        EXPECT_EQ(hexOf(b), c.bytes) << c.name;
        // The string case takes four bytes, two for the length and two for the text, so its write
        // position is 32.
        EXPECT_EQ(b.GetWritePosition(), 8 * b.GetDataSize()) << c.name;
    }
}

TEST(Buffer, ValuesRoundTrip)
{
    Buffer b;
    b.WriteInt32(-123456789);
    b.WriteInt16(-2);
    b.WriteBool(true);
    // Plain strings hold raw bytes: 0xFF is not valid UTF-8 and still comes back unchanged.
    b.WriteString("bytes \x01\xff");
    // Characters of one, two, three and four bytes: the stored count is 4, while 10 bytes of text
    // follow it.
    b.WriteUTF8String(KString("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"));
    b.WriteByte(0x5A);
    EXPECT_EQ(b.ReadInt32(), -123456789);
    EXPECT_EQ(b.ReadInt16(), -2);
    EXPECT_TRUE(b.ReadBool());
    EXPECT_EQ(b.ReadString(), "bytes \x01\xff");
    EXPECT_EQ(b.ReadUTF8String(), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(b.ReadByte(), 0x5A);
    EXPECT_TRUE(b.AtEnd());
}

TEST(Buffer, NegativeStringLengthReadsEmpty)
{
    // The first two bytes are 0x8000, which is -32768 as a signed 16-bit number. Only they are
    // consumed, and the three bytes after them stay unread.
    Buffer b = bufferOf("0080414243");
    EXPECT_EQ(b.ReadString(), "");
    EXPECT_EQ(b.GetReadPosition(), 16);
    b = bufferOf("0080414243");
    EXPECT_EQ(b.ReadUTF8String(), "");
    EXPECT_EQ(b.GetReadPosition(), 16);
}

TEST(Buffer, ReadUTF8String)
{
    // The hex begins with the 16-bit character count, and bytesConsumed includes those two bytes.
    struct Case {
        const char* bytes;
        const char* text;
        int64_t bytesConsumed;
    };
    // A refused character ends the string and is not consumed. In 0200 41 c080 the count takes two
    // bytes and the A one, so reading stops at byte 3 and the next read would start on c0.
    const Case cases[] = {
        {"0000", "", 2},
        {"0200 41 c080", "A", 3},                         // overlong second character stops the string
        {"0300 41 42", "AB", 4},                          // fewer bytes than characters
        {"0100 e282", "", 2},                             // sequence cut short
        {"0200 eda080 41", "", 2},                        // surrogate
        {"0100 efbfbe", "", 2},                           // U+FFFE
        {"0100 f8888080 80", "\xF8\x88\x80\x80\x80", 7},  // five-byte form is read
        {"0100 f08f8080", "", 2},                         // overlong four-byte form
        {"0100 80", "", 2},                               // continuation byte as lead
        {"0100 fc", "", 2},
        {"0200 c3a9 41",
         "\xC3\xA9"
         "A",
         5},
    };
    for (const Case& c : cases) {
        std::string hex = c.bytes;
        std::erase(hex, ' ');
        Buffer b = bufferOf(hex.c_str());
        EXPECT_EQ(b.ReadUTF8String(), c.text) << c.bytes;
        EXPECT_EQ(b.GetReadPosition(), 8 * c.bytesConsumed) << c.bytes;
    }
}

// Characters the reader refuses are written as U+FFFD, so the count always
// matches what follows and the rest of the buffer stays readable.
TEST(Buffer, WriteUTF8StringReplacesUnreadableCharacters)
{
    struct Case {
        const char* name;
        std::string text;
        const char* bytes;
    };
    // A whole bad sequence becomes a single EF BF BD. The three surrogate bytes between a and z
    // give one replacement, so the count is 3. U+10FFFF, the highest code point, is kept.
    const Case cases[] = {
        {"empty", "", "0000"},
        {"e acute", "\xC3\xA9", "0100c3a9"},
        {"surrogate", "a\xED\xA0\x80z", "030061efbfbd7a"},
        {"U+FFFE", "\xEF\xBF\xBE", "0100efbfbd"},
        {"U+FFFF", "\xEF\xBF\xBF", "0100efbfbd"},
        {"U+110000", "\xF4\x90\x80\x80", "0100efbfbd"},
        {"five-byte form", "\xF8\x88\x80\x80\x80", "0100efbfbd"},
        {"lone continuation",
         "\x80"
         "a",
         "0200efbfbd61"},
        {"cut sequence", "a\xE2\x82", "020061efbfbd"},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", "0100f48fbfbf"},
    };
    for (const Case& c : cases) {
        Buffer b;
        EXPECT_TRUE(b.WriteUTF8String(KString(c.text))) << c.name;
        // A marker behind the string shows that the reader stops exactly where the string ends.
        // Its two hex digits are cut off before the layout is compared.
        b.WriteByte(0x42);
        EXPECT_EQ(hexOf(b).substr(0, hexOf(b).size() - 2), c.bytes) << c.name;
        b.ReadUTF8String();
        EXPECT_EQ(b.ReadByte(), 0x42) << c.name;
    }
}

// Lengths are read back as signed 16-bit numbers: longer strings are refused
// instead of coming back as negative lengths.
TEST(Buffer, StringLengthLimit)
{
    struct Case {
        bool utf8;
        size_t length;
        bool written;
    };
    // 32767 is the largest signed 16-bit value. For UTF-8 the limit counts characters, not bytes:
    // 32767 two-byte characters are 65534 bytes and still pass.
    const Case cases[] = {{false, 32767, true}, {false, 32768, false}, {true, 32767, true}, {true, 32768, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.utf8 ? "characters " : "bytes ") << c.length);
        Buffer b;
        KString twoByteChars;
        for (size_t i = 0; c.utf8 && i < c.length; ++i)
            twoByteChars.append("\xC3\xA9");
        EXPECT_EQ(c.utf8 ? b.WriteUTF8String(twoByteChars) : b.WriteString(std::string(c.length, 'x')), c.written);
        if (!c.written) {
            // A refused string leaves no trace, not even its length, so whatever is written next
            // is not shifted.
            EXPECT_EQ(b.GetDataSize(), 0);
            continue;
        }
        // Each character takes two bytes, so halving the size gives the character count.
        const size_t got = c.utf8 ? b.ReadUTF8String().size() / 2 : b.ReadString().size();
        EXPECT_EQ(got, c.length);
        EXPECT_TRUE(b.AtEnd());
    }
}

TEST(Buffer, ReadBufferTo)
{
    struct Case {
        const char* name;
        const char* bytes;
        const char* target;
    };
    // A length within the limit is honoured even if the data is shorter: 10 with four bytes
    // present gives ten bytes, the last six zero. A length over the limit gives an empty block
    // instead.
    const Case cases[] = {
        {"whole block", "03000000 0a0b0c ff", "0a0b0c"},
        {"short block reads zeros", "0a000000 01020304", "01020304000000000000"},
        {"empty block", "00000000", ""},
        {"length over the limit", "ffffffff 0102", ""},
        {"length past the limit", "01000010 0102", ""},  // 256 MiB + 1
    };
    for (const Case& c : cases) {
        std::string hex = c.bytes;
        std::erase(hex, ' ');
        Buffer b = bufferOf(hex.c_str());
        // The target starts with one byte already read, which shows that its old content is
        // replaced and its read position returns to 0.
        Buffer target = bufferOf("99");
        target.ReadByte();
        b.ReadBufferTo(target);
        EXPECT_EQ(hexOf(target), c.target) << c.name;
        EXPECT_EQ(target.GetReadPosition(), 0) << c.name;
    }
}

TEST(Buffer, ReadBufferToHonoursTheBlockLimitSetting)
{
    const uint32_t before = Buffer::GetMaxBlockSize();
    EXPECT_EQ(before, 256u * 1024 * 1024);
    Buffer::SetMaxBlockSize(2);
    // Two blocks, of length 2 and length 3. With the limit at 2 the first is read whole, since the
    // limit itself is allowed, and the second comes back empty.
    Buffer b = bufferOf("020000000102030000000102");
    EXPECT_EQ(b.ReadBuffer().GetDataSize(), 2);
    EXPECT_EQ(b.ReadBuffer().GetDataSize(), 0);
    Buffer::SetMaxBlockSize(before);
}

TEST(Buffer, NestedBuffersAndSelfRead)
{
    Buffer inner;
    inner.WriteInt32(77);
    Buffer outer;
    outer.WriteBuffer(inner);
    outer.WriteBuffer(outer);  // a block of its own bytes so far
    Buffer back = outer.ReadBuffer();
    EXPECT_EQ(back.ReadInt32(), 77);
    // The block still unread has length 8 and holds what the outer buffer contained before it was
    // written into itself: length 4 and the number 77, which is 4d. Source and target are the same
    // object, so the block must survive the replacement of the content it is read from.
    outer.ReadBufferTo(outer);
    EXPECT_EQ(hexOf(outer), "040000004d000000");
}

TEST(Buffer, SetDataBelowTheWritePositionStaysInBounds)
{
    Buffer b;
    // Eight bytes are written before the content shrinks to two, so a write position kept from
    // before would lie past the end. The checksum must agree with one taken over exactly the
    // reported size.
    b.WriteBytes("abcdefgh", 8);
    b.SetData("xy", 2);
    b.WriteByte('z');
    ASSERT_LE(b.GetDataSize(), 3);
    EXPECT_EQ(b.ComputeCRC32(0), Opal::UpdateCRC32(0, b.GetData(), size_t(b.GetDataSize())));
    b.Clear();
    EXPECT_EQ(b.GetDataSize(), 0);
    EXPECT_EQ(b.GetWritePosition(), 0);
}

TEST(Buffer, CRC32)
{
    const std::string digits = "123456789";
    const auto* p = reinterpret_cast<const uint8_t*>(digits.data());
    // The first argument is the running value. No bytes return it unchanged, and 4 bytes followed
    // by 5 give the same result as all 9 at once.
    EXPECT_EQ(Opal::UpdateCRC32(0, p, 9), 0x89A1897Fu);
    EXPECT_EQ(Opal::UpdateCRC32(0xFFFFFFFF, p, 9), 0x0376E6E7u);
    EXPECT_EQ(Opal::UpdateCRC32(0x12345678, p, 0), 0x12345678u);
    EXPECT_EQ(Opal::UpdateCRC32(Opal::UpdateCRC32(0, p, 4), p + 4, 5), 0x89A1897Fu);
    Buffer b;
    b.WriteBytes(digits.data(), 9);
    EXPECT_EQ(b.ComputeCRC32(0xFFFFFFFF), 0x0376E6E7u);
}

// The enciphered text form: base64 of AES-128-ECB over the zero-padded
// content. The literal is `openssl enc -aes-128-ecb -nopad` with the key
// "store-key" plus seven spaces, piped through `base64 -w0`; the digest is
// its `md5sum`.
TEST(Buffer, EncryptMatchesReferenceAndDecryptRestores)
{
    // These 24 bytes are padded to 32, two cipher blocks, which base64 turns into 44 characters.
    const std::string json = "{\"coins\":120,\"hearts\":5}";
    Buffer b;
    b.WriteBytes(json.data(), int(json.size()));
    const KString digest = b.Encrypt("store-key");
    const std::string text(reinterpret_cast<const char*>(b.GetData()), size_t(b.GetDataSize()));
    EXPECT_EQ(text, "BXrvJ8FYhVKyjSVgDq2sOGFm0SGlqWQ5QV/i+rbzj7M=");
    EXPECT_EQ(digest, "fd8a1cfa1abd8477f2ea3fb29ff8b749");

    // Decrypt returns the same digest as Encrypt did. The original length is not restored, so
    // eight zero bytes remain behind the text.
    EXPECT_EQ(b.Decrypt("store-key"), digest);
    std::string expected = json;
    expected.resize(32, '\0');
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.GetData()), size_t(b.GetDataSize())), expected);
}

TEST(Buffer, EncryptRoundTripPadsToSixteen)
{
    // Sizes around the block border: 15 and 16 both give 16, 17 gives 32 and 100 gives 112. A
    // whole multiple of 16 gets no extra block.
    for (int n : {1, 15, 16, 17, 100}) {
        Buffer b;
        // Values start at 1, so padding zeros cannot be mistaken for content.
        for (int i = 0; i < n; ++i)
            b.WriteByte(uint8_t(i + 1));
        const KString a = b.Encrypt("k");
        EXPECT_EQ(b.Decrypt("k"), a) << n;
        EXPECT_EQ(b.GetDataSize(), (n + 15) / 16 * 16) << n;
        for (int i = 0; i < b.GetDataSize(); ++i)
            EXPECT_EQ(b.GetData()[i], i < n ? i + 1 : 0) << n << " at " << i;
    }
}

TEST(Buffer, DecryptOfBadTextEmptiesTheBuffer)
{
    const char* cases[] = {
        "%%%%",  // no base64 character
        "YWJj",  // three bytes: no whole cipher block
        "",
    };
    for (const char* text : cases) {
        Buffer b;
        b.SetData(text, int(std::strlen(text)));
        // Text that cannot be deciphered must not stay in the buffer: a size of 0 is how the
        // failure shows.
        b.Decrypt("k");
        EXPECT_EQ(b.GetDataSize(), 0) << text;
    }
    Buffer empty;
    empty.Encrypt("k");
    EXPECT_EQ(empty.GetDataSize(), 0);
}

}  // namespace
