/*
 * Checks the variant value through its free functions: maps whose keys ignore ASCII case,
 * container access, conversions and copying. Conversions and container getters take an optional
 * error flag, which the tests start at false and look at after the call. Asking an empty value for
 * a container or a member turns it into that container, while a value of another kind stays as it
 * is. Each test builds its own values, so the tests share no state.
 */
#include "sources/opal/var/OpalVar.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <typeinfo>

namespace {

using namespace Opal;

TEST(OpalVar, MapKeysIgnoreAsciiCase)
{
    OpalVar v;
    OpalVarMember(v, "Key") = 1;
    // This finds the entry made for "Key", so the size stays 1 and the value becomes 2.
    OpalVarMember(v, "key") = 2;
    ASSERT_TRUE(OpalVarIsMap(v));
    ASSERT_EQ(OpalVarAsMap(v).size(), 1u);
    EXPECT_EQ(OpalVarToInt(OpalVarMember(v, "KEY")), 2);

    OpalVar ordered;
    for (const char* k : {"b", "C", "a"})
        OpalVarMemberC(ordered, k) = true;
    std::string order;
    for (auto it = OpalVarMapBegin(ordered); it != OpalVarMapEnd(ordered); ++it)
        order += it->first;
    // Plain byte order would give "Cab", since "C" is 0x43 and "a" is 0x61. The order ignores
    // case, yet the key keeps the spelling it was inserted with.
    EXPECT_EQ(order, "abC");
}

TEST(OpalVar, MapOperations)
{
    OpalVarMap map{{"b", 2}, {"a", 1}, {"B", 3}};  // the later "B" is dropped
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.begin()->first, "a");
    EXPECT_EQ(OpalVarToInt(map.at("B")), 2);
    EXPECT_THROW(map.at("c"), std::out_of_range);

    // "A" matches the stored "a", so the old entry comes back with its value 1 and the 9 is not
    // stored.
    auto [kept, added] = map.try_emplace("A", OpalVar(9));
    EXPECT_FALSE(added);
    EXPECT_EQ(OpalVarToInt(kept->second), 1);
    EXPECT_TRUE(map.try_emplace("0", OpalVar(0)).second);   // before every key
    EXPECT_TRUE(map.try_emplace("ab", OpalVar(4)).second);  // between two keys
    std::string order;
    for (const auto& [key, value] : map)
        order += key + ",";
    EXPECT_EQ(order, "0,a,ab,b,");

    EXPECT_EQ(map.count("AB"), 1u);
    EXPECT_EQ(map.erase("AB"), 1u);
    EXPECT_EQ(map.erase("AB"), 0u);
    EXPECT_TRUE(map.find("ab") == map.end());
    // A null C string counts as a key that is not there.
    EXPECT_TRUE(map.find(static_cast<const char*>(nullptr)) == map.end());
    map.erase(map.find("0"));
    EXPECT_EQ(map.size(), 2u);
    EXPECT_TRUE(map == (OpalVarMap{{"a", 1}, {"b", 2}}));
}

TEST(OpalVar, MemberOnEmptyAndOtherKinds)
{
    OpalVar empty;
    // The call alone adds "x" with an empty value, so looking up a missing member changes the map.
    OpalVarMember(empty, "x");
    ASSERT_TRUE(OpalVarIsMap(empty));
    EXPECT_EQ(OpalVarAsMap(empty).size(), 1u);
    EXPECT_TRUE(OpalVarIsEmpty(OpalVarAsMap(empty).at("x")));

    OpalVar number(7);
    // The result is the number itself, so assigning through it would replace the 7.
    OpalVar& same = OpalVarMember(number, "x");
    EXPECT_EQ(&same, &number);
    EXPECT_EQ(OpalVarToInt(number), 7);
}

