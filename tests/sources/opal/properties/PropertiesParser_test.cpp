/*
 * Checks that tables of properties survive the way into a document and back, and what the reader
 * does with text that is wrong, absent or cut short. Input comes as XML text, as nodes, as raw
 * bytes or as files, whose names decide the form. The reading tests compare typed values and the
 * log lines about refused entries. The writing tests pin exact bytes where the layout matters and
 * otherwise save, load and compare, in places twice, so that a change which shows only on a second
 * save is caught too.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "sources/opal/document/DOM.h"
#include "sources/opal/properties/PropertiesParser.h"
#include "sources/opal/properties/PropertiesWriter.h"
#include "tests/sources/opal/document/DocTestSupport.h"
#include "tests/support/log/LogCapture.h"

using namespace Opal;
using doctest_support::BufferBytes;
using doctest_support::BufferOf;
using doctest_support::ScratchFolder;

namespace {

// Reads a "Properties" document given as XML text.
bool ReadXml(const std::string& xml, Properties& p)
{
    Buffer b = BufferOf(xml);
    std::unique_ptr<DOMDoc> doc(DOMDoc::FromBufferByType(b, DOMDOC_XML));
    if (!doc)
        return false;
    // A document without that node gives an invalid iterator, for which ParseDOM reads nothing and
    // returns true. A true result alone thus does not prove that entries were read.
    return PropertiesParser(&p).ParseDOM(doc->GetRoot().FindChild("Properties"));
}

int DOMDocKind(const std::string& extension)
{
    // The lookup takes a file name, so a stem is put before the bare extension.
    return DOMDoc::TypeFromExtension("x." + extension);
}

// Has every kind of entry, with markup characters, UTF-8, a negative number and names of mixed
// case. The float 0.5 is exact both in binary and in six decimals, so tables can be compared for
// equality after any form.
Properties Sample()
{
    Properties p;
    p.SetInteger("Zeta", -3);
    p.SetInteger("alpha", 42);
    p.SetBoolean("on", true);
    p.SetBoolean("off", false);
    p.SetFloat("half", 0.5f);
    p.SetString("text", "a < b & \"c\" 'd'");
    p.SetString("utf", "\xC3\xA9t\xC3\xA9");
    p.SetStringVector("names", {"a", "b<c"});
    p.SetStringSet("tags", {"b", "A"});
    return p;
}

}  // namespace

TEST(PropertiesReading, DocumentEntries)
{
    ScratchFolder dir;
    Properties p;
    ASSERT_TRUE(
        ReadXml("<Properties>"
                "<String id='s1' value='x'>y</String><String id='s2' value='x'/><String id='s3'/>"
                "<String id='s4'><![CDATA[raw]]></String><String id='S1'>z</String>"
                "<Integer id='i1'>7.9</Integer><Integer id='i2'>-7.9</Integer><integer id='i3' value='2*3'/>"
                "<Float id='f'>1.5</Float>"
                "<Boolean id='b1'>yes</Boolean><Boolean id='b2'>no</Boolean><Boolean id='b3'>0</Boolean>"
                "<Boolean id='b4' value='true'/>"
                "<Set id='set'>a, b;;c</Set><Set id='set2'>x</Set><Set id='SET2'>y z</Set>"
                "<StringArray id='arr'><String>one</String><Other/><String>t&amp;wo</String></StringArray>"
                "<Unknown id='u'/>"
                "</Properties>",
                p));
    // Names ignore case, so the later S1 replaces s1.
    EXPECT_EQ("z", std::string(p.GetString("s1")));
    EXPECT_EQ("x", std::string(p.GetString("s2")));
    // Neither makes an entry: s3 states no value, and the CDATA section in s4 does not count as
    // one.
    EXPECT_EQ(0u, p.Strings().count("s3"));
    EXPECT_EQ(0u, p.Strings().count("s4"));
    // Fractions are cut toward zero and not rounded, so 7.9 gives 7 and -7.9 gives -7. The value
    // 2*3 is worked out as a formula, and the lower case of its tag makes no difference.
    EXPECT_EQ(7, p.GetInteger("i1"));
    EXPECT_EQ(-7, p.GetInteger("i2"));
    EXPECT_EQ(6, p.GetInteger("i3"));
    EXPECT_EQ(1.5f, p.GetFloat("f"));
    // Each default is the opposite of the value expected, so an entry that was not read fails its
    // check.
    EXPECT_TRUE(p.GetBoolean("b1", false));
    EXPECT_FALSE(p.GetBoolean("b2", true));
    EXPECT_FALSE(p.GetBoolean("b3", true));
    EXPECT_TRUE(p.GetBoolean("b4", false));
    // Commas, semicolons and blanks all separate members, and the empty piece between two
    // semicolons is dropped. SET2 replaces set2 as a whole; the old member x is not merged in.
    EXPECT_EQ((Properties::StringSet{"a", "b", "c"}), p.GetStringSet("set"));
    EXPECT_EQ((Properties::StringSet{"y", "z"}), p.GetStringSet("set2"));
    // The foreign element between the strings is passed over without ending the list.
    EXPECT_EQ((Properties::StringList{"one", "t&wo"}), p.GetStringVector("arr"));
}

TEST(PropertiesReading, DocumentFailures)
{
    // Needed for its log only; no file is written here.
    ScratchFolder dir;
    // An entry without an id makes the whole read fail, whereas a document without entries
    // succeeds.
    struct Case {
        const char* xml;
        const char* message;  // nullptr: true expected
    } cases[] = {
        {"<Properties/>", nullptr},
        {"<Properties><String value='x'/></Properties>", "String Node Missing [id] attribute"},
        {"<Properties><Boolean/></Properties>", "Boolean Node Missing [id] attribute"},
        {"<Properties><Set/></Properties>", "String Node Missing [id] attribute"},
    };
    for (const Case& c : cases) {
        Properties p;
        EXPECT_EQ(c.message == nullptr, ReadXml(c.xml, p)) << c.xml;
        if (c.message) {
            EXPECT_NE(std::string::npos, dir.Log().find(std::string("Opal::PropertiesParser: ERROR: ") + c.message))
                << c.message;
        }
    }
}

// A layout without a "properties" child hands over an empty iterator; a
// node without children reads nothing. Both return at once (the reading runs
// in a child process with an alarm, so a loop that never ends fails the test
// instead of hanging it).
TEST(PropertiesReading, MissingOrChildlessNodeReturnsAtOnce)
{
    for (const char* form : {"xml", "xjsn", "ubj"}) {
        SCOPED_TRACE(form);
        std::unique_ptr<DOMWriter> w(CreateDOMWriter(DOMDocKind(form)));
        w->StartElement("Layout");
        w->StartElement("Properties");
        w->StopElement();
        w->StopElement();
        ASSERT_TRUE(w->Flush());
        std::unique_ptr<DOMDoc> doc(DOMDoc::FromBufferByType(w->GetBuffer(), DOMDocKind(form)));
        ASSERT_TRUE(doc);
        const DOMNodeIterator layout = doc->GetRoot().FindChild("Layout");
        ASSERT_TRUE(layout.IsValid());
        // The child exits with 0 only if all three reads return true and no integer turned up.
        // When the alarm fires after ten seconds the child dies by a signal, which is no exit
        // code, so a hang counts as a failure.
        EXPECT_EXIT(
            {
                alarm(10);
                Properties p;
                PropertiesParser parser(&p);
                const bool ok = parser.ParseDOM(layout.FindChild("properties")) &&
                                parser.ParseDOM(layout.FindChild("missing")) && parser.ParseDOM(DOMNodeIterator()) &&
                                p.Integers().empty();
                std::exit(ok ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// Integers are read exactly when their text is a plain decimal number; other
// texts are still formulas.
TEST(PropertiesReading, IntegersReadExactly)
{
    ScratchFolder dir;
    // Chosen to expose a detour through float. 16777217 is 2 to the 24th plus 1, the first whole
    // number a float cannot hold, and 1700000001 would come back as 1700000000. The two limits
    // check the ends of the range.
    const int values[] = {1700000001, -1700000001, 16777217, INT32_MAX, INT32_MIN, 0, -1};
    for (const char* name : {"p.xml", "p.xjsn"}) {
        Properties source;
        // Each entry is named after its own value, so the loop that reads them back can build the
        // same name again.
        for (int v : values)
            source.SetInteger(KString("n") + KString::fromInt(v, 10), v);
        ASSERT_TRUE(PropertiesWriter(&source).WritePropertiesFile(dir.Path(name))) << name;
        Properties back;
        ASSERT_TRUE(PropertiesParser(&back).ParsePropertiesFile(dir.Path(name))) << name;
        for (int v : values)
            EXPECT_EQ(v, back.GetInteger(KString("n") + KString::fromInt(v, 10))) << name << " " << v;
    }
    Properties p;
    ASSERT_TRUE(
        ReadXml("<Properties><Integer id='c'>2*600000000</Integer><Integer id='d'> 12</Integer>"
                "<Integer id='e'>-2147483648</Integer></Properties>",
                p));
    // The product is a multiple of 128, the step between floats of this size, so it comes out
    // exact even if the formula is worked out in float.
    EXPECT_EQ(1200000000, p.GetInteger("c"));
    EXPECT_EQ(12, p.GetInteger("d"));
    // The smallest int has no positive counterpart: taking the digits first as an int and negating
    // them afterwards would overflow.
    EXPECT_EQ(INT32_MIN, p.GetInteger("e"));
}

// An integer read from a document keeps its text as written.
TEST(PropertiesReading, IntegersKeepTheTextTheyWereReadFrom)
{
    const struct {
        const char* name;
        const char* text;
        int value;
    } cases[] = {
        {"plain", "500", 500},
        {"zero", "0", 0},
        {"formulaZero", "2-2", 0},
        {"spaced", " 12", 12},
        {"largest", "2147483647", INT_MAX},
    };
    std::string xml = "<Properties>";
    for (const auto& c : cases)
        xml += std::string("<Integer id='") + c.name + "' value='" + c.text + "'/>";
    xml += "<Float id='f' value='1.5'/></Properties>";
    Properties p;
    ASSERT_TRUE(ReadXml(xml, p));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The default 12345 is none of the expected values, so a lost entry cannot pass for one
        // that reads as 0.
        EXPECT_EQ(p.GetIntegerOr(c.name, 12345), c.value);
        const Properties::WrittenInteger* written = p.GetWrittenInteger(c.name);
        ASSERT_NE(written, nullptr);
        // The text is kept before any evaluation: the leading blank of " 12" stays, and 2-2 stays
        // a formula although its value is 0.
        EXPECT_EQ(std::string(written->text.c_str()), c.text);
    }
    EXPECT_EQ(p.GetWrittenInteger("f"), nullptr) << "only integers keep their text";
    // A value set otherwise forgets the text of the one it replaces, and a
    // removed integer its text; a table laid over another brings its texts.
    Properties over;
    over.Overlay(p);
    EXPECT_EQ(std::string(over.GetWrittenInteger("formulaZero")->text.c_str()), "2-2");
    p.SetInteger("plain", 7);
    EXPECT_EQ(p.GetWrittenInteger("plain"), nullptr);
    p.RemoveInteger("zero");
    EXPECT_EQ(p.GetWrittenInteger("zero"), nullptr);
}

// A number entry whose text states no number (empty, trailing junk, an
// exponent or a base prefix the formula reader cannot read) or an integer
// past the int range is named with the document, the entry and the text as
// written, and left out: the value the table held before stays, and every
// entry after it is still read.
TEST(PropertiesReading, ANumberThatStatesNoValueIsNamedAndLeftOutAndTheRestIsRead)
{
    const char* kUnreadable = "which the reader cannot read";
    const char* kPast = "past the int range";
    // 4294967297 is 2 to the 32nd plus 1 and would turn into 1 if its upper bits were dropped. It
    // has to be refused, not wrapped. For a formula the result counts: 3000000000*2 is refused as
    // well.
    const struct {
        const char* kind;
        const char* text;
        float value;      // the value read, when it is kept
        const char* why;  // none: kept
    } cases[] = {
        {"Integer", "1200", 1200, nullptr},
        {"Integer", "-0", 0, nullptr},
        {"Integer", " 12 ", 12, nullptr},
        {"Integer", "2*600", 1200, nullptr},
        {"Integer", "2147483647", 2147483647.0f, nullptr},
        {"Integer", "", 0, nullptr},  // the line says "has no value"
        {"Integer", "5x", 0, kUnreadable},
        {"Integer", "7O", 0, kUnreadable},
        {"Integer", "1e2", 0, kUnreadable},
        {"Integer", "0x10", 0, kUnreadable},
        {"Integer", "(1", 0, kUnreadable},
        {"Integer", "4294967297", 0, kPast},
        {"Integer", "-2147483649", 0, kPast},
        {"Integer", "3000000000*2", 0, kPast},
        {"Float", "0.25", 0.25f, nullptr},
        {"Float", "", 0, nullptr},
        {"Float", "1e2", 0, kUnreadable},
        {"Float", "abc", 0, kUnreadable},
    };
    ScratchFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " '" + c.text + "'");
        const bool isInt = std::string(c.kind) == "Integer";
        const bool empty = c.text[0] == '\0';
        // The entry under test stands between two good ones, which shows that reading neither
        // stops at it nor loses what came before.
        dir.Write("store.xml", std::string("<Properties><Integer id='before' value='1'/><") + c.kind +
                                   " id='CoinsPack1' value='" + c.text +
                                   "'/><Integer id='after' value='2'/></Properties>");
        Properties p;
        // Integers and floats have separate tables, so one name can hold both. These old values
        // are what must still be there when the new entry is left out.
        p.SetInteger("CoinsPack1", 77);
        p.SetFloat("CoinsPack1", 7.5f);
        // Made anew for each case, so the counts below start from zero.
        testsupport::LogCapture log;
        // A refused number is no failure of the document, hence true. The second argument is the
        // name the log lines carry in place of the path.
        EXPECT_TRUE(PropertiesParser(&p, "properties/store").ParsePropertiesFile(dir.Path("store.xml")));
        EXPECT_EQ(p.GetIntegerOr("before", 0), 1);
        EXPECT_EQ(p.GetIntegerOr("after", 0), 2) << "the rest of the document is read";
        // An empty text has no reason in the table and yet is not kept, so it needs its own test.
        const bool kept = c.why == nullptr && !empty;
        if (isInt) {
            // Both sides are compared as floats. 2147483647 becomes 2147483648 on either side, so
            // neighbours of that size look equal here; IntegersReadExactly checks them as ints.
            EXPECT_EQ(static_cast<float>(p.GetIntegerOr("CoinsPack1", 0)), kept ? c.value : 77.0f);
        } else {
            EXPECT_EQ(p.GetFloat("CoinsPack1"), kept ? c.value : 7.5f);
        }
        // Builds one of two lines. For the text 5x it says "the integer 'CoinsPack1' is 5x, which
        // the reader cannot read; the entry is left out", and for an empty text "has no value"
        // stands in place of the text and the reason.
        const std::string named =
            std::string("ERROR: properties/store: the ") + (isInt ? "integer" : "float") + " 'CoinsPack1' " +
            (empty ? std::string("has no value") : std::string("is ") + c.text + ", " + (c.why ? c.why : "")) +
            "; the entry is left out";
        EXPECT_EQ(log.count(named), kept ? 0 : 1) << log.text();
        // The count above wants the exact line; this one makes sure that no other line names the
        // entry as well.
        EXPECT_EQ(log.count("'CoinsPack1'"), kept ? 0 : 1) << "one line";
    }
    // A file read without a name is named by its path; an integer of the JSON
    // form past the int range is named so too.
    dir.Write("rules.json", "{\"before\": 1, \"big\": 99999999999, \"after\": 2}");
    Properties p;
    testsupport::LogCapture log;
    EXPECT_TRUE(PropertiesParser(&p).ParsePropertiesFile(dir.Path("rules.json")));
    // Only before and after are in the table; the number between them was left out without ending
    // the read.
    EXPECT_EQ(p.Integers().size(), 2u);
    EXPECT_EQ(log.count("ERROR: " + dir.Path("rules.json") +
                        ": the integer 'big' is 99999999999, past the int range; the entry is left out"),
              1)
        << log.text();
}

TEST(PropertiesReading, FileForms)
{
    ScratchFolder dir;
    // The extension is matched without regard to case.
    dir.Write("settings.XML", "<Properties><Integer id='n'>1</Integer></Properties>");
    dir.Write("other.xml", "<Settings><Integer id='n'>1</Integer></Settings>");
    // The JSON type decides the kind of entry: 3 is an integer, 3.0 a float, "3" a string. An
    // array is a list that keeps only its strings, so the 1 is dropped. An object with the key set
    // is a set, in which x and X are one member. The null at the end does not fail the read.
    dir.Write("settings.json",
              "{\"i\":3, \"f\":3.0, \"s\":\"3\", \"l\":[1,\"a\"], \"set\":{\"set\":[\"x\",\"X\"]}, \"n\":null}");
    // Four bytes of magic and no section make a complete binary table that is empty.
    dir.Write("plain", std::string("skbp"));
    dir.Write("bad.ubj", "{}");
    Properties p;
    PropertiesParser parser(&p);
    EXPECT_TRUE(parser.ParsePropertiesFile(dir.Path("settings.XML")));
    EXPECT_EQ(1, p.GetInteger("n"));
    // A well-formed document with another root is refused without a word, so the log must be the
    // same before and after.
    std::string before = dir.Log();
    EXPECT_FALSE(parser.ParsePropertiesFile(dir.Path("other.xml")));
    EXPECT_EQ(before, dir.Log());
    EXPECT_TRUE(parser.ParsePropertiesFile(dir.Path("settings.json")));
    EXPECT_EQ(3, p.GetInteger("i"));
    EXPECT_EQ(3.0f, p.GetFloat("f"));
    EXPECT_EQ("3", std::string(p.GetString("s")));
    EXPECT_EQ((Properties::StringList{"a"}), p.GetStringVector("l"));
    EXPECT_EQ((Properties::StringSet{"x"}), p.GetStringSet("set"));
    EXPECT_TRUE(parser.ParsePropertiesFile(dir.Path("plain")));
    // The extension ubj leads to the binary reader, which wants skbp as its first four bytes and
    // so turns down the two bytes here.
    EXPECT_FALSE(parser.ParsePropertiesFile(dir.Path("bad.ubj")));
    EXPECT_NE(std::string::npos,
              dir.Log().find("Opal::PropertiesParser: ERROR: Failed to Parse Binary Properties with Bad Header"));
    EXPECT_FALSE(parser.ParsePropertiesFile(dir.Path("missing.xml")));
    EXPECT_NE(std::string::npos, dir.Log().find("ERROR: PropertiesParser::ParsePropertiesFile Read Buffer Failed : "));
}

TEST(PropertiesReading, BinarySections)
{
    ScratchFolder dir;
    // Four bytes with the lowest first: 5 becomes 05 00 00 00. The cast to unsigned makes the
    // shift well defined for negative values too.
    auto le = [](int v) {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i)
            s[i] = static_cast<char>((static_cast<unsigned>(v) >> (8 * i)) & 0xFF);
        return s;
    };
    // A length of two bytes, lowest first, and then the characters: "a" becomes 01 00 61. The
    // upper length byte is fixed at 0, so this serves names of up to 255 bytes.
    auto name = [](const std::string& n) { return std::string{static_cast<char>(n.size()), 0} + n; };
    // After the magic come sections of a kind, a count and that many entries. The unknown kind 9
    // costs only its own four bytes: the next word, 2, is read as a kind again and opens an
    // integer section with one entry. Counts are not believed beyond the bytes present. The
    // section cut short promises three entries and ends after the name b, which still gets an
    // entry, and the two huge counts end with the data.
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
        int integers;  // integer entries read
    } cases[] = {
        {"magic only", "skbp", true, 0},
        {"bad magic", "skbx", false, 0},
        {"kind 9 skipped", "skbp" + le(9) + le(2) + le(1) + name("a") + le(5), true, 1},
        {"cut short", "skbp" + le(2) + le(3) + name("a") + le(5) + name("b"), true, 2},
        {"huge list count", "skbp" + le(4) + le(1) + name("l") + le(0x7FFFFFFF) + std::string("\x01\x00x", 3), true, 0},
        {"huge section count", "skbp" + le(2) + le(0x7FFFFFFF) + name("a") + le(1), true, 1},
    };
    for (const Case& c : cases) {
        Properties p;
        Buffer b = BufferOf(c.bytes);
        EXPECT_EQ(c.ok, PropertiesParser(&p).ParseBinary(&b)) << c.what;
        EXPECT_EQ(static_cast<size_t>(c.integers), p.Integers().size()) << c.what;
    }
    Properties p;
    // The length 3 is passed because the bytes include a zero, at which a plain literal would end.
    // They are one list member: length 1, then x.
    Buffer b = BufferOf("skbp" + le(4) + le(1) + name("l") + le(0x7FFFFFFF) + std::string("\x01\x00x", 3));
    PropertiesParser(&p).ParseBinary(&b);
    EXPECT_EQ((Properties::StringList{"x"}), p.GetStringVector("l"));
    // A null buffer is refused with a log line and not read through.
    EXPECT_FALSE(PropertiesParser(&p).ParseBinary(nullptr));
    EXPECT_NE(std::string::npos, dir.Log().find("Attempting to Parse Properties Buffer with NULL pointer"));
}

TEST(PropertiesWriting, EmptyTable)
{
    ScratchFolder dir;
    Properties empty;
    PropertiesWriter writer(&empty);
    for (const char* name : {"settings.xml", "settings", "settings.ubj"}) {
        ASSERT_TRUE(writer.WritePropertiesFile(dir.Path(name))) << name;
    }
    EXPECT_EQ("<Properties/>\n", dir.Read("settings.xml"));
    std::string binary = dir.Read("settings");
    // Four bytes of magic and six sections of eight bytes, each a kind and a count of zero: 4 + 6
    // * 8 = 52.
    ASSERT_EQ(52u, binary.size());
    EXPECT_EQ(binary, dir.Read("settings.ubj"));
    std::string expected = "skbp";
    // Empty sections are written too, in this fixed order, which does not follow the numbers of
    // the kinds.
    for (int kind : {2, 1, 3, 0, 4, 5})
        expected += std::string{static_cast<char>(kind), 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(expected, binary);
}

TEST(PropertiesWriting, XmlLayoutAndOrder)
{
    Properties p;
    // Set in the wrong order on purpose: names sort without case, so alpha comes before Zeta,
    // although the byte Z is smaller than a.
    p.SetInteger("Zeta", 1);
    p.SetInteger("alpha", 2);
    p.SetFloat("f", 0.5f);
    p.SetString("s", "a<b");
    p.SetStringSet("set", {"b", "A"});
    p.SetStringVector("Names", {"a", "b"});
    std::unique_ptr<DOMWriter> w(CreateDOMWriter(DOMDOC_XML));
    ASSERT_TRUE(PropertiesWriter(&p).WriteDOM(w.get()));
    // Floats are written with six decimals. Each member of a set, also the last, is followed by a
    // blank and a semicolon; the reader drops the empty piece this leaves at the end.
    EXPECT_EQ(
        "<Properties>\n"
        "\t<Integer id=\"alpha\">2</Integer>\n"
        "\t<Integer id=\"Zeta\">1</Integer>\n"
        "\t<Float id=\"f\">0.500000</Float>\n"
        "\t<String id=\"s\">a&lt;b</String>\n"
        "\t<StringArray id=\"Names\">\n"
        "\t\t<String>a</String>\n"
        "\t\t<String>b</String>\n"
        "</StringArray>\n"  // an element closed after a text-closed child gets no indent
        "\t<Set id=\"set\">A ;b ;</Set>\n"
        "</Properties>\n",
        BufferBytes(w->GetBuffer()));
}

TEST(PropertiesWriting, EveryFormReadsBackEqual)
{
    ScratchFolder dir;
    Properties source = Sample();
    // Writer and reader each pick the form from the name, so the same name has to lead both to the
    // same one.
    for (const char* name : {"p.xml", "p.xjsn", "p.json", "p.bin", "p"}) {
        ASSERT_TRUE(PropertiesWriter(&source).WritePropertiesFile(dir.Path(name))) << name;
        Properties back;
        ASSERT_TRUE(PropertiesParser(&back).ParsePropertiesFile(dir.Path(name))) << name;
        EXPECT_TRUE(back == source) << name << "\n" << dir.Read(name);
    }
    // A table saved inside a UBJ document comes back as well.
    std::unique_ptr<DOMWriter> w(CreateDOMWriter(DOMDOC_UBJ));
    PropertiesWriter(&source).WriteDOM(w.get());
    w->Flush();
    std::unique_ptr<DOMDoc> doc(DOMDoc::FromBufferByType(w->GetBuffer(), DOMDOC_UBJ));
    ASSERT_TRUE(doc);
    Properties back;
    ASSERT_TRUE(PropertiesParser(&back).ParseDOM(doc->GetRoot().FindChild("Properties")));
    EXPECT_TRUE(back == source);
    EXPECT_EQ("a < b & \"c\" 'd'", std::string(back.GetString("text")));
}

TEST(PropertiesWriting, BinaryLeavesOutWhatItCannotHold)
{
    ScratchFolder dir;
    Properties p;
    // Strings in the binary form have a length of two bytes. 40000 would fit them unsigned, up to
    // 65535, but not signed, up to 32767.
    p.SetString("long", KString(std::string(40000, 'x')));
    p.SetString("short", "ok");
    Buffer b;
    // Leaving an entry out is no failure: the write returns true, and only the log names what was
    // lost.
    ASSERT_TRUE(PropertiesWriter(&p).WriteBinary(&b));
    Properties back;
    // Puts the reader back at the magic before the buffer just written is parsed.
    b.ResetReadPosition();
    ASSERT_TRUE(PropertiesParser(&back).ParseBinary(&b));
    EXPECT_EQ(1u, back.Strings().size());
    EXPECT_EQ("ok", std::string(back.GetString("short")));
    EXPECT_NE(std::string::npos, dir.Log().find("left out: long"));
}

// Runs of spaces and line feeds, in names, strings and list members, come back
// from an .xml file as they were, also after a second save.
TEST(PropertiesWriting, XmlKeepsSpaceRunsAndLineFeeds)
{
    ScratchFolder dir;
    struct Case {
        const char* value;
        const char* expected;
    } cases[] = {
        {"a  b", "a  b"},
        {"a   b", "a   b"},
        {"x\ny", "x\ny"},
        {"  two\n\nlines  ", "  two\n\nlines  "},
        // A literal entity the writer itself uses reads back as its character.
        {"a &nbsp; b", "a   b"},
    };
    for (const Case& c : cases) {
        Properties source;
        source.SetString("s", c.value);
        // The value goes into a name as well, because names stand in an attribute and values in
        // element text, and the two have to keep blanks and line feeds alike.
        source.SetString(KString("name  ") + c.value, "n");
        source.SetStringVector("list", {c.value});
        // Starts as the source and is then replaced by each load, so the second save writes what
        // the first load gave.
        Properties back = source;
        for (int save = 0; save < 2; ++save) {
            ASSERT_TRUE(PropertiesWriter(&back).WritePropertiesFile(dir.Path("p.xml")));
            back = Properties();
            ASSERT_TRUE(PropertiesParser(&back).ParsePropertiesFile(dir.Path("p.xml")));
            // Expected differs from the value only for the entity text. After the first load the
            // table holds the character itself, and the second save must not change it again.
            EXPECT_EQ(c.expected, std::string(back.GetString("s"))) << "save " << save << "\n" << dir.Read("p.xml");
            EXPECT_EQ("n", std::string(back.GetString(KString("name  ") + c.expected))) << dir.Read("p.xml");
            // Stops the test before the next line indexes a list that may have come back empty.
            ASSERT_EQ(1u, back.GetStringVector("list").size());
            EXPECT_EQ(c.expected, std::string(back.GetStringVector("list")[0]));
        }
    }
}

// A string of blanks alone is all its element holds and comes back from an
// .xml file, as a value and as a list member.
TEST(PropertiesWriting, XmlKeepsValuesOfBlanksAlone)
{
    ScratchFolder dir;
    for (const char* value : {" ", "\t", " \t ", "   "}) {
        SCOPED_TRACE(std::string("'") + value + "'");
        Properties source;
        source.SetString("s", value);
        // The x after the blank member shows whether the blank one was dropped: the list would
        // then have one member and not two.
        source.SetStringVector("list", {value, "x"});
        ASSERT_TRUE(PropertiesWriter(&source).WritePropertiesFile(dir.Path("p.xml")));
        Properties back;
        ASSERT_TRUE(PropertiesParser(&back).ParsePropertiesFile(dir.Path("p.xml")));
        EXPECT_TRUE(back == source) << dir.Read("p.xml");
    }
}

// String values that hold entity text or the characters entities stand for
// come back unchanged from every document form, also after a second save.
TEST(PropertiesWriting, EntityTextReadsBackAsWritten)
{
    ScratchFolder dir;
    // One save and load in the given form: a file name, or "" for a UBJ document.
    auto saveAndLoad = [&dir](const Properties& source, const char* name, Properties& back) {
        if (*name != 0) {
            return PropertiesWriter(&source).WritePropertiesFile(dir.Path(name)) &&
                   PropertiesParser(&back).ParsePropertiesFile(dir.Path(name));
        }
        // A file name ending in ubj gets the binary skbp form, as the test of the empty table
        // shows. A UBJ document therefore has to be written and read through the DOM.
        std::unique_ptr<DOMWriter> w(CreateDOMWriter(DOMDOC_UBJ));
        if (!PropertiesWriter(&source).WriteDOM(w.get()) || !w->Flush())
            return false;
        std::unique_ptr<DOMDoc> doc(DOMDoc::FromBufferByType(w->GetBuffer(), DOMDOC_UBJ));
        return doc && PropertiesParser(&back).ParseDOM(doc->GetRoot().FindChild("Properties"));
    };
    // A wrong number of decodings shows in &amp;lt;, which would become &lt; after one decoding
    // too many and < after two. &#60; is the numeric form of < and has to stay text as well.
    const char* values[] = {"a &lt; b", "&amp;", "x<y>&z", "a  b", "line\nfeed", "plain", "&amp;lt;", "&#60;"};
    for (const char* form : {"p.xml", "p.xjsn", ""}) {
        for (const char* value : values) {
            Properties back;
            back.SetString("s", value);
            back.SetStringVector("list", {value, "b"});
            // Set members are joined with " ;", so they hold no ';' of their own.
            back.SetStringSet("set", {"a&b", "x<y>z"});
            // A fixed copy of the first table. back moves on with each load, so the second pass is
            // still compared with the original and not with the result of the first.
            const Properties source = back;
            for (int save = 0; save < 2; ++save) {
                Properties next;
                ASSERT_TRUE(saveAndLoad(back, form, next)) << form << " '" << value << "'";
                back = next;
                EXPECT_TRUE(back == source) << "form '" << form << "' value '" << value << "' save " << save << ": '"
                                            << std::string(back.GetString("s")) << "'";
            }
        }
    }
}
