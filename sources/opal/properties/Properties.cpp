/*
 * Looks up, merges and compares named settings, which are held in one map for each kind of value.
 * A name may therefore stand in several maps at once, and a lookup sees only the map of its own
 * kind. Some getters log a missing name before they return zero or an empty value, while those
 * that take a default return it in silence. An integer can have a second entry holding the text it
 * was read from; Overlay carries that text along and the comparison leaves it out.
 */
#include "sources/opal/properties/Properties.h"

#include "sources/opal/core/Log.h"

namespace Opal {

int Properties::GetInteger(const KString& name) const
{
    auto it = m_integers.find(name);
    if (it != m_integers.end())
        return it->second;
    LogPrintf("Opal::OpalProperties::GetInteger :Warning: %s Integer Variable not found. {Default = 0;}", name.c_str());
    return 0;
}

int Properties::GetIntegerOr(const KString& name, int def) const
{
    auto it = m_integers.find(name);
    return it != m_integers.end() ? it->second : def;
}

// The pointer leads into the map: SetInteger or RemoveInteger on the same name erases the entry
// and leaves the pointer dangling.
const Properties::WrittenInteger* Properties::GetWrittenInteger(const KString& name) const
{
    auto it = m_writtenIntegers.find(name);
    return it != m_writtenIntegers.end() ? &it->second : nullptr;
}

float Properties::GetFloat(const KString& name) const
{
    auto it = m_floats.find(name);
    if (it != m_floats.end())
        return it->second;
    LogPrintf("Opal::OpalProperties::GetFloat :Warning: %s Float Variable not found. {Default = 0.0;}", name.c_str());
    return 0.0f;
}

bool Properties::GetBoolean(const KString& name, bool def) const
{
    auto it = m_booleans.find(name);
    return it != m_booleans.end() ? it->second : def;
}

KString Properties::GetString(const KString& name) const
{
    auto it = m_strings.find(name);
    if (it != m_strings.end())
        return it->second;
    LogPrintf("Opal::OpalProperties::GetString :Warning: %s String Variable not found. {Default = ;}", name.c_str());
    return KString();
}

KString Properties::GetStringOr(const KString& name, const KString& def) const
{
    auto it = m_strings.find(name);
    return it != m_strings.end() ? it->second : def;
}

// Returns a reference, so no list is copied; a later SetStringVector on the name changes what the
// caller sees.
const Properties::StringList& Properties::GetStringVector(const KString& name) const
{
    auto it = m_stringLists.find(name);
    if (it != m_stringLists.end())
        return it->second;
    LogPrintf("Opal::OpalProperties::GetStringVector :Warning: %s String Vector not found. Default = {}", name.c_str());
    static const StringList empty;  // initialised once, thread-safe
    return empty;
}

// A lookup of a missing name adds an empty set, which then shows in StringSets() and counts in
// operator==.
Properties::StringSet& Properties::GetStringSet(const KString& name)
{
    return m_stringSets[name];
}

bool Properties::StringSetContains(const KString& name, const KString& text) const
{
    auto it = m_stringSets.find(name);
    return it != m_stringSets.end() && it->second.count(text) > 0;
}

namespace {
// Same names (ignoring ASCII case) and equal values, map by map.
template <class M>
bool SameMap(const M& a, const M& b)
{
    if (a.size() != b.size())
        return false;
    // Both maps sort by the same name order, so equal tables line up pair by pair; the size test
    // above keeps `ib` from running past its end.
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
        if (KString::compareNoCaseAscii(ia->first.c_str(), ib->first.c_str()) != 0)
            return false;
        if (!(ia->second == ib->second))
            return false;
    }
    return true;
}
}  // namespace

void Properties::Overlay(const Properties& other)
{
    for (const auto& [name, value] : other.m_stringLists)
        m_stringLists[name] = value;
    for (const auto& [name, value] : other.m_booleans)
        m_booleans[name] = value;
    for (const auto& [name, value] : other.m_strings)
        m_strings[name] = value;
    for (const auto& [name, value] : other.m_integers) {
        // An integer without text goes through SetInteger, which drops the old text here. If 5 was
        // read from "2+3" and is overlaid by a plain 7, the table must not go on quoting "2+3".
        const WrittenInteger* written = other.GetWrittenInteger(name);
        if (written != nullptr)
            SetWrittenInteger(name, value, *written);
        else
            SetInteger(name, value);
    }
    for (const auto& [name, value] : other.m_floats)
        m_floats[name] = value;
    // A set or list is replaced whole, not merged: {a, b} overlaid with {c} becomes {c}.
    for (const auto& [name, value] : other.m_stringSets)
        m_stringSets[name] = value;
}

bool Properties::operator==(const Properties& other) const
{
    return SameMap(m_stringLists, other.m_stringLists) && SameMap(m_booleans, other.m_booleans) &&
           SameMap(m_strings, other.m_strings) && SameMap(m_integers, other.m_integers) &&
           SameMap(m_floats, other.m_floats) && SameMap(m_stringSets, other.m_stringSets);
}

}  // namespace Opal
