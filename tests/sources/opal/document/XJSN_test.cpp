/*
 * Runs the XJSN text form both ways: writer calls are compared with the exact text they produce,
 * and texts are parsed into documents whose values are read back. Parsing through the document
 * class gives null on failure, and the reason is then looked up in the log, which a ScratchFolder
 * has to open beforehand. One test drives the parser on a builder directly, because it checks the
 * error text the builder itself holds.
 */
#include <gtest/gtest.h>

#include <memory>

#include "sources/opal/document/DOM.h"
#include "sources/opal/document/XJSN.h"
#include "tests/sources/opal/document/DocTestSupport.h"

using namespace Opal;
using doctest_support::BufferBytes;
using doctest_support::BufferOf;
using doctest_support::ScratchFolder;

namespace {
// Null when the text does not parse. The buffer is gone on return, so the document has to stay
// readable without it.
std::unique_ptr<DOMDoc> ParseXjsn(const std::string& text)
{
    Buffer b = BufferOf(text);
    return std::unique_ptr<DOMDoc>(DOMDoc::FromBufferByType(b, DOMDOC_XJSN));
}
}  // namespace

TEST(XjsnForm, SevenLineWriterExample)
{
    std::unique_ptr<DOMWriter> w(CreateDOMWriter(DOMDOC_XJSN));
    w->StartElement("root");
    w->StartElement("child");
    w->WriteAttribute("attr", 1);
    w->StopElement();
    w->StopElement();
    w->Flush();
    // Lines break with \r\n and each level adds one tab. The outermost level has no braces of its
    // own, and nothing follows the last brace.
    EXPECT_EQ("root : \r\n{\r\n\tchild : \r\n\t{\r\n\t\tattr : 1\r\n\t}\r\n}", BufferBytes(w->GetBuffer()));
}

TEST(XjsnForm, WriterValues)
{
    std::unique_ptr<DOMWriter> w(CreateDOMWriter(DOMDOC_XJSN));
    w->StartElement("a");
    w->StopElement();
    w->StartElement("b");
    w->WriteAttribute("q", KString("say \"x\""));
    w->WriteAttribute("n", -5);
    w->WriteAttribute("f", 1.5f);
    w->WriteAttribute("t", false);
    w->WriteText("txt");
    w->StopElement();
    w->Flush();
    // An element without content shrinks to {}. The value with double quotes inside is put in
    // single quotes, while plain text gets double ones. Floats carry six decimals, and element
    // text is stored under the key $.
    EXPECT_EQ(
        "a : {},\r\nb : \r\n{\r\n\tq : 'say \"x\"',\r\n\tn : -5,\r\n\tf : 1.500000,\r\n\tt : false,\r\n\t$ : "
        "\"txt\"\r\n}",
        BufferBytes(w->GetBuffer()));
    auto doc = ParseXjsn(BufferBytes(w->GetBuffer()));
    ASSERT_TRUE(doc);
    DOMNodeIterator b = doc->GetRoot().FindChild("b");
    EXPECT_EQ(-5, b.FindAttribute("n").AsInt(0));
    EXPECT_EQ(1.5f, b.FindAttribute("f").AsFloat(0));
    EXPECT_EQ("say \"x\"", std::string(b.FindAttribute("q").GetString()));
    EXPECT_EQ("txt", std::string(b.GetText()));
    // On reading, the $ entry turns back into a text child instead of an attribute.
    EXPECT_EQ(DOMNODE_TEXT, b.ChildrenBegin().GetType());
}

TEST(XjsnForm, WriterErrors)
{
    std::unique_ptr<DOMWriter> w(CreateDOMWriter(DOMDOC_XJSN));
    EXPECT_FALSE(w->WriteCDATA({'x'}));
    EXPECT_EQ("No Element Nodes Open for Writing Attributes.", std::string(w->GetError()));
    // The first error sticks: this call would be fine on a new writer but fails until Reset clears
    // the state.
    EXPECT_FALSE(w->StartElement("a"));
    EXPECT_TRUE(w->Reset());
    // Reset left no element open, so there is nothing to close.
    EXPECT_FALSE(w->StopElement());
    EXPECT_EQ("Stop Element Calls do not match StartElement Calls.", std::string(w->GetError()));
}

TEST(XjsnForm, ReaderGrammar)
{
    // In the case that is unescaped twice, the parsed text holds two backslashes before the t. The
    // first pass leaves one backslash and the t, and the second makes a tab of them.
    struct Case {
        const char* text;
        const char* attr;
        const char* expected;  // AsString of the attribute of element e
    } cases[] = {
        {"e : { v : True }", "v", "true"},        {"e : { v : NULL }", "v", "null"},
        {"e : { v : Nil }", "v", "null"},         {"e : { v : -7 }", "v", "-7"},
        {"e : { v : 2.5 }", "v", "2.50"},         {"e { v\n3 }", "v", "3"},           // a line break separates
        {"e : { v : \"a\\\\tb\" }", "v", "a\tb"},                                     // unescaped twice
        {"e : { v : 'it\\'s' }", "v", "it's"},    {"e : { k : [ 1, 2 ] }", "", "2"},  // brackets ignored
        {"e : {\n v : 1\n w : 2 }", "w", "2"},
    };
    for (const Case& c : cases) {
        auto doc = ParseXjsn(c.text);
        ASSERT_TRUE(doc) << c.text;
        // GetString turns typed values into text too, so 2.5 comes back as "2.50" and NULL as
        // "null".
        EXPECT_EQ(c.expected, std::string(doc->GetRoot().FindChild("e").FindAttribute(c.attr).GetString())) << c.text;
    }
}

