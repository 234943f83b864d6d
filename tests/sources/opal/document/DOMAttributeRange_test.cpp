// The one way to walk a node's attributes: every form, a node without
// attributes, a missing node and a node found in the loop's own header.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

#include "sources/opal/document/DOM.h"
#include "tests/sources/opal/document/DocTestSupport.h"

using namespace Opal;
using doctest_support::ParseText;
using doctest_support::WrittenAndRead;

namespace {

// "name=value " per attribute, in the order visited.
std::string Walk(const DOMAttributeRange& range)
{
    std::string out;
    for (const DOMAttributeIterator& a : range)
        out += std::string(a.GetName().c_str()) + "=" + std::string(a.GetString().c_str()) + " ";
    return out;
}

// r { a x=1 y="two" z=7, b } written in one form and read back.
std::unique_ptr<DOMDoc> Written(int form)
{
    return WrittenAndRead(form, [](DOMWriter& w) {
        w.StartElement("r");
        w.StartElement("a");
        w.WriteAttribute("x", 1);
        w.WriteAttribute("y", "two");
        w.WriteAttribute("z", 7);
        w.StopElement();
        w.StartElement("b");
        w.StopElement();
        w.StopElement();
    });
}

// The loop variable is the position itself, read-only.
static_assert(std::is_same_v<decltype(*std::declval<const DOMAttributeRange&>().begin()), const DOMAttributeIterator&>);

TEST(DOMAttributeRange, VisitsTheAttributesOfEveryFormInOrderAndNothingElsewhere)
{
    for (int form : {DOMDOC_XML, DOMDOC_XJSN, DOMDOC_UBJ}) {
        SCOPED_TRACE(form);
        std::unique_ptr<DOMDoc> doc = Written(form);
        ASSERT_TRUE(doc);
        const DOMNodeIterator r = doc->GetRoot().FindChild("r");
        ASSERT_TRUE(r.IsValid());
        const DOMNodeIterator a = r.FindChild("a");
        ASSERT_TRUE(a.IsValid());

        const DOMAttributeRange range = Attributes(a);
        EXPECT_EQ(Walk(range), "x=1 y=two z=7 ");
        // A range walks again from the start each time.
        EXPECT_EQ(Walk(range), "x=1 y=two z=7 ");
        // A node found in the loop's header lives as long as the loop.
        std::string names;
        for (const DOMAttributeIterator& attribute : Attributes(doc->GetRoot().FindChild("r").FindChild("a")))
            names += attribute.GetName().c_str();
        EXPECT_EQ(names, "xyz");
        // Leaving the loop early leaves the node's attributes as they were.
        for (const DOMAttributeIterator& attribute : Attributes(a)) {
            EXPECT_EQ(std::string(attribute.GetName().c_str()), "x");
            break;
        }
        EXPECT_EQ(a.FindAttribute("z").AsInt(0), 7);

        // An element without attributes, a missing node (an empty iterator,
        // whose own begin and end never compare equal) and one past the
        // last child give nothing.
        EXPECT_EQ(Walk(Attributes(r.FindChild("b"))), "");
        EXPECT_EQ(Walk(Attributes(r.FindChild("none"))), "");
        EXPECT_EQ(Walk(Attributes(DOMNodeIterator())), "");
        EXPECT_EQ(Walk(Attributes(r.ChildrenEnd())), "");
    }
}

TEST(DOMAttributeRange, TextAndTheDocumentNodeHaveNoAttributes)
{
    std::unique_ptr<DOMDoc> doc = ParseText("<r k=\"v\">text<a/></r>", DOMDOC_XML);
    ASSERT_TRUE(doc);
    EXPECT_EQ(Walk(Attributes(doc->GetRoot())), "");
    const DOMNodeIterator r = doc->GetRoot().FindChild("r");
    EXPECT_EQ(Walk(Attributes(r)), "k=v ");
    std::string seen;
    for (const DOMNodeIterator& child : Children(r))
        seen += std::to_string(child.GetType()) + ":" + Walk(Attributes(child)) + ";";
    EXPECT_EQ(seen, std::to_string(DOMNODE_TEXT) + ":;" + std::to_string(DOMNODE_ELEMENT) + ":;");
}

}  // namespace
