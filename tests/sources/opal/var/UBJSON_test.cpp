/*
 * Checks the UBJSON writer and reader, first each against fixed bytes or values, then one against
 * the other, and last the reader on bad input. The fixed bytes matter because a round trip alone
 * would miss a mistake made the same way on both sides. Scalars travel inside a one-element array,
 * since a root that is not a container is neither written nor read. Failures show up twice: as
 * error text in the parser's context, and as an empty value from the plain read function.
 */
#include "sources/opal/var/UBJSON.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Opal;
using Bytes = std::vector<uint8_t>;

Bytes Write(const OpalVar& v)
{
    // The bytes are copied out because the buffer is destroyed when this function returns.
    const Buffer b = OpalVarToUBJBuffer(v);
    return Bytes(b.GetData(), b.GetData() + b.GetDataSize());
}

OpalVar Read(const Bytes& bytes)
{
    return UBJBytesToOpalVar(bytes.data(), bytes.size());
}

// Bytes of "[" + value (an array holding the one value).
Bytes InArray(const Bytes& value)
{
    // "#" announces a count, here the int8 1. A counted array has no closing "]", so nothing is
    // added after the value.
    Bytes b{'[', '#', 'i', 1};
    b.insert(b.end(), value.begin(), value.end());
    return b;
}

TEST(UBJSON, ExactBytes)
{
    OpalVar map;
    OpalVarMember(map, "a") = 1;
    // In order: "{", "#", count i 1, key length i 1, "a", value i 1. The key has no "S" marker, as
    // a key must be a string.
    EXPECT_EQ(Write(map), (Bytes{0x7B, 0x23, 0x69, 0x01, 0x69, 0x01, 0x61, 0x69, 0x01}));
    // Empty containers are written without a count and so need their closing bracket.
    EXPECT_EQ(Write(OpalVar(OpalVarMap())), (Bytes{'{', '}'}));
    EXPECT_EQ(Write(OpalVar(OpalVarArray())), (Bytes{'[', ']'}));

    // The writer takes the smallest type that fits, with the high byte first: 255 fits U, -200
    // needs I (0xFF38), and 40000 is beyond int16 and needs l (0x00009C40). UINT64_MAX is written
    // as the signed value -1, hence the single byte 0xFF.
    const struct {
        OpalVar value;
        Bytes bytes;
    } scalars[] = {
        {OpalVar(-1), {'i', 0xFF}},
        {OpalVar(127), {'i', 0x7F}},
        {OpalVar(255), {'U', 0xFF}},
        {OpalVar(-200), {'I', 0xFF, 0x38}},
        {OpalVar(40000), {'l', 0x00, 0x00, 0x9C, 0x40}},
        {OpalVar(int64_t(5000000000)), {'L', 0x00, 0x00, 0x00, 0x01, 0x2A, 0x05, 0xF2, 0x00}},
        {OpalVar(uint64_t(UINT64_MAX)), {'i', 0xFF}},
        {OpalVar(0.5f), {'d', 0x3F, 0x00, 0x00, 0x00}},
        {OpalVar(true), {'T'}},
        {OpalVar(), {'Z'}},
        {OpalVar("hi"), {'S', 'i', 2, 'h', 'i'}},
    };
    for (const auto& c : scalars)
        EXPECT_EQ(Write(OpalVar(OpalVarArray{c.value})), InArray(c.bytes));
}

TEST(UBJSON, ReadsBack)
{
    // The two columns differ where the format loses something: unsigned values come back signed,
    // and a KString comes back as a std::string.
    const struct {
        OpalVar written;
        OpalVar read;
    } cases[] = {
        {OpalVar(-1), OpalVar(-1)},
        {OpalVar(-200), OpalVar(-200)},
        {OpalVar(int64_t(5000000000)), OpalVar(int64_t(5000000000))},
        {OpalVar(uint64_t(UINT64_MAX)), OpalVar(-1)},
        {OpalVar(uint64_t(1) << 63), OpalVar(INT64_MIN)},  // uint64 from 2^63 comes back negative
        {OpalVar(0.5f), OpalVar(0.5f)},
        {OpalVar(KString("k")), OpalVar(std::string("k"))},
        {OpalVar(OpalVarMap()), OpalVar(OpalVarMap())},
        {OpalVar(OpalVarArray()), OpalVar(OpalVarArray())},
    };
    for (const auto& c : cases) {
        const OpalVar back = Read(Write(OpalVar(OpalVarArray{c.written})));
        EXPECT_TRUE(back == OpalVar(OpalVarArray{c.read}));
    }
}

