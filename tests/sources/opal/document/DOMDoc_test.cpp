/*
 * Tests one document tree that can be read from and written to three forms: XML, XJSN and UBJ.
 * Text goes through a buffer into the parser for a given form number, and helpers print the tree
 * or copy it into a writer, so forms are compared by their printed trees. Further tests cover
 * finding and opening files, reporting damaged data to a global handler, the exact output and
 * errors of the XML writer, and how iterators behave when copied, moved or empty.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/system/StringUtils.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/document/GenericDOM.h"
#include "sources/opal/shell/DamagedData.h"
#include "tests/sources/opal/document/DocTestSupport.h"

using namespace Opal;
using doctest_support::BufferBytes;
using doctest_support::BufferOf;
using doctest_support::ScratchFolder;

namespace {

// Gives null for empty bytes, bytes that do not parse and an unknown type. The buffer ends with
// this function, so the document has to stand without it.
std::unique_ptr<DOMDoc> Parse(const std::string& bytes, int type)
{
    Buffer b = BufferOf(bytes);
    return std::unique_ptr<DOMDoc>(DOMDoc::FromBufferByType(b, type));
}

// One line per node: depth, kind, name, attributes (as strings), text / CDATA.
void Dump(const DOMNodeIterator& node, int depth, std::string& out)
{
    // The node must be a real one: on an empty iterator begin and end never compare equal, and
    // this loop would not stop.
    for (DOMNodeIterator it = node.ChildrenBegin(); it != node.ChildrenEnd(); ++it) {
        // Depth becomes leading blanks, so trees that differ only in nesting print differently.
        out += std::string(depth, ' ') + std::to_string(it.GetType()) + " " + std::string(it.GetName());
        for (DOMAttributeIterator a = it.AttributesBegin(); a != it.AttributesEnd(); ++a) {
            out += " " + std::string(a.GetName()) + "=" + std::string(a.GetString());
        }
        if (it.GetType() == DOMNODE_TEXT)
            out += " '" + std::string(it.GetText()) + "'";
        if (it.GetType() == DOMNODE_CDATA) {
            // Kept in a local so that begin and end belong to the same object.
            DOMBytes bytes = it.GetCDATA();
            out += " [" + std::string(bytes.begin(), bytes.end()) + "]";
        }
        out += "\n";
        Dump(it, depth + 1, out);
    }
}

std::string Dump(DOMDoc& doc)
{
    std::string out;
    Dump(doc.GetRoot(), 0, out);
    return out;
}

// Copies every element of a tree into a writer (attributes as strings).
void Copy(const DOMNodeIterator& node, DOMWriter& w)
{
    for (DOMNodeIterator it = node.ChildrenBegin(); it != node.ChildrenEnd(); ++it) {
        // Text and CDATA are written further down, in the pass of the element that holds them and
        // after its child elements. Text mixed with elements would therefore change its place; the
        // layout used here has none.
        if (it.GetType() != DOMNODE_ELEMENT)
            continue;
        w.StartElement(it.GetName().c_str());
        // Attributes come before the children, because starting a child closes the attribute
        // section of its parent.
        for (DOMAttributeIterator a = it.AttributesBegin(); a != it.AttributesEnd(); ++a) {
            w.WriteAttribute(a.GetName().c_str(), a.GetString());
        }
        Copy(it, w);
        // In some forms writing text also ends the element. A further StopElement would then close
        // the parent, so this remembers whether the element is already closed.
        bool closed = false;
        for (DOMNodeIterator c = it.ChildrenBegin(); c != it.ChildrenEnd(); ++c) {
            if (c.GetType() == DOMNODE_TEXT) {
                // The XML writer writes text as given: its callers encode it.
                w.WriteText(w.TextClosesElement() ? EncodeXmlEntities(c.GetText()) : c.GetText());
                closed = w.TextClosesElement();
            } else if (c.GetType() == DOMNODE_CDATA) {
                w.WriteCDATA(c.GetCDATA());
            }
        }
        if (!closed)
            w.StopElement();
    }
}

std::string Write(DOMDoc& doc, int kind)
{
    std::unique_ptr<DOMWriter> w(CreateDOMWriter(kind));
    Copy(doc.GetRoot(), *w);
    w->Flush();
    // In the XML writer an error stays set until Reset, so one check after the last call catches a
    // failure in any element.
    EXPECT_FALSE(w->HasError()) << w->GetError();
    return BufferBytes(w->GetBuffer());
}

// Brings together what a conversion could lose: nesting, escaped text, both kinds of quotes in
// attributes, an element with nothing in it, and CDATA that contains markup.
const char* kLayout =
    "<Layout name=\"main\" width=\"1024\">\n"
    "  <Sprite id=\"logo\" x=\"center-width_half\" y=\"10\" visible=\"1\"/>\n"
    "  <Label id=\"title\" font=\"big\">Hello &lt;world&gt; &amp; more</Label>\n"
    "  <Group id=\"g\">\n"
    "    <Button id=\"ok\" text='say \"hi\"'/>\n"
    "    <Button id=\"cancel\" text=\"it's\"/>\n"
    "    <Empty/>\n"
    "  </Group>\n"
    "  <Data id=\"raw\"><![CDATA[a<b>&c]]></Data>\n"
    "</Layout>\n";

}  // namespace

TEST(DocumentRoundTrip, XmlToXjsnAndUbjGiveTheSameTree)
{
    auto xml = Parse(kLayout, DOMDOC_XML);
    ASSERT_TRUE(xml);
    std::string expected = Dump(*xml);
    // Proves that entities are decoded on reading. Without it, all forms could agree on text that
    // was never decoded.
    ASSERT_NE(expected.find("Hello <world> & more"), std::string::npos);
    // XML is written again as well, which sets the writer's escaping against the parser's
    // decoding.
    for (int kind : {DOMDOC_XML, DOMDOC_XJSN, DOMDOC_UBJ}) {
        SCOPED_TRACE(kind);
        std::string bytes = Write(*xml, kind);
        auto back = Parse(bytes, kind);
        ASSERT_TRUE(back) << bytes;
        EXPECT_EQ(expected, Dump(*back)) << bytes;
    }
}

TEST(DocumentOpen, ResolveFileNameOrder)
{
    ScratchFolder dir;
    // A file with exactly the asked name wins, then .xml, .xjsn and .ubj in that order. An empty
    // expected name means nothing was found. Each case has its own letter because the files of
    // earlier cases stay in the folder.
    struct Case {
        std::vector<std::string> files;
        std::string asked;
        std::string expected;
    } cases[] = {
        {{"a.xjsn"}, "a", "a.xjsn"}, {{"b.xml", "b.xjsn"}, "b", "b.xml"}, {{"c.xjsn", "c.ubj"}, "c", "c.xjsn"},
        {{"d.ubj"}, "d", "d.ubj"},   {{"e", "e.xml"}, "e", "e"},          {{}, "f", ""},
    };
    for (const Case& c : cases) {
        for (const auto& f : c.files)
            dir.Write(f, "<x/>");
        KString got = DOMDoc::ResolveFileName(dir.Path(c.asked));
        EXPECT_EQ(c.expected.empty() ? std::string() : dir.Path(c.expected), std::string(got)) << c.asked;
    }
}

TEST(DocumentOpen, FromFileNamePicksTheFormAndReportsFailures)
{
    ScratchFolder dir;
    dir.Write("only.xjsn", "Root : { a : 1 }");
    dir.Write("caps.XML", "<Root a='1'/>");
    dir.Write("data.json", "{\"a\":1}");
    dir.Write("empty.xml", "");
    std::unique_ptr<DOMDoc> doc(DOMDoc::FromFileName(dir.Path("only")));
    ASSERT_TRUE(doc);
    // The file says Root and a, so this lookup succeeds only because names are matched without
    // regard to case.
    EXPECT_EQ(1, doc->GetRoot().FindChild("root").FindAttribute("A").AsInt(0));
    doc.reset(DOMDoc::FromFileName(dir.Path("caps.XML")));
    ASSERT_TRUE(doc);
    EXPECT_EQ(1, doc->GetRoot().FindChild("Root").FindAttribute("a").AsInt(0));

    // Three failures are told apart: an unknown extension logs nothing, an empty file logs that
    // opening failed, and a name that leads to no file logs that it was not found.
    std::string before = dir.Log();
    EXPECT_EQ(nullptr, DOMDoc::FromFileName(dir.Path("data.json")));
    EXPECT_EQ(before, dir.Log());  // silently null

    EXPECT_EQ(nullptr, DOMDoc::FromFileName(dir.Path("empty.xml")));
    EXPECT_NE(std::string::npos,
              dir.Log().find("ERROR: DOMDoc::FromFileName: Failed to open " + dir.Path("empty.xml")));
    EXPECT_EQ(nullptr, DOMDoc::FromFileName(dir.Path("missing")));
    EXPECT_NE(std::string::npos, dir.Log().find("ERROR: DOMDoc::FromFileName: File Not Found " + dir.Path("missing")));
}

// Keeps what was reported as damaged while it is installed.
class DamagedDataRecord : public Opal::DamagedDataHandler {
public:
    // Installs itself and remembers the handler found before, which the destructor puts back.
    // Records that overlap must end in reverse order, as local variables do; otherwise a handler
    // that is already gone would be installed again.
    DamagedDataRecord() : m_before(Opal::GetDamagedDataHandler()) { Opal::SetDamagedDataHandler(this); }
    ~DamagedDataRecord() override { Opal::SetDamagedDataHandler(m_before); }
    void OnDamagedData(const KString& path) override { paths.push_back(path.c_str()); }
    std::vector<std::string> paths;

private:
    // Not owned, and null if no handler was installed before.
    Opal::DamagedDataHandler* m_before;
};

// Only a document that is there and cannot be read counts as damaged: a
// missing one may be a probe for an optional document, and a name of no
// document kind is the caller's mistake.
TEST(DocumentOpen, FromDataFileReportsWhatExistsButCannotBeRead)
{
    ScratchFolder dir;
    dir.Write("good.xml", "<Root a='1'/>");
    dir.Write("cut.xml", "<Root><Child a='1'/>");
    dir.Write("empty.xjsn", "");
    // A file can have a size and still hold no document: zero bytes count as damaged, like an
    // empty or a cut file.
    dir.Write("zeros.xml", std::string(64, '\0'));
    dir.Write("data.json", "{\"a\":1}");
    // The handler receives the resolved path, not the asked one: cut is asked for and cut.xml is
    // reported. A null entry means that no report may come.
    const struct {
        const char* asked;
        bool read;
        const char* reported;
    } cases[] = {
        {"good", true, nullptr},           {"cut", false, "cut.xml"},   {"empty", false, "empty.xjsn"},
        {"zeros.xml", false, "zeros.xml"}, {"missing", false, nullptr}, {"data.json", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        DamagedDataRecord record;
        std::unique_ptr<DOMDoc> doc(DOMDoc::FromDataFile(dir.Path(c.asked)));
        EXPECT_EQ(doc != nullptr, c.read);
        EXPECT_EQ(record.paths,
                  c.reported != nullptr ? std::vector<std::string>{dir.Path(c.reported)} : std::vector<std::string>{});
        // The plain open reports nothing.
        record.paths.clear();
        doc.reset(DOMDoc::FromFileName(dir.Path(c.asked)));
        EXPECT_TRUE(record.paths.empty());
    }
    // With no handler installed a report goes nowhere.
    Opal::DamagedDataHandler* installed = Opal::GetDamagedDataHandler();
    Opal::SetDamagedDataHandler(nullptr);
    EXPECT_EQ(DOMDoc::FromDataFile(dir.Path("cut")), nullptr);
    // The handler is shared by the whole program, so the one found at the start is put back.
    Opal::SetDamagedDataHandler(installed);
}

TEST(DocumentOpen, TypeFromExtensionAndEmptyBuffers)
{
    // The extension is matched without regard to case. An unknown one, none, and a dot with
    // nothing behind it all give -1.
    struct {
        const char* name;
        int type;
    } cases[] = {
        {"a.xml", 0}, {"a.XML", 0}, {"dir/a.XjSn", 1}, {"a.ubj", 2}, {"a.json", -1}, {"noext", -1}, {"a.", -1},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.type, DOMDoc::TypeFromExtension(c.name)) << c.name;
    for (int type : {0, 1, 2})
        EXPECT_EQ(nullptr, Parse("", type).get());
    // 3 is the first number past the known forms, and neither reading nor writing accepts it.
    EXPECT_EQ(nullptr, Parse("<a/>", 3).get());
    EXPECT_EQ(nullptr, CreateDOMWriter(3));
}

TEST(XmlForm, Utf16WithBomAndUtf8Bom)
{
    std::u16string text = u"\uFEFF<Root name=\"é\"><Child/></Root>";
    // Each char16_t is two bytes, so the size is doubled. The bytes are in the machine's own
    // order, and the leading U+FEFF tells the parser which one that is.
    std::string bytes(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    auto doc = Parse(bytes, DOMDOC_XML);
    ASSERT_TRUE(doc);
    EXPECT_EQ("é", std::string(doc->GetRoot().FindChild("root").FindAttribute("name").GetString()));
    EXPECT_TRUE(doc->GetRoot().FindChild("Root").FindChild("CHILD").IsValid());
    doc = Parse("\xEF\xBB\xBF<Root/>", DOMDOC_XML);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->GetRoot().FindChild("Root").IsValid());
}

TEST(XmlForm, ParseErrorIsLoggedWithExcerpt)
{
    ScratchFolder dir;
    EXPECT_EQ(nullptr, Parse("<a><b></a>", DOMDOC_XML).get());
    std::string log = dir.Log();
    // Only the start of the message and the mark that opens the excerpt are checked, so the
    // wording between them is free to change.
    EXPECT_NE(std::string::npos, log.find("ERROR: XMLDOMDoc::ReadBuffer: ")) << log;
    EXPECT_NE(std::string::npos, log.find(" : @ --[[ ")) << log;
}

TEST(XmlForm, WriterExactBytes)
{
    std::unique_ptr<DOMWriter> w(CreateDOMWriter(DOMDOC_XML));
    w->StartElement("Properties");
    w->StartElement("Integer");
    w->WriteAttribute("id", "a");
    w->WriteText("5");
    // The text has already closed Integer, so this call closes Properties.
    w->StopElement();
    w->Flush();
    EXPECT_EQ("<Properties>\n\t<Integer id=\"a\">5</Integer>\n</Properties>\n", BufferBytes(w->GetBuffer()));

    // Reset drops the earlier output, so the same writer can start a new document.
    w->Reset();
    w->StartElement("A");
    w->WriteAttribute("b", true);
    w->WriteAttribute("f", 0.5f);
    // Characters that an attribute cannot carry as they are become entities. The line break turns
    // into &cr;, and of the two blanks the first stays while the second becomes &nbsp;.
    w->WriteAttribute("s", KString("x<\"&\n  y"));
    w->StartElement("Empty");
    w->StopElement();
    // A bad name is not refused: a warning comment goes in front, and the element is written as
    // asked.
    w->StartElement("bad name");
    w->StartElement("C");
    w->StartElement("D");
    // A, bad name, C and D are still open. Flush closes them from the inside out, and D, having no
    // content, shrinks to a single tag.
    EXPECT_TRUE(w->Flush());
    EXPECT_EQ(
        "<A b=\"1\" f=\"0.500000\" s=\"x&lt;&quot;&amp;&cr; &nbsp;y\">\n"
        "\t<Empty/>\n"
        "<!--  WARNING: bad name is an Invalid Node Name. -->\n"
        "\t<bad name>\n\t\t<C>\n\t\t\t<D/>\n\t\t</C>\n\t</bad name>\n</A>\n",
        BufferBytes(w->GetBuffer()));
}

TEST(XmlForm, WriterErrors)
{
    std::unique_ptr<DOMWriter> w(CreateDOMWriter(DOMDOC_XML));
    EXPECT_FALSE(w->WriteAttribute("a", 1));
    EXPECT_EQ("No Element Nodes Open for Writing Attributes.", std::string(w->GetError()));
    EXPECT_FALSE(w->StartElement("x"));  // error stays until Reset
    w->Reset();
    w->StartElement("x");
    w->StartElement("y");
    EXPECT_TRUE(w->CanWriteAttributes());
    w->StopElement();
    // Closing y leads back to x, whose start tag ended when y began, so x takes no more
    // attributes.
    EXPECT_FALSE(w->CanWriteAttributes());
    EXPECT_FALSE(w->WriteAttribute("a", 1));
    EXPECT_EQ("Attributes Section already closed for: x", std::string(w->GetError()));
    w->Reset();
    // After Reset no element is open, so there is nothing for this call to close.
    EXPECT_FALSE(w->StopElement());
    EXPECT_EQ("Stop Element Calls do not match StartElement Calls.", std::string(w->GetError()));
}

TEST(XmlForm, NodeLookupsAndRemoval)
{
    auto doc = Parse("<R><item A='1' a='2'/><Item/><item/><x/></R>", DOMDOC_XML);
    DOMNodeIterator r = doc->GetRoot().FindChild("R");
    DOMNodeIterator first = r.FindChild("ITEM");
    // A and a are two attributes in XML but the same name for this lookup, so the value 2 is out
    // of its reach.
    EXPECT_EQ("1", std::string(first.FindAttribute("A").GetString()));
    EXPECT_EQ("1", std::string(first.FindAttribute("a").GetString()));  // first in document order
    // NextSibling and RemoveChild match the name exactly in this form.
    DOMNodeIterator next = first.NextSibling("item");
    // The second element is spelled Item and is skipped. It has no attributes either, so the next
    // check is what proves the position: no item follows, which makes this the third element.
    EXPECT_TRUE(next.HasNoAttributes());
    EXPECT_FALSE(next.NextSibling("item").IsValid());
    EXPECT_FALSE(r.RemoveChild("ITEM"));
    EXPECT_TRUE(r.RemoveChild("Item"));
    EXPECT_FALSE(r.FindChild("x").IsEmpty());  // childless element is not empty here
    EXPECT_TRUE(r.FindChild("x").HasNoAttributes());
    // Removing a sibling leaves an iterator on another child usable.
    EXPECT_EQ("R", std::string(first.GetParent().GetName()));
}

// Text of blanks alone is kept when it is all an element holds (so a value of
// blanks reads back); blanks between elements are still dropped.
TEST(XmlForm, BlankTextIsKeptOnlyAsTheWholeContent)
{
    // The blanks around d are dropped because c also holds an element, and e gets no text node at
    // all.
    auto doc = Parse("<R><a> </a><b>\t</b><c> <d/> </c><e></e></R>", DOMDOC_XML);
    ASSERT_TRUE(doc);
    EXPECT_EQ(
        "1 R\n"
        " 1 a\n"
        "  2  ' '\n"
        " 1 b\n"
        "  2  '\t'\n"
        " 1 c\n"
        "  1 d\n"
        " 1 e\n",
        Dump(*doc));
}

TEST(DocumentIterators, EmptyIteratorsGiveDefaults)
{
    DOMNodeIterator n;
    EXPECT_EQ(0, n.GetType());
    EXPECT_TRUE(n.IsEmpty());
    EXPECT_TRUE(n.GetCDATA().empty());
    EXPECT_FALSE(n.RemoveChild("x"));
    EXPECT_FALSE(n.FindChild("x").IsValid());
    // An empty iterator is not equal even to itself, so code has to test IsValid before it loops
    // from begin to end.
    EXPECT_TRUE(n != n);
    DOMAttributeIterator a;
    // The As calls return the default passed in, while GetString and GetName have none and give an
    // empty string.
    EXPECT_EQ(7, a.AsInt(7));
    EXPECT_EQ(3u, a.AsUInt(3));
    EXPECT_TRUE(a.AsBool(true));
    EXPECT_EQ(1.5f, a.AsFloat(1.5f));
    EXPECT_EQ("d", std::string(a.AsString("d")));
    EXPECT_EQ("", std::string(a.GetString()));
    EXPECT_EQ("", std::string(a.GetName()));
}

TEST(DocumentIterators, CopiesAreIndependent)
{
    auto doc = Parse("<R><a/><b/></R>", DOMDOC_XML);
    DOMNodeIterator it = doc->GetRoot().FindChild("R").ChildrenBegin();
    DOMNodeIterator copy = it;
    ++copy;
    EXPECT_EQ("a", std::string(it.GetName()));
    EXPECT_EQ("b", std::string(copy.GetName()));
}

// Handles keep small positions inside themselves: copies, moves and
// assignments must carry the position along in every form, leave the source
// of a move empty, and work the same for a position handed over on the heap.
TEST(DocumentIterators, MovesAndAssignmentsKeepThePosition)
{
    const std::string xml = "<R><a k=\"1\"/><b k=\"2\"/><c k=\"3\"/></R>";
    for (int type : {DOMDOC_XML, DOMDOC_XJSN}) {
        SCOPED_TRACE(type);
        std::unique_ptr<DOMDoc> doc;
        if (type == DOMDOC_XML) {
            doc = Parse(xml, type);
        } else {
            // The XJSN text comes from the writer, so this test does not depend on how that form
            // is spelled.
            std::unique_ptr<DOMWriter> w(CreateDOMWriter(type));
            w->StartElement("R");
            for (const char* name : {"a", "b", "c"}) {
                w->StartElement(name);
                // The value follows from the letter, b being one past a and so giving 2, which
                // matches the XML text above.
                w->WriteAttribute("k", std::string(1, static_cast<char>('1' + (name[0] - 'a'))));
                w->StopElement();
            }
            w->StopElement();
            w->Flush();
            doc = Parse(BufferBytes(w->GetBuffer()), type);
        }
        ASSERT_TRUE(doc);
        DOMNodeIterator it = doc->GetRoot().FindChild("R").ChildrenBegin();
        ++it;  // on b

        DOMNodeIterator moved(std::move(it));
        EXPECT_FALSE(it.HasImpl());
        EXPECT_EQ("b", std::string(moved.GetName()));

        DOMNodeIterator assigned = doc->GetRoot();
        assigned = moved;  // copy-assign over a handle that held a position
        ++assigned;
        // Advancing the assigned iterator leaves its source on b, so the two share no position.
        EXPECT_EQ("b", std::string(moved.GetName()));
        EXPECT_EQ("c", std::string(assigned.GetName()));

        DOMNodeIterator target = doc->GetRoot();
        {
            DOMNodeIterator inner = assigned;  // dies before target is used
            target = std::move(inner);
            EXPECT_FALSE(inner.HasImpl());
        }
        EXPECT_EQ("c", std::string(target.GetName()));
        DOMNodeIterator& self = target;
        // Assigning an iterator to itself must not drop its position before copying it.
        target = self;
        EXPECT_EQ("c", std::string(target.GetName()));
        EXPECT_TRUE(target != moved);
        // One step back from c reaches b. Both iterators are then equal although they are separate
        // objects, so comparison goes by position.
        --target;
        EXPECT_TRUE(target == moved);

        DOMAttributeIterator attr = target.AttributesBegin();
        DOMAttributeIterator attrMoved(std::move(attr));
        EXPECT_EQ("2", std::string(attrMoved.GetString()));
        EXPECT_TRUE(attrMoved != target.AttributesEnd());
        // The element b has a single attribute, so one step from it reaches the end.
        ++attrMoved;
        EXPECT_TRUE(attrMoved == target.AttributesEnd());
    }

    // The node is a local that the iterators do not own, and it is declared first so that it
    // outlives them.
    GenericDOMNode node("n");
    DOMNodeIterator heap(new GenericDOMNodeItrImpl(&node));
    DOMNodeIterator copy = heap;
    DOMNodeIterator moved(std::move(heap));
    EXPECT_FALSE(heap.HasImpl());
    EXPECT_EQ("n", std::string(copy.GetName()));
    EXPECT_EQ("n", std::string(moved.GetName()));
    EXPECT_TRUE(copy == moved);
}
