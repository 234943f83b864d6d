// After start-up the registries hold exactly the names of the tables, and
// every registered display-object class creates and clones as itself.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <typeinfo>

#include "registration/startup/RegisterStartupClasses.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"
#include "sources/opal/Animation/mutators/framework/MutatorWait.h"
#include "sources/opal/Animation/transitions/TransitionRegistry.h"
#include "sources/opal/library/LibraryObjectRegistry.h"
#include "tests/registration/startup/RegistrationTables.h"

// Repeats and mismatches need separate checks. Copying the list into a set drops repeats, so a
// list of three names with one repeated gives a set of two and the sizes differ. The two loops
// then compare set and tables in both directions, since either one alone would accept a registry
// that is merely a superset or a subset.
TEST(Registrations, TheRegistriesHoldExactlyTheTables)
{
    const std::vector<std::string> listed = Veltra::ListRegistrations();
    const std::set<std::string> registered(listed.begin(), listed.end());
    EXPECT_EQ(registered.size(), listed.size()) << "a name is listed twice";
    for (const std::string& line : registration_test::ExpectedRegistrations())
        EXPECT_EQ(registered.count(line), 1u) << "missing: " << line;
    for (const std::string& line : registered)
        EXPECT_EQ(registration_test::ExpectedRegistrations().count(line), 1u) << "not in the tables: " << line;
}

TEST(Registrations, EveryDisplayObjectClassCreatesAndClonesAsItself)
{
    for (const auto& [name, creator] : OpalAnimation::GetDisplayObjectCreators()) {
        SCOPED_TRACE(name);
        std::unique_ptr<OpalAnimation::DisplayObject> made = OpalAnimation::CreateDisplayObject(name);
        ASSERT_NE(made, nullptr);
        // Catches a creator filed under another class's name, which would still return a valid
        // object.
        EXPECT_EQ(std::string(made->GetTypeName()), name);
        std::unique_ptr<OpalAnimation::DisplayObject> copy = OpalAnimation::CloneDisplayObject(made.get());
        ASSERT_NE(copy, nullptr);
        // typeid of the dereferenced pointers reads the run-time type, so a clone cut down to a
        // base class fails here.
        EXPECT_EQ(typeid(*copy), typeid(*made));
    }
}

TEST(Registrations, NamesAreExactExceptMutatorsWhichIgnoreAsciiCase)
{
    // The created object is a temporary that lives until the end of the full expression, so the
    // cast pointer is still valid when it is compared with null.
    EXPECT_NE(dynamic_cast<OpalAnimation::MutatorWait*>(OpalAnimation::CreateRegisteredMutator("MUTWAIT").get()),
              nullptr);
    EXPECT_NE(OpalAnimation::CreateRegisteredMutator("mutwait"), nullptr);
    // The lookup ignores case but trims nothing, so one trailing blank makes the name unknown.
    EXPECT_EQ(OpalAnimation::CreateRegisteredMutator("mutWait "), nullptr);
    EXPECT_NE(Transitions::CreateTransition("Fade"), nullptr);
    EXPECT_EQ(Transitions::CreateTransition("fade"), nullptr);
    EXPECT_NE(Opal::CreateLibraryObject("MutatorList"), nullptr);
    EXPECT_EQ(Opal::CreateLibraryObject("mutatorlist"), nullptr);
    // Registered names, not class names.
    for (const char* className : {"ButtonMovie", "MovieClip1", "Progressbar", "CheckBoxDrag", "button", "Sprite "}) {
        SCOPED_TRACE(className);
        EXPECT_EQ(OpalAnimation::CreateDisplayObject(className), nullptr);
    }
}
