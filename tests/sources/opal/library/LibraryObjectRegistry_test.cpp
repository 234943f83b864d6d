/*
 * Checks the registry that makes library objects from a class name: creator objects register a
 * class under a name, and free functions create, look up and list by that name. The names are
 * shared by the whole process, so each test registers names of its own and keeps its creators
 * static, alive after the test ends.
 */
#include "sources/opal/library/LibraryObjectRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class Tagged : public Opal::LibraryObject {
public:
    explicit Tagged(int tag) : tag(tag) {}
    KString GetTypeName() const override { return "Tagged"; }
    int tag;
};

// With its copy constructor deleted, this class takes the creator's other way of copying.
class Uncopyable : public Opal::LibraryObject {
public:
    Uncopyable() = default;
    Uncopyable(const Uncopyable&) = delete;
    KString GetTypeName() const override { return "Uncopyable"; }
};

// The differing tags, 2 here and 1 in FirstTagged, show which creator made an object.
class OtherTagged : public Tagged {
public:
    OtherTagged() : Tagged(2) {}
};

class FirstTagged : public Tagged {
public:
    FirstTagged() : Tagged(1) {}
};

// Gives -1 for a name that creates nothing. The cast is unchecked, so the name must belong to a
// Tagged class.
int TagOf(const KString& name)
{
    std::unique_ptr<Opal::LibraryObject> object = Opal::CreateLibraryObject(name);
    return object ? static_cast<Tagged*>(object.get())->tag : -1;
}

TEST(LibraryObjectRegistry, TheFirstCreatorOfAClassStaysAndAnotherClassReplacesIt)
{
    static const Opal::CLibraryObjectConcreteCreator<FirstTagged> first("RegistryThing");
    static const Opal::CLibraryObjectConcreteCreator<FirstTagged> again("RegistryThing");
    EXPECT_EQ(1, TagOf("RegistryThing"));
    static const Opal::CLibraryObjectConcreteCreator<OtherTagged> other("RegistryThing");
    EXPECT_EQ(2, TagOf("RegistryThing"));
    const std::vector<KString> names = Opal::ListLibraryObjectNames();
    // Three registrations under one name still leave a single entry in the list.
    EXPECT_EQ(1, std::count(names.begin(), names.end(), KString("RegistryThing")));
}

TEST(LibraryObjectRegistry, NamesAreExact)
{
    static const Opal::CLibraryObjectConcreteCreator<FirstTagged> creator("CaseThing");
    EXPECT_TRUE(Opal::HasLibraryObjectClass("CaseThing"));
    // Wrong case, a trailing space, a missing letter and no letters at all must each miss.
    for (const char* name : {"casething", "CaseThing ", "CaseThin", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Opal::HasLibraryObjectClass(name));
        EXPECT_EQ(nullptr, Opal::CreateLibraryObject(name));
    }
}

TEST(LibraryObjectRegistry, CopiesThroughTheCopyConstructorOfTheClass)
{
    static const Opal::CLibraryObjectConcreteCreator<OtherTagged> creator("CopyThing");
    OtherTagged source;
    // The constructor sets 2, so a 7 in the copy can come just from copying the source.
    source.tag = 7;
    source.SetName("copied");
    std::unique_ptr<Opal::LibraryObject> copy = creator.Create(source);
    ASSERT_NE(nullptr, dynamic_cast<OtherTagged*>(copy.get()));
    EXPECT_EQ(7, static_cast<OtherTagged*>(copy.get())->tag);
    EXPECT_EQ("copied", copy->GetName());
}

TEST(LibraryObjectRegistry, TheBaseObjectComparesTypesWithoutAsciiCaseAndCopiesNothing)
{
    Tagged object(3);
    object.SetName("fx_list");
    EXPECT_TRUE(object.IsType("TAGGED"));
    EXPECT_FALSE(object.IsType("Tagge"));
    // Tagged does not override CloneObject, so this is the base class answering.
    EXPECT_EQ(nullptr, object.CloneObject(true));
    // A class without a copy constructor copies only the name.
    static const Opal::CLibraryObjectConcreteCreator<Uncopyable> creator("UncopyableThing");
    // The source is a Tagged, not an Uncopyable: the name is taken across unrelated classes.
    std::unique_ptr<Opal::LibraryObject> copy = creator.Create(object);
    ASSERT_NE(nullptr, dynamic_cast<Uncopyable*>(copy.get()));
    EXPECT_EQ("fx_list", copy->GetName());
}

}  // namespace
