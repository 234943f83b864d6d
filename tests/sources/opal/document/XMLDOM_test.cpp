#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/system/StringUtils.h"
#include "sources/opal/document/DOM.h"
#include "tests/sources/opal/document/DocTestSupport.h"

using namespace Opal;

namespace {

// Writes `value` as the attribute "v" of one element with the XML writer and
// reads the attribute back through the XML form.
std::string RoundTrip(const std::string& value)
{
    std::unique_ptr<DOMWriter> w(CreateDOMWriter(DOMDOC_XML));
    w->StartElement("e");
    w->WriteAttribute("v", KString(value));
    w->StopElement();
    w->Flush();
    std::unique_ptr<DOMDoc> doc(DOMDoc::FromBufferByType(w->GetBuffer(), DOMDOC_XML));
    if (!doc)
        return "<unreadable>";
    DOMNodeIterator e = doc->GetRoot().FindChild("e");
    std::string viaGet(e.FindAttribute("v").GetString());
    std::string viaValue(e.FindAttribute("v").GetValue());
    std::string viaAsString(e.FindAttribute("v").AsString("default"));
    if (viaGet != viaValue || viaGet != viaAsString)
        return "<accessors differ>";
    return viaGet;
}

}  // namespace

TEST(XmlForm, AttributeValuesReadBackAsWritten)
{
    struct Case {
        const char* value;
        const char* expected;
    } cases[] = {
        {"a  b", "a  b"},
        {"a   b", "a   b"},
        {"  lead and trail  ", "  lead and trail  "},
        {"x\ny", "x\ny"},
        {"\n\n", "\n\n"},
        {"a < b & \"c\" 'd'", "a < b & \"c\" 'd'"},
        {"&", "&"},
        {"", ""},
        // A literal entity the writer itself uses reads back as the character it
        // names; the result then stays the same on every further save.
        {"a &nbsp; b", "a   b"},
        {"a&cr;b", "a\nb"},
        // Tabs and carriage returns, which the reader would turn into spaces.
        {"a\tb", "a\tb"},
        {"\t", "\t"},
        {"line\r\nend\r", "line\r\nend\r"},
    };
    for (const Case& c : cases) {
        std::string once = RoundTrip(c.value);
        EXPECT_EQ(c.expected, once) << "value '" << c.value << "'";
        EXPECT_EQ(once, RoundTrip(once)) << "second save of '" << c.value << "'";
    }
}

// The caller's default is handed back untouched.
TEST(XmlForm, MissingAttributeGivesTheDefault)
{
    Buffer b = doctest_support::BufferOf("<e a=\"&amp;nbsp;\"/>");
    std::unique_ptr<DOMDoc> doc(DOMDoc::FromBufferByType(b, DOMDOC_XML));
    ASSERT_TRUE(doc);
    DOMNodeIterator e = doc->GetRoot().FindChild("e");
    EXPECT_EQ("a &cr; b", std::string(e.FindAttribute("missing").AsString("a &cr; b")));
    EXPECT_EQ(" ", std::string(e.FindAttribute("a").AsString("")));
}

// Element text goes through the same reader, which turns every carriage
// return of text into a line feed: the writer keeps them as references.
TEST(XmlForm, ElementTextKeepsCarriageReturns)
{
    const char* cases[] = {"line\r\nend\r", "\r", "a\tb\nc"};
    for (const char* value : cases) {
        SCOPED_TRACE(value);
        std::unique_ptr<DOMWriter> w(CreateDOMWriter(DOMDOC_XML));
        w->StartElement("e");
        w->WriteText(EncodeXmlEntities(KString(value)));
        w->Flush();
        std::unique_ptr<DOMDoc> doc(DOMDoc::FromBufferByType(w->GetBuffer(), DOMDOC_XML));
        ASSERT_TRUE(doc);
        EXPECT_EQ(std::string(value), std::string(doc->GetRoot().FindChild("e").GetText()));
    }
}
