/*
 * Checks how a Properties table finds names and what it answers for missing ones. Names match
 * without regard to ASCII case, and integers, floats, strings and string sets are kept apart. The
 * log of the scratch folder shows which lookups warn.
 */
#include <gtest/gtest.h>

#include "sources/opal/properties/Properties.h"
#include "tests/sources/opal/document/DocTestSupport.h"

using namespace Opal;
using doctest_support::ScratchFolder;

TEST(PropertiesTable, NamesIgnoreAsciiCase)
{
    ScratchFolder dir;
    Properties p;
    p.SetInteger("Speed", 3);
    EXPECT_EQ(3, p.GetInteger("SPEED"));
    // The second call finds the entry of the first: the value becomes 2, but the key keeps its
    // first spelling, a.
    p.SetInteger("a", 1);
    p.SetInteger("A", 2);
    ASSERT_EQ(1u, p.Integers().count("a"));
    EXPECT_EQ("a", std::string(p.Integers().find("A")->first));
    EXPECT_EQ(2, p.GetInteger("a"));
    // The bytes A9 and 89 differ just by 0x20, as ASCII letters of two cases do, yet must not be
    // folded.
    p.SetString("\xC3\xA9t\xC3\xA9", "lower");  // été
    p.SetString("\xC3\x89T\xC3\x89", "upper");  // ÉTÉ: a different name
    EXPECT_EQ(2u, p.Strings().size());
    EXPECT_EQ(dir.Log().find("Warning"), std::string::npos);
}

TEST(PropertiesTable, MissingNames)
{
    ScratchFolder dir;
    Properties p;
    EXPECT_EQ(7, p.GetIntegerOr("missing", 7));
    EXPECT_FALSE(p.GetBoolean("missing", false));
    EXPECT_EQ("d", std::string(p.GetStringOr("missing", "d")));
    // Checked before the plain getters run, since those add the warnings expected below.
    EXPECT_EQ(dir.Log().find("Warning"), std::string::npos);
    EXPECT_EQ(0, p.GetInteger("missing"));
    EXPECT_EQ(0.0f, p.GetFloat("missing"));
    EXPECT_EQ("", std::string(p.GetString("missing")));
    EXPECT_TRUE(p.GetStringVector("missing").empty());
    std::string log = dir.Log();
    for (const char* line : {
             "Opal::OpalProperties::GetInteger :Warning: missing Integer Variable not found. {Default = 0;}",
             "Opal::OpalProperties::GetFloat :Warning: missing Float Variable not found. {Default = 0.0;}",
             "Opal::OpalProperties::GetString :Warning: missing String Variable not found. {Default = ;}",
             "Opal::OpalProperties::GetStringVector :Warning: missing String Vector not found. Default = {}",
         }) {
        EXPECT_NE(std::string::npos, log.find(line)) << line;
    }
}

TEST(PropertiesTable, SetsAndIndependentKinds)
{
    Properties p;
    EXPECT_FALSE(p.StringSetContains("colors", "red"));
    EXPECT_TRUE(p.StringSets().empty());  // asking does not create
    // The set comes back by reference and is created on first use, so the insert lands in the
    // table. RED then counts as a duplicate of Red.
    p.GetStringSet("colors").insert("Red");
    p.GetStringSet("colors").insert("RED");
    EXPECT_EQ(1u, p.GetStringSet("colors").size());
    EXPECT_TRUE(p.StringSetContains("Colors", "red"));
    // Asking is enough to create an empty set, which makes two with colors.
    p.GetStringSet("empty");
    EXPECT_EQ(2u, p.StringSets().size());
    p.SetInteger("x", 1);
    p.SetFloat("x", 2.5f);
    EXPECT_EQ(1, p.GetInteger("x"));
    EXPECT_EQ(2.5f, p.GetFloat("x"));
    // Removing an unknown name does nothing; X then removes x.
    p.RemoveInteger("nothing");
    p.RemoveInteger("X");
    EXPECT_TRUE(p.Integers().empty());
}
