/*
 * Checks the table that makes display objects from their type names. Constructing a creator is
 * enough to enter it, and when two classes claim one name the priority decides which creator
 * stays. Cloning uses the same table, so a copy's class depends on the creator registered at that
 * moment, not on the source's class alone.
 */
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

#include <gtest/gtest.h>

#include "tests/sources/opal/Animation/displayobject/Probe.h"

using namespace OpalAnimation;
using displayobject_test::Probe;

namespace {

// Three different classes report one name, so that their creators compete for a single entry.
struct Alpha : DisplayObject {
    KString GetTypeName() const override { return "CreatorTestAlpha"; }
};
struct Beta : DisplayObject {
    KString GetTypeName() const override { return "CreatorTestAlpha"; }
};
struct Gamma : DisplayObject {
    KString GetTypeName() const override { return "CreatorTestAlpha"; }
};

}  // namespace

TEST(DisplayObjectCreator, CreatesByExactName)
{
    displayobject_test::ResetProbes();
    EXPECT_NE(dynamic_cast<Probe*>(CreateDisplayObject("Probe").get()), nullptr);
    EXPECT_EQ(CreateDisplayObject("DisplayObject")->GetTypeName(), "DisplayObject");
    for (const char* unknown : {"", "probe", "Probe ", "NoSuchClass"}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(CreateDisplayObject(unknown), nullptr);
    }
}

TEST(DisplayObjectCreator, RegistrationRulesAndClones)
{
    // Static because the table keeps the creator's address, which has to stay valid after this
    // test ends.
    static const CDisplayObjectConcreteCreator<Alpha> alpha("CreatorTestAlpha", 0);
    // The same class again keeps the first creator, whatever its priority.
    static const CDisplayObjectConcreteCreator<Alpha> alphaAgain("CreatorTestAlpha", 5);
    EXPECT_EQ(GetDisplayObjectCreators().at("CreatorTestAlpha"), &alpha);
    // Another class with a lower priority does not replace it; with an equal
    // or higher one it does.
    static const CDisplayObjectConcreteCreator<Beta> beta("CreatorTestAlpha", -1);
    EXPECT_EQ(GetDisplayObjectCreators().at("CreatorTestAlpha"), &alpha);
    static const CDisplayObjectConcreteCreator<Gamma> gamma("CreatorTestAlpha", 0);
    EXPECT_EQ(GetDisplayObjectCreators().at("CreatorTestAlpha"), &gamma);

    EXPECT_EQ(CloneDisplayObject(nullptr), nullptr);
    Alpha source;
    source.name = "copied";
    const auto copy = CloneDisplayObject(&source);
    ASSERT_NE(copy, nullptr);
    // The source is an Alpha, but its type name now leads to Gamma's creator, so the copy is a
    // Gamma that still receives the source's name.
    EXPECT_NE(dynamic_cast<Gamma*>(copy.get()), nullptr);
    EXPECT_EQ(std::string(copy->name), "copied");
}