TEST(XjsnForm, ReaderErrors)
{
    ScratchFolder dir;
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"a b", "Error Parsing XJSN Buffer: Unexpected Symbol: b @ 002"},
        {"e : { x : 1 2 }", "Error Parsing XJSN Buffer: Unexpected Number: 2 @ 012 in context: ::e"},
        {"e : { x : 1 - 2 }", "Error Parsing XJSN Buffer: Unexpected Number: -2 @ 012 in context: ::e"},
        {"e : { x : 'a' 'b' }", "Error Parsing XJSN Buffer: Unexpected String: b @ 015 in context: ::e"},
    };
    // The number after @ is a zero-based decimal offset into the text. In "e : { x : 1 - 2 }" the
    // second value is reported at 12, where its minus stands, and the string b at 15, just past
    // its opening quote.
    for (const Case& c : cases) {
        EXPECT_EQ(nullptr, ParseXjsn(c.text).get()) << c.text;
        EXPECT_NE(std::string::npos, dir.Log().find(c.message)) << c.text << "\n" << dir.Log();
    }
    EXPECT_EQ(nullptr, ParseXjsn("e : { x : \xC3\xA9 }").get());  // tokenizer failure
    EXPECT_TRUE(ParseXjsn("e : {} }"));                           // surplus brace ignored
}

// The reader meets a grammar error before it has seen the rest of the text; a
// text that does not tokenize must still fail with no error in the builder.
TEST(XjsnForm, ErrorsCountOnlyInTextThatTokenizes)
{
    // Eight braces more than the depth limit, so the limit is hit before the text ends.
    const std::string deep(GenericDOMBuilder::kMaxDepth + 8, '{');
    struct Case {
        std::string text;
        const char* error;  // when the text ends without the bad byte
    } cases[] = {
        {"a b", "Unexpected Symbol: b @ 002"},
        {"e : { x : 1 - 2 }", "Unexpected Number: -2 @ 012 in context: ::e"},
        {deep, "Document nested deeper than 512 levels."},
    };
    for (const Case& c : cases) {
        // Each text runs twice, and the bad byte comes after the grammar error. An error must
        // therefore not reach the builder until the whole text is known to tokenize.
        for (const bool badByte : {false, true}) {
            const std::string text = badByte ? c.text + " \xC3\xA9" : c.text;
            // Built anew for each run, since a builder keeps its error.
            GenericDOMDoc doc;
            GenericDOMBuilder builder(doc.GetDocumentNode());
            XJSNParser parser(builder);
            EXPECT_FALSE(parser.Parse(text.data(), text.size())) << text;
            const std::string error = builder.GetError();
            if (badByte)
                EXPECT_EQ("", error) << text;
            else
                EXPECT_EQ(0u, error.find(c.error)) << text << "\n" << error;
        }
    }
    // A minus is joined with the number after it, so here the tokenizer fails in the middle of a
    // value.
    GenericDOMDoc doc;
    GenericDOMBuilder builder(doc.GetDocumentNode());
    XJSNParser parser(builder);
    const std::string afterMinus = "e : { x : - \xC3\xA9 }";  // bad byte right after a minus
    EXPECT_FALSE(parser.Parse(afterMinus.data(), afterMinus.size()));
    EXPECT_EQ("", std::string(builder.GetError()));
}

TEST(XjsnForm, CdataEndsAtTheFirstDoubleBracket)
{
    std::unique_ptr<DOMWriter> w(CreateDOMWriter(DOMDOC_XJSN));
    w->StartElement("e");
    // The writer accepts the inner ]] but the reader ends the data there, so only "a" comes back.
    // The leftover b and the attribute after it must not make the parse fail.
    w->WriteCDATA({'a', ']', ']', 'b'});
    w->WriteAttribute("after", 1);
    w->StopElement();
    auto doc = ParseXjsn(BufferBytes(w->GetBuffer()));
    ASSERT_TRUE(doc);
    DOMNodeIterator cdata = doc->GetRoot().FindChild("e").ChildrenBegin();
    EXPECT_EQ(DOMNODE_CDATA, cdata.GetType());
    DOMBytes bytes = cdata.GetCDATA();
    EXPECT_EQ("a", std::string(bytes.begin(), bytes.end()));
}
