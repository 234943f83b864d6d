/*
 * Exercises the in-memory node tree and the builder that fills it, with no text format in between.
 * The builder is driven by hand as a parser would drive it: a string gives a name, a begin call
 * opens an element under that name, and an end call returns to the parent. Tests of attribute
 * values skip the builder and hang attributes on a free-standing node. Results are read through
 * iterators that start at the document node, failures through the builder's error text.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sources/opal/document/GenericDOM.h"

using namespace Opal;

namespace {
// A document built through the builder: R { a, b (with attributes), c }.
struct Tree {
    // Must stay above b: members are constructed in declaration order, and b takes the document
    // node of doc.
    GenericDOMDoc doc;
    GenericDOMBuilder b{doc.GetDocumentNode()};
    Tree()
    {
        b.OnString("R");
        b.OnBeginElement();
        // b and B differ only in case, so a lookup that ignores case matches both and order
        // decides which comes first.
        for (const char* name : {"a", "b", "B", "c"}) {
            b.OnString(name);
            b.OnBeginElement();
            b.OnEnd();
        }
        b.OnEnd();
    }
    // The element is named "R" but asked for as "r", so this already relies on lookups ignoring
    // case.
    DOMNodeIterator R() { return doc.GetRoot().FindChild("r"); }
};
}  // namespace

TEST(GenericNodes, AttributeReadsByKind)
{
    GenericDOMNode node("n");
    auto* i7 = node.AddAttribute("i");
    i7->SetInt(7);
    auto* f = node.AddAttribute("f");
    f->SetFloat(2.5f);
    // t and c lie on either side of the point where a float counts as true: 0.005 reads as false,
    // 0.01 as true.
    auto* tiny = node.AddAttribute("t");
    tiny->SetFloat(0.005f);
    auto* cent = node.AddAttribute("c");
    cent->SetFloat(0.01f);
    auto* nul = node.AddAttribute("z");
    nul->SetNull();
    auto* yes = node.AddAttribute("y");
    yes->SetString("yes");
    auto* no = node.AddAttribute("no");
    no->SetString("no");
    auto* empty = node.AddAttribute("e");
    empty->SetString("");
    auto* huge = node.AddAttribute("h");
    huge->SetFloat(-1e30f);

    // The order matters: AsString stores the text it makes, so GetValue has to be checked once
    // before that call and once after.
    EXPECT_EQ("", std::string(i7->GetValue()));
    EXPECT_EQ("7", std::string(i7->AsString("d")));
    EXPECT_EQ("7", std::string(i7->GetValue()));  // AsString keeps its text
    EXPECT_EQ(2, f->AsInt(0));
    EXPECT_EQ("2.50", std::string(f->AsString("")));
    EXPECT_FALSE(tiny->AsBool(true));
    EXPECT_TRUE(cent->AsBool(false));
    // Null is a value of its own here: it reads as "null", 0 and false, not as the caller's
    // default.
    EXPECT_EQ("null", std::string(nul->AsString("d")));
    EXPECT_EQ(0, nul->AsInt(5));
    EXPECT_FALSE(nul->AsBool(true));
    EXPECT_TRUE(yes->AsBool(false));
    EXPECT_FALSE(no->AsBool(true));
    // Each of these four reads hands back the caller's default.
    EXPECT_EQ(9, empty->AsInt(9));
    EXPECT_EQ(1.5f, empty->AsFloat(1.5f));
    EXPECT_TRUE(empty->AsBool(true));
    EXPECT_EQ("d", std::string(empty->AsString("d")));
    EXPECT_EQ(INT32_MIN, huge->AsInt(0));  // out of range saturates, never undefined
    // In this form IsValid reports the value's truth.
    EXPECT_FALSE(no->IsValid());
    EXPECT_TRUE(yes->IsValid());
}

TEST(GenericNodes, LookupsSiblingsAndRemoval)
{
    Tree t;
    DOMNodeIterator r = t.R();
    ASSERT_TRUE(r.IsValid());
    DOMNodeIterator b = r.FindChild("B");
    EXPECT_EQ("b", std::string(b.GetName()));
    EXPECT_EQ("B", std::string(b.NextSibling("b").GetName()));  // case-insensitive here
    EXPECT_FALSE(r.FindChild("c").NextSibling("c").HasImpl());
    EXPECT_TRUE(r.FindChild("c").IsEmpty());  // childless element is empty in this form
    EXPECT_FALSE(r.FindChild("c").HasNoAttributes());
    EXPECT_FALSE(t.doc.GetRoot().GetParent().IsValid());
    EXPECT_EQ("R", std::string(b.GetParent().GetName()));
    // Both b and B match, but one call removes just the first match, so B survives.
    EXPECT_TRUE(r.RemoveChild("b"));
    std::string names;
    for (DOMNodeIterator it = r.ChildrenBegin(); it != r.ChildrenEnd(); ++it)
        names += it.GetName();
    EXPECT_EQ("aBc", names);
}

TEST(GenericNodes, TextIsTheFirstTextChild)
{
    GenericDOMDoc doc;
    GenericDOMBuilder b(doc.GetDocumentNode());
    b.OnString("e");
    b.OnBeginElement();
    for (const char* text : {"one", "two"}) {
        // OnBeginText makes the next string a text child instead of a name. The element is never
        // ended, yet the tree can be read already.
        b.OnBeginText();
        b.OnString(text);
    }
    EXPECT_EQ("one", std::string(doc.GetRoot().FindChild("e").GetText()));
}

TEST(GenericBuilder, ErrorCarriesTheContextPath)
{
    GenericDOMDoc doc;
    GenericDOMBuilder b(doc.GetDocumentNode());
    b.OnString("root");
    b.OnBeginElement();
    b.OnString("child");
    b.OnBeginElement();
    EXPECT_FALSE(b.OnError("Bad"));
    EXPECT_EQ("Bad in context: ::root::child", std::string(b.GetError()));
    b.OnString("late");
    b.OnBeginElement();  // ignored after the error
    const GenericDOMNode& top = doc.GetDocumentNode();
    ASSERT_NE(nullptr, top.FirstChild());
    EXPECT_EQ(top.FirstChild(), top.LastChild());
}

TEST(GenericBuilder, DepthIsLimited)
{
    GenericDOMDoc doc;
    GenericDOMBuilder b(doc.GetDocumentNode());
    for (int i = 0; i < 600 && !b.Failed(); ++i) {
        b.OnString("n");
        b.OnBeginElement();
    }
    // The loop stops at the first failure, which has to come before 600 levels.
    EXPECT_TRUE(b.Failed());
    EXPECT_EQ(0u, b.GetError().find("Document nested deeper than 512 levels."));
}

// Names and texts are copied into the tree's blocks; every size, from one
// byte to more than a block holds, in any order, comes back whole.
TEST(GenericNodes, TextsOfEverySizeAreKept)
{
    const size_t sizes[] = {1, 10000, 2000, 15, 1023, 1024, 1025, 5000, 16383, 16384, 70000, 3, 40000, 200000, 7};
    GenericDOMNode node("n");
    size_t index = 0;
    for (size_t size : sizes) {
        const std::string name = "k" + std::to_string(index++);
        // index was already advanced, so k0 is filled with 'b', not 'a'. The reading loop advances
        // it at the same point and must keep doing so.
        node.AddAttribute(name)->SetString(std::string(size, static_cast<char>('a' + index % 26)));
    }
    // Reading starts after the last write, so a text overwritten by a later one would show.
    index = 0;
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        const std::string name = "k" + std::to_string(index++);
        DOMAttributeIterator a = node.FindAttribute(name.c_str());
        ASSERT_TRUE(a.IsPresent());
        EXPECT_EQ(std::string(size, static_cast<char>('a' + index % 26)), std::string(a.GetString()));
    }
}