TEST(UBJSON, TreeRoundTripInKeyOrder)
{
    OpalVar v;
    OpalVarMember(v, "b") = OpalVarArray{1, std::string("two"), 3.5f, OpalVar()};
    // Added after "b" but written before it, because the map is kept in key order.
    OpalVarMember(v, "A") = false;
    OpalVarMember(OpalVarMember(v, "c"), "d") = int64_t(-5000000000);
    const Bytes bytes = Write(v);
    // Stops the test before index 6 is read from an output that is too short.
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes[6], 'A');  // "{" "#" i 3, key length i 1, then the first key
    EXPECT_TRUE(Read(bytes) == v);
}

TEST(UBJSON, ReaderMarkers)
{
    // In "NoOpNotCounted" the "N" is skipped without using up the count of 1, so "T" is the
    // element. In "Typed" the type is given once and the elements 5 and 6 follow without markers.
    // "H" numbers stay text, so "12" is a string. The count in "CountFromLowBits" has its top byte
    // set, yet one element is read.
    const struct {
        const char* name;
        Bytes bytes;
        OpalVar expected;
    } cases[] = {
        {"Uncounted", {'[', 'i', 1, 'U', 200, ']'}, OpalVar(OpalVarArray{1, 200})},
        {"NoOpNotCounted", {'[', '#', 'i', 1, 'N', 'T'}, OpalVar(OpalVarArray{true})},
        {"Typed", {'[', '$', 'i', '#', 'i', 2, 5, 6}, OpalVar(OpalVarArray{5, 6})},
        {"Int16And32", {'[', 'I', 0x01, 0x00, 'l', 0xFF, 0xFF, 0xFF, 0xFE, ']'}, OpalVar(OpalVarArray{256, -2})},
        {"Double", {'[', 'D', 0x3F, 0xF8, 0, 0, 0, 0, 0, 0, ']'}, OpalVar(OpalVarArray{1.5f})},
        {"CharAndHigh",
         {'[', 'C', 'x', 'H', 'i', 2, '1', '2', ']'},
         OpalVar(OpalVarArray{std::string("x"), std::string("12")})},
        {"ObjectUncounted",
         {'{', 'i', 1, 'k', 'F', '}'},
         [] {
             OpalVar m;
             OpalVarMember(m, "k") = false;
             return m;
         }()},
        {"FirstKeyWins",
         {'{', 'i', 1, 'k', 'i', 1, 'i', 1, 'K', 'i', 2, '}'},
         [] {
             // "k" and "K" are the same key; the 2 is read past but not stored.
             OpalVar m;
             OpalVarMember(m, "k") = 1;
             return m;
         }()},
        {"CountFromLowBits", {'[', '#', 'L', 0xFF, 0, 0, 0, 0, 0, 0, 1, 'Z'}, OpalVar(OpalVarArray{OpalVar()})},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(Read(c.bytes) == c.expected) << c.name;
}

TEST(UBJSON, BadInputGivesAnEmptyValue)
{
    // The first two rows fail without any error text. A length byte of 0xFF is -1 and is reported
    // like a string that runs past the end. Typed nulls and trues take no bytes, so the end of the
    // data cannot stop a huge count of them, and an allowance does so instead. In "ManyTypedNulls"
    // each array has 40000 elements (0x9C40), and the sum of 80000 is too much.
    const struct {
        const char* name;
        Bytes bytes;
        const char* error;
    } cases[] = {
        {"NotAContainer", {'i', 1}, ""},
        {"Empty", {}, ""},
        {"CutCountedArray", {'[', '#', 'i', 3, 'i', 1, 'i'}, "UBJParser: Unexpected End Of Buffer"},
        {"CutUncounted", {'[', 'T'}, "UBJParser: Unexpected End Of Buffer"},
        {"TypeWithoutCount",
         {'[', '$', 'i', 'i', 1},
         "UBJParser::CheckContainerParams:  Container Type Specified, Missing COUNT."},
        {"BadMarker", {'[', 'x', ']'}, "UBJParser::ReadUnTypedValue:  INVALID TYPE."},
        {"BadType", {'[', '$', 'x', '#', 'i', 1, 0}, "UBJParser::ReadTypedValue: Unknown Type: x"},
        {"LongString", {'[', 'S', 'i', 9, 'a', ']'}, "UBJParser::ReadString: Unexpected End Of Buffer"},
        {"NegativeLength", {'[', 'S', 'i', 0xFF, ']'}, "UBJParser::ReadString: Unexpected End Of Buffer"},
        {"HugeCountNoBytes", {'[', '#', 'l', 0x7F, 0xFF, 0xFF, 0xFF}, "UBJParser: Unexpected End Of Buffer"},
        {"HugeTypedNulls", {'[', '$', 'Z', '#', 'l', 0x7F, 0xFF, 0xFF, 0xFF}, "UBJParser: Container count too large."},
        // Side by side, small typed containers share the one allowance.
        {"ManyTypedNulls",
         {'[', '[', '$', 'Z', '#', 'l', 0, 0, 0x9C, 0x40, '[', '$', 'T', '#', 'l', 0, 0, 0x9C, 0x40, ']'},
         "UBJParser: Container count too large."},
    };
    for (const auto& c : cases) {
        // The parser leaves its error text in this context, so each row gets a new one.
        OpalJSONParser context;
        UBJParser parser(context);
        EXPECT_FALSE(parser.Parse(c.bytes.data(), c.bytes.size())) << c.name;
        EXPECT_EQ(context.GetError(), c.error) << c.name;
        // Elements read before the failure are not handed out: "CutCountedArray" has already read
        // a 1 when the data ends.
        EXPECT_TRUE(OpalVarIsEmpty(Read(c.bytes))) << c.name;
    }
}

TEST(UBJSON, TypedEmptyElementsUpToTheAllowanceRead)
{
    // 40000 nulls and 25536 trues: 65536 in all.
    const Bytes bytes = {'[', '[', '$', 'Z', '#', 'l', 0, 0,    0x9C, 0x40,
                         '[', '$', 'T', '#', 'l', 0,   0, 0x63, 0xC0, ']'};
    // This total of 65536 reads while the 80000 of "ManyTypedNulls" fails, so the allowance lies
    // from 65536 up to 79999.
    const OpalVar v = Read(bytes);
    ASSERT_TRUE(OpalVarIsArray(v));
    const OpalVarArray& outer = OpalVarAsArray(v);
    ASSERT_EQ(outer.size(), 2u);
    EXPECT_EQ(OpalVarAsArray(outer[0]).size(), 40000u);
    EXPECT_EQ(OpalVarAsArray(outer[1]).size(), 25536u);
}

TEST(UBJSON, NestingIsLimited)
{
    // The first depth is the deepest that reads and the next is one too many. At 100000 the parser
    // has to give up at its limit instead of following the nesting all the way down.
    for (int depth : {UBJParser::kMaxDepth, UBJParser::kMaxDepth + 1, 100000}) {
        // A depth of 3 gives "[[[]]]": well formed, so depth is the one reason to refuse it.
        Bytes bytes(static_cast<std::size_t>(depth), '[');
        bytes.insert(bytes.end(), static_cast<std::size_t>(depth), ']');
        const OpalVar v = Read(bytes);
        EXPECT_EQ(OpalVarIsArray(v), depth <= UBJParser::kMaxDepth) << depth;
    }
}

TEST(UBJSON, NonContainerRootIsNotWritten)
{
    // The writer reports this case by giving no bytes at all.
    EXPECT_TRUE(Write(OpalVar(5)).empty());
}

}  // namespace