TEST(OpalVar, GetContainers)
{
    bool error = false;
    OpalVar text("abc");
    EXPECT_TRUE(OpalVarGetArray(text, &error).empty());
    EXPECT_TRUE(error);
    EXPECT_TRUE(OpalVarIsString(text));  // unchanged

    error = false;
    OpalVar empty;
    OpalVarGetArray(empty, &error).push_back(1);
    EXPECT_FALSE(error);
    EXPECT_EQ(OpalVarAsArray(empty).size(), 1u);
    EXPECT_THROW(OpalVarAsMap(empty), std::bad_cast);
    EXPECT_EQ(OpalVarArrayBegin(text), nullptr);
    EXPECT_EQ(OpalVarArrayEnd(empty) - OpalVarArrayBegin(empty), 1);
    EXPECT_TRUE(OpalVarMapBegin(text) == OpalVarMapEnd(text));

    error = false;
    // The value became an array above, so it is no longer empty and cannot turn into a map.
    OpalVarGetMap(empty, &error);
    EXPECT_TRUE(error);
}

TEST(OpalVar, Conversions)
{
    const std::string owned = "s";
    const KString kstring("k");
    // Floats lose their fraction toward zero (-2.7 gives -2) and stop at INT32_MAX when too large,
    // while an int64 keeps its low 32 bits: 0x100000005 gives 5. UINT64_MAX is an error as int or
    // float but reads as -1 in int64. The last row expects 30000001024 because that is the float
    // nearest to 3.0e10.
    const struct {
        OpalVar value;
        int32_t asInt;
        int64_t asInt64;
        float asFloat;
        bool intError;
        bool floatError;
    } cases[] = {
        {OpalVar(-2.7f), -2, -2, -2.7f, false, false},
        {OpalVar(5), 5, 5, 5.0f, false, false},
        {OpalVar(int64_t(0x100000005)), 5, 0x100000005, 4294967301.0f, false, false},
        {OpalVar(uint64_t(UINT64_MAX)), 0, -1, 0.0f, true, true},
        {OpalVar(owned), 0, 0, 0.0f, true, true},
        {OpalVar(true), 0, 0, 0.0f, true, true},
        {OpalVar(), 0, 0, 0.0f, true, true},
        {OpalVar(3.0e10f), INT32_MAX, 30000001024, 3.0e10f, false, false},
    };
    for (const auto& c : cases) {
        bool intError = false, floatError = false, int64Error = false;
        EXPECT_EQ(OpalVarToInt(c.value, &intError), c.asInt);
        EXPECT_EQ(intError, c.intError);
        EXPECT_EQ(OpalVarToFloat(c.value, &floatError), c.asFloat);
        EXPECT_EQ(floatError, c.floatError);
        // For strings, bools and empty values the int64 column is not checked.
        if (!OpalVarIsString(c.value) && !OpalVarIsBool(c.value) && !OpalVarIsEmpty(c.value)) {
            EXPECT_EQ(OpalVarToInt64(c.value, &int64Error), c.asInt64);
            EXPECT_FALSE(int64Error);
        }
    }
    EXPECT_EQ(OpalVarToUInt64(OpalVar(-1)), UINT64_MAX);

    for (const OpalVar& s : {OpalVar(owned), OpalVar("s"), OpalVar(KString("s"))}) {
        EXPECT_TRUE(OpalVarIsString(s));
        EXPECT_EQ(OpalVarToString(s), "s");
    }
    bool error = false;
    EXPECT_EQ(OpalVarToString(OpalVar(1), &error), "");
    EXPECT_TRUE(error);
    (void)kstring;
}

TEST(OpalVar, BoolFromAndGet)
{
    // Starting from an array shows that storing a bool replaces a container.
    OpalVar v(OpalVarArray{1, 2});
    OpalVarFromBool(v, true);
    EXPECT_TRUE(OpalVarIsBool(v));
    EXPECT_TRUE(OpalVarGetBool(v));
    bool error = false;
    EXPECT_FALSE(OpalVarGetBool(OpalVar(1), &error));
    EXPECT_TRUE(error);
}

TEST(OpalVar, CopiesAreDeep)
{
    OpalVar a;
    OpalVarMember(OpalVarMember(a, "inner"), "x") = 1;
    OpalVar b = a;
    OpalVarMember(OpalVarMember(b, "inner"), "x") = 2;
    // Had the copy shared the inner map, the write through b would show here as 2.
    EXPECT_EQ(OpalVarToInt(OpalVarMember(OpalVarMember(a, "inner"), "x")), 1);
    EXPECT_FALSE(a == b);
}

}  // namespace
