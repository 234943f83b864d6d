// The settings table: named integers, floats, booleans, strings, string
// lists and string sets. Names ignore ASCII letter case; set members ignore
// letter case over UTF-8.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "engine/system/KString.h"

namespace Opal {

struct PropertyNameLess {
    bool operator()(const KString& a, const KString& b) const
    {
        return KString::compareNoCaseAscii(a.c_str(), b.c_str()) < 0;
    }
};

struct PropertySetMemberLess {
    bool operator()(const KString& a, const KString& b) const { return KString::compareNoCase(a, b) < 0; }
};

class Properties {
public:
    using StringList = std::vector<KString>;
    using StringSet = std::set<KString, PropertySetMemberLess>;
    template <class T>
    using Map = std::map<KString, T, PropertyNameLess>;

    // The text an integer was read from in a document, as written. Kept for
    // a caller that quotes the value as the document writes it (a formula's,
    // or one whose reader holds it otherwise).
    struct WrittenInteger {
        KString text;
    };

    Properties() = default;
    virtual ~Properties() = default;

    int GetInteger(const KString& name) const;
    int GetIntegerOr(const KString& name, int def) const;
    float GetFloat(const KString& name) const;
    bool GetBoolean(const KString& name, bool def) const;
    KString GetString(const KString& name) const;
    KString GetStringOr(const KString& name, const KString& def) const;
    const StringList& GetStringVector(const KString& name) const;
    // Creates an empty set under the name when there is none.
    StringSet& GetStringSet(const KString& name);
    bool StringSetContains(const KString& name, const KString& text) const;

    // Forgets the text a former value of the name was read from.
    void SetInteger(const KString& name, int value)
    {
        m_integers[name] = value;
        m_writtenIntegers.erase(name);
    }
    // An integer read from a document's text, which is kept with it.
    void SetWrittenInteger(const KString& name, int value, const WrittenInteger& written)
    {
        m_integers[name] = value;
        m_writtenIntegers[name] = written;
    }
    void SetFloat(const KString& name, float value) { m_floats[name] = value; }
    void SetBoolean(const KString& name, bool value) { m_booleans[name] = value; }
    void SetString(const KString& name, const KString& value) { m_strings[name] = value; }
    void SetStringVector(const KString& name, const StringList& list) { m_stringLists[name] = list; }
    void SetStringSet(const KString& name, const StringSet& set) { m_stringSets[name] = set; }
    void RemoveInteger(const KString& name)
    {
        m_integers.erase(name);
        m_writtenIntegers.erase(name);
    }
    // The text of an integer set by SetWrittenInteger; none for one set
    // otherwise (SetInteger, the JSON and binary forms) or not held.
    const WrittenInteger* GetWrittenInteger(const KString& name) const;

    // The maps, in the order in which the writers emit names.
    const Map<StringList>& StringLists() const { return m_stringLists; }
    const Map<bool>& Booleans() const { return m_booleans; }
    const Map<KString>& Strings() const { return m_strings; }
    const Map<int>& Integers() const { return m_integers; }
    const Map<float>& Floats() const { return m_floats; }
    const Map<StringSet>& StringSets() const { return m_stringSets; }

    // Sets every entry of `other`, replacing those of the same name and
    // kind; the integers keep the text they were read from.
    void Overlay(const Properties& other);

    // The same names and values; how the integers were written is not
    // compared.
    bool operator==(const Properties& other) const;

private:
    Map<StringList> m_stringLists;
    Map<bool> m_booleans;
    Map<KString> m_strings;
    Map<int> m_integers;
    Map<float> m_floats;
    Map<StringSet> m_stringSets;
    Map<WrittenInteger> m_writtenIntegers;
};

}  // namespace Opal
