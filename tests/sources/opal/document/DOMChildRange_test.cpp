// The one way to walk a node's children: every form, an empty iterator and a
// node found in the loop's own header.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sources/opal/document/DOM.h"
#include "tests/sources/opal/document/DocTestSupport.h"

using namespace Opal;
using doctest_support::ParseText;
using doctest_support::WrittenAndRead;

namespace {

// "name" per child element, "#" per other child.
std::string Walk(const DOMChildRange& range)
{
    std::string out;
    for (const DOMNodeIterator& child : range)
        out += child.GetType() == DOMNODE_ELEMENT ? std::string(child.GetName().c_str()) + " " : "# ";
    return out;
}

// r { a, b x=1, c } written in one form and read back.
std::unique_ptr<DOMDoc> Written(int form)
{
    return WrittenAndRead(form, [](DOMWriter& w) {
        w.StartElement("r");
        w.StartElement("a");
        w.StopElement();
        w.StartElement("b");
        w.WriteAttribute("x", 1);
        w.StopElement();
        w.StartElement("c");
        w.StopElement();
        w.StopElement();
    });
}

TEST(DOMChildRange, VisitsTheChildrenOfEveryFormAndNothingOfAMissingNode)
{
    for (int form : {DOMDOC_XML, DOMDOC_XJSN, DOMDOC_UBJ}) {
        SCOPED_TRACE(form);
        std::unique_ptr<DOMDoc> doc = Written(form);
        ASSERT_TRUE(doc);
        const DOMNodeIterator r = doc->GetRoot().FindChild("r");
        ASSERT_TRUE(r.IsValid());
        EXPECT_EQ(Walk(ChildElements(r)), "a b c ");
        // A node found in the loop's header lives as long as the loop.
        std::string names;
        for (const DOMNodeIterator& e : ChildElements(doc->GetRoot().FindChild("r")))
            names += e.GetName().c_str();
        EXPECT_EQ(names, "abc");
        // Missing nodes (an empty iterator, whose own begin and end never
        // compare equal) and childless ones give nothing.
        EXPECT_EQ(Walk(Children(r.FindChild("none"))), "");
        EXPECT_EQ(Walk(Children(DOMNodeIterator())), "");
        EXPECT_EQ(Walk(ChildElements(r.FindChild("c"))), "");
    }
    // Children are every node; ChildElements skips the others.
    std::unique_ptr<DOMDoc> doc = ParseText("<r>text<a/>more<b/></r>", DOMDOC_XML);
    ASSERT_TRUE(doc);
    EXPECT_EQ(Walk(Children(doc->GetRoot().FindChild("r"))), "# a # b ");
    EXPECT_EQ(Walk(ChildElements(doc->GetRoot().FindChild("r"))), "a b ");
}

}  // namespace
