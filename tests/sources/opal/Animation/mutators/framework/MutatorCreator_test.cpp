/*
 * Checks how mutators are created by tag name and how a mutator list is read, copied, emptied and
 * written. Creators register themselves in a table shared by the whole process, so the probe names
 * used here stay registered for later tests. The list test goes from document text through the
 * parsed list to the popped children and back to text.
 */
#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sources/opal/Animation/mutators/framework/RegisterMutators.h"
#include "sources/opal/buffer/Buffer.h"

using namespace OpalAnimation;

namespace {

// The smallest mutator that can be registered: it supplies a copy and a name and leaves the rest
// to the base class.
class Probe : public Mutator {
public:
    std::unique_ptr<Mutator> Clone() const override { return std::make_unique<Probe>(*this); }
    KString GetTypeName() const override { return "mutProbe"; }
};

// Inherits the type name "mutProbe", so only a dynamic_cast can tell it from Probe.
class OtherProbe : public Probe {
public:
    std::unique_ptr<Mutator> Clone() const override { return std::make_unique<OtherProbe>(*this); }
};

std::unique_ptr<Opal::DOMDoc> ParseDoc(const std::string& text)
{
    return std::unique_ptr<Opal::DOMDoc>(
        Opal::DOMDoc::FromBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size(), Opal::DOMDOC_XML));
}

// Skips text and comments before the element and gives an empty iterator if there is none.
Opal::DOMNodeIterator FirstElement(Opal::DOMDoc& doc)
{
    const Opal::DOMNodeIterator root = doc.GetRoot();
    for (const Opal::DOMNodeIterator& e : Opal::Children(root))
        if (e.GetType() == Opal::DOMNODE_ELEMENT)
            return e;
    return {};
}

}  // namespace

TEST(MutatorCreator, NamesAreFoundInAnyCaseAndTheFirstCreatorOfAClassStays)
{
    // Static because the table stores the creator's address, which has to stay valid after the
    // test returns.
    static const CMutatorConcreteCreator<Probe> first("mutProbe");
    static const CMutatorConcreteCreator<Probe> again("MUTPROBE");
    EXPECT_EQ(GetMutatorCreators().at("mutprobe"), &first);
    for (const char* name : {"mutProbe", "MUTPROBE", "mutprobe"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<Mutator> m = CreateRegisteredMutator(name);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetTypeName(), "mutProbe");
    }
    // Only ASCII letters fold: no trimming, no prefixes.
    for (const char* name : {"mutProbeX", "mutProbe ", " mutProbe", "mutProb", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CreateRegisteredMutator(name), nullptr);
    }

    static const CMutatorConcreteCreator<OtherProbe> other("mutOtherProbe");
    // A different class under a known name takes the entry over, whereas a second creator of the
    // same class is ignored.
    static const CMutatorConcreteCreator<OtherProbe> replacing("MUTPROBE");
    EXPECT_EQ(GetMutatorCreators().at("mutProbe"), &replacing);
    // The entry keeps the spelling of its first registration.
    EXPECT_EQ(GetMutatorCreators().find("mutprobe")->first, "mutProbe");
    EXPECT_NE(dynamic_cast<OtherProbe*>(CreateRegisteredMutator("mutprobe").get()), nullptr);
}

TEST(MutatorList, ReadsTagsAndRegisteredChildrenAndHandsTheTagsOn)
{
    RegisterAnimationMutators();
    static const CMutatorConcreteCreator<Probe> probe("mutListProbe");
    // Of the children only the two probes count: the comment, the unknown element and the text are
    // skipped. The tag text splits at commas and semicolons, and the blank and the empty part
    // vanish.
    auto doc = ParseDoc(
        "<MutatorList export='intro' TAGS='b, a;;c'>"
        "<mutListProbe tags='z'/><!-- note --><unknownThing/>text<MUTLISTPROBE/></MutatorList>");
    ASSERT_NE(doc, nullptr);
    MutatorList list;
    list.ParseDOM(FirstElement(*doc), nullptr);
    EXPECT_EQ(list.GetTags(), (MutatorTags{"a", "b", "c"}));
    ASSERT_EQ(list.GetCount(), 2);

    // A shallow clone takes the tags but no children.
    std::unique_ptr<MutatorList> shallow = list.Clone(false);
    EXPECT_EQ(shallow->GetCount(), 0);
    EXPECT_EQ(shallow->GetTags(), list.GetTags());
    std::unique_ptr<MutatorList> deep = list.Clone(true);
    EXPECT_EQ(deep->GetCount(), 2);

    // A popped child carries the list's tags as well as its own, so the front one has "z" in
    // addition.
    std::unique_ptr<Mutator> last = list.PopBack();
    EXPECT_EQ(last->GetTags(), (MutatorTags{"a", "b", "c"}));
    std::unique_ptr<Mutator> front = list.PopFront();
    EXPECT_EQ(front->GetTags(), (MutatorTags{"a", "b", "c", "z"}));
    EXPECT_EQ(list.PopFront(), nullptr);
    EXPECT_EQ(list.PopBack(), nullptr);

    std::unique_ptr<Opal::DOMWriter> w(Opal::CreateDOMWriter(0));
    front->WriteDOM(w.get());
    w->Flush();
    Opal::Buffer& b = w->GetBuffer();
    const std::string text(reinterpret_cast<const char*>(b.GetData()), static_cast<std::size_t>(b.GetDataSize()));
    EXPECT_NE(text.find("<mutProbe tags=\"a;b;c;z\""), std::string::npos) << text;
    // Writing to no writer has to be harmless; reaching the end of the test is the check.
    front->WriteDOM(nullptr);
}
