#include "sources/opal/library/LibraryObjectRegistry.h"

#include <gtest/gtest.h>

namespace {

class Tagged : public Opal::LibraryObject {
public:
    explicit Tagged(int tag) : tag(tag) {}
    KString GetTypeName() const override { return "Tagged"; }
    int tag;
};

// Two creator classes; instances carry the tag their objects get.
template <int Kind>
class TaggedCreator : public Opal::CLibraryObjectCreator {
public:
    explicit TaggedCreator(int tag) : m_tag(tag) {}
    using Opal::CLibraryObjectCreator::Create;
    std::unique_ptr<Opal::LibraryObject> Create() const override { return std::make_unique<Tagged>(m_tag); }

private:
    int m_tag;
};

int TagOf(const KString& name)
{
    std::unique_ptr<Opal::LibraryObject> object = Opal::CreateLibraryObject(name);
    return object ? static_cast<Tagged*>(object.get())->tag : -1;
}

TEST(LibraryObjectRegistry, TheFirstCreatorOfAClassStaysAndAnotherClassReplacesIt)
{
    Opal::RegisterLibraryObjectCreator("RegistryThing", std::make_unique<TaggedCreator<1>>(10));
    Opal::RegisterLibraryObjectCreator("RegistryThing", std::make_unique<TaggedCreator<1>>(11));
    EXPECT_EQ(10, TagOf("RegistryThing"));
    Opal::RegisterLibraryObjectCreator("RegistryThing", std::make_unique<TaggedCreator<2>>(20));
    EXPECT_EQ(20, TagOf("RegistryThing"));
    Opal::RegisterLibraryObjectCreator("RegistryThing", nullptr);
    EXPECT_EQ(20, TagOf("RegistryThing"));
}

TEST(LibraryObjectRegistry, NamesAreCaseSensitive)
{
    Opal::RegisterLibraryObjectCreator("CaseThing", std::make_unique<TaggedCreator<1>>(1));
    EXPECT_TRUE(Opal::HasLibraryObjectClass("CaseThing"));
    EXPECT_FALSE(Opal::HasLibraryObjectClass("casething"));
    EXPECT_EQ(-1, TagOf("casething"));
    EXPECT_EQ(nullptr, Opal::CreateLibraryObject(""));
}

TEST(LibraryObjectRegistry, TheBaseObjectComparesTypesWithoutAsciiCaseAndCopiesNothing)
{
    Tagged object(3);
    object.SetName("fx_list");
    EXPECT_TRUE(object.IsType("TAGGED"));
    EXPECT_FALSE(object.IsType("Tagge"));
    EXPECT_EQ(nullptr, object.CloneObject(true));
    TaggedCreator<1> creator(4);
    std::unique_ptr<Opal::LibraryObject> copy = creator.Create(object);
    EXPECT_EQ("fx_list", copy->GetName());
}

}  // namespace
