/*
 * Checks the binary UBJ form byte for byte: writer output is compared with hand-built byte
 * strings, then parsed again, and the reader is also fed layouts made by hand. A key is a length
 * and its characters, while a string value has an S marker in front. Numbers of several bytes are
 * stored highest byte first. Failed parses give null and are told apart by their log message, so
 * those tests open a ScratchFolder first.
 */
#include <gtest/gtest.h>

#include <memory>

#include "sources/opal/document/DOM.h"
#include "tests/sources/opal/document/DocTestSupport.h"

using namespace Opal;
using doctest_support::BufferBytes;
using doctest_support::BufferOf;
using doctest_support::ScratchFolder;

namespace {
// Null when the bytes do not parse.
std::unique_ptr<DOMDoc> ParseUbj(const std::string& bytes)
{
    Buffer b = BufferOf(bytes);
    return std::unique_ptr<DOMDoc>(DOMDoc::FromBufferByType(b, DOMDOC_UBJ));
}
// Takes ints so that marker letters and values above 127, such as 0xFB, fit in one list; each is
// cut to a byte. Zero bytes are kept, which a plain C string would end at.
std::string S(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += static_cast<char>(b);
    return s;
}
}  // namespace

TEST(UbjForm, IntegerMarkers)
{
    // The marker follows the value: 5 takes one byte after i, 200 one after U, 40000 four after l.
    // The lowest values move up a size: -128 is written in two bytes after I, and INT32_MIN in
    // eight after L.
    struct Case {
        int value;
        std::string encoded;
    } cases[] = {
        {5, S({'i', 5})},
        {-5, S({'i', 0xFB})},
        {-128, S({'I', 0xFF, 0x80})},
        {200, S({'U', 0xC8})},
        {40000, S({'l', 0x00, 0x00, 0x9C, 0x40})},
        {-40000, S({'l', 0xFF, 0xFF, 0x63, 0xC0})},
        {INT32_MIN, S({'L', 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        std::unique_ptr<DOMWriter> w(CreateDOMWriter(DOMDOC_UBJ));
        w->StartElement("E");
        w->WriteAttribute("v", c.value);
        w->StopElement();
        w->Flush();
        std::string bytes = BufferBytes(w->GetBuffer());
        // The outer braces are the document itself and the inner ones element E, hence the two
        // closing braces.
        EXPECT_EQ(S({'{', 'i', 1, 'E', '{', 'i', 1, 'v'}) + c.encoded + "}}", bytes) << c.value;
        auto doc = ParseUbj(bytes);
        ASSERT_TRUE(doc);
        EXPECT_EQ(c.value, doc->GetRoot().FindChild("E").FindAttribute("v").AsInt(0)) << c.value;
    }
}

TEST(UbjForm, WriterLayout)
{
    std::unique_ptr<DOMWriter> w(CreateDOMWriter(DOMDOC_UBJ));
    // With no element written, the document is still a complete, empty object.
    w->Flush();
    EXPECT_EQ("{}", BufferBytes(w->GetBuffer()));
    // Without this, the next element would not start from a clean buffer and the exact comparison
    // below would fail.
    w->Reset();
    w->StartElement("Integer");
    w->WriteAttribute("id", "x");
    w->WriteAttribute("b", true);
    w->WriteAttribute("f", 1.0f);
    w->WriteText("5");
    w->WriteCDATA({'z'});
    w->StopElement();
    w->Flush();
    // True is the bare marker T with no data after it, and 1.0f is d with the bytes 3F 80 00 00.
    // Text and CDATA are both S strings, so only their keys, $ and _$, tell them apart.
    EXPECT_EQ(S({'{', 'i', 7}) + "Integer{" + S({'i', 2}) + "idS" + S({'i', 1}) + "x" + S({'i', 1}) + "bT" +
                  S({'i', 1, 'f', 'd', 0x3F, 0x80, 0, 0, 'i', 1}) + "$S" + S({'i', 1}) + "5" + S({'i', 2}) + "_$S" +
                  S({'i', 1}) + "z}}",
              BufferBytes(w->GetBuffer()));
    auto doc = ParseUbj(BufferBytes(w->GetBuffer()));
    ASSERT_TRUE(doc);
    DOMNodeIterator e = doc->GetRoot().FindChild("integer");
    EXPECT_EQ("x", std::string(e.FindAttribute("id").GetString()));
    EXPECT_TRUE(e.FindAttribute("b").AsBool(false));
    EXPECT_EQ(1.0f, e.FindAttribute("f").AsFloat(0));
    EXPECT_EQ("5", std::string(e.GetText()));
}

TEST(UbjForm, TextWithEntitiesRoundTrips)
{
    std::unique_ptr<DOMWriter> w(CreateDOMWriter(DOMDOC_UBJ));
    w->StartElement("T");
    w->WriteText("a<b & \"c\"\n  d");
    w->StopElement();
    w->Flush();
    // The stored bytes hold the escaped text; the reader turns the entities back.
    EXPECT_NE(std::string::npos, BufferBytes(w->GetBuffer()).find("&lt;"));
    auto doc = ParseUbj(BufferBytes(w->GetBuffer()));
    ASSERT_TRUE(doc);
    EXPECT_EQ("a<b & \"c\"\n  d", std::string(doc->GetRoot().FindChild("T").GetText()));
}

TEST(UbjForm, ReaderContainers)
{
    // A count ends the object by itself: with count 1, the entry b is never read. With a type
    // given, values lose their marker but keys keep their length, so a is followed by a bare 3.
    // The N gives no value, so a is still waiting when the name b arrives and takes it as its
    // value. Of the eight bytes after L, the low four remain, which gives 2.
    struct Case {
        const char* what;
        std::string bytes;
        const char* expected;  // attributes of the document node, name=value
    } cases[] = {
        {"no final brace", S({'{', 'i', 1, 'a', 'i', 1}), "a=1;"},
        {"counted object", S({'{', '#', 'i', 1, 'i', 1, 'a', 'i', 1, 'i', 1, 'b', 'i', 2}), "a=1;"},
        {"typed counted", S({'{', '$', 'i', '#', 'i', 2, 'i', 1, 'a', 3, 'i', 1, 'b', 4}), "a=3;b=4;"},
        {"no-op value", S({'{', 'i', 1, 'a', 'N', 'i', 1, 'b', 'Z', '}'}), "a=b;=null;"},
        {"char and big", S({'{', 'i', 1, 'c', 'C', 'x', 'i', 1, 'L', 'L', 0, 0, 0, 1, 0, 0, 0, 2, '}'}), "c=x;L=2;"},
        {"huge count, short input", S({'{', '#', 'l', 0x7F, 0xFF, 0xFF, 0xFF, 'i', 1, 'a', 'T'}), "a=true;"},
        {"huge zero-size array",
         S({'{', 'i', 1, 'a', '[', '$', 'Z', '#', 'l', 0x7F, 0xFF, 0xFF, 0xFF, 'i', 1, 'b', 'T'}), "b=true;"},
    };
    // Both huge counts are 2147483647. The object simply stops where the input does. Array items
    // of type Z take up no bytes, so the input's end cannot stop that loop, and b must still be
    // read after it.
    for (const Case& c : cases) {
        auto doc = ParseUbj(c.bytes);
        ASSERT_TRUE(doc) << c.what;
        std::string got;
        DOMNodeIterator root = doc->GetRoot();
        for (DOMAttributeIterator a = root.AttributesBegin(); a != root.AttributesEnd(); ++a) {
            got += std::string(a.GetName()) + "=" + std::string(a.GetString()) + ";";
        }
        EXPECT_EQ(c.expected, got) << c.what;
    }
}

TEST(UbjForm, ArraysBecomeCdataAndCdataIsFollowedCorrectly)
{
    // E holds an array under k, CDATA "hi" under _$, and a = 9.
    std::string bytes = S({'{', 'i', 1,   'E', '{', 'i', 1,   'k', '[', 'i', 1,   'i', 2, ']', 'i',
                           2,   '_', '$', 'S', 'i', 2,   'h', 'i', 'i', 1,   'a', 'i', 9, '}', '}'});
    auto doc = ParseUbj(bytes);
    ASSERT_TRUE(doc);
    DOMNodeIterator e = doc->GetRoot().FindChild("E");
    DOMNodeIterator first = e.ChildrenBegin();
    EXPECT_EQ(DOMNODE_CDATA, first.GetType());
    DOMBytes raw = first.GetCDATA();
    // The array is kept as raw bytes, markers included, without its brackets.
    EXPECT_EQ(S({'i', 1, 'i', 2}), std::string(raw.begin(), raw.end()));
    ++first;
    raw = first.GetCDATA();
    EXPECT_EQ("hi", std::string(raw.begin(), raw.end()));
    EXPECT_FALSE(e.FindAttribute("k").IsPresent());  // the array's key is dropped
    // Finding a shows that the reader resumed at the right byte after both CDATA pieces.
    EXPECT_EQ(9, e.FindAttribute("a").AsInt(0));
}

TEST(UbjForm, ReaderErrors)
{
    ScratchFolder dir;
    struct Case {
        std::string bytes;
        const char* message;
    } cases[] = {
        {S({'{', 'i', 1, 'E', '{', '$', 'i', 'i', 1}),
         "Error Parsing XJSN Buffer: XUBJParser::CheckContainerParams:  Container Type Specified, Missing COUNT. in "
         "context: ::E"},
        {S({'{', 'i', 1, 'a', 'Q'}), "XUBJParser::ReadUnTypedValue:  INVALID TYPE."},
        {S({'{', 'i', 9, 'a'}), "XUBJParser::ReadString: Unexpected End Of Buffer"},
        {S({'{', '$', 'Q', '#', 'i', 1, 'i', 1, 'a'}), "XUBJParser::ReadTypedValue: Unknown Type: Q"},
        {"[", "Error Parsing XJSN Buffer: "},
    };
    // The log prefix says XJSN for this binary form too. The third input announces nine characters
    // but holds one, and the first gives a type with no count, which is refused inside E.
    for (const Case& c : cases) {
        EXPECT_EQ(nullptr, ParseUbj(c.bytes).get());
        EXPECT_NE(std::string::npos, dir.Log().find(c.message)) << c.message << "\n" << dir.Log();
    }
}

TEST(UbjForm, NestingIsLimited)
{
    ScratchFolder dir;
    // The closing braces are left out on purpose: a missing final brace is accepted, so the null
    // result comes from the depth.
    std::string deep = "{";
    for (int i = 0; i < 2000; ++i)
        deep += S({'i', 1, 'n', '{'});
    EXPECT_EQ(nullptr, ParseUbj(deep).get());
    // Arrays become raw CDATA instead of nested elements, so their depth needs its own check.
    std::string arrays = "{" + S({'i', 1, 'a'}) + std::string(100000, '[');
    EXPECT_EQ(nullptr, ParseUbj(arrays).get());
    EXPECT_NE(std::string::npos, dir.Log().find("512")) << dir.Log();
}
