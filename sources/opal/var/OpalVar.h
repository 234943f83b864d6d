#pragma once

// The dynamically typed value of the high layer: JSON and UBJSON data, store
// records and analytics are held as trees of OpalVar, with OpalVarArray for
// lists and OpalVarMap for objects. A value owns what it holds (except the
// text behind a C-string value); copying a value copies its whole subtree.
// Arrays and maps are held in the value itself: a container costs one block
// of memory for its elements, nothing more.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/system/KString.h"

namespace Opal {

class OpalVar;

class OpalVarArray : public std::vector<OpalVar> {
public:
    using std::vector<OpalVar>::vector;
};

// An object's members, kept in one block sorted by key (A-Z folded to a-z):
// lookups are binary searches and iteration runs in key order. Keys that
// differ only in ASCII case are the same key. As with a vector, adding or
// removing a member may move the others: references and positions into a
// map stay valid only until it gains or loses a member.
class OpalVarMap {
public:
    using value_type = std::pair<std::string, OpalVar>;
    using iterator = std::vector<value_type>::iterator;
    using const_iterator = std::vector<value_type>::const_iterator;

    OpalVarMap() = default;
    // Members in any order; of members with the same key the first is kept.
    OpalVarMap(std::initializer_list<value_type> members);
    // Takes `pairCount` key/value pairs laid out as key, value, key, value...
    // in any order, each key a string value (a key of another kind counts as
    // ""); of pairs with the same key the first is kept. Each taken value is
    // moved once, straight to its place.
    static OpalVarMap TakePairs(OpalVar* pairs, std::size_t pairCount);

    iterator begin();
    iterator end();
    const_iterator begin() const;
    const_iterator end() const;
    std::size_t size() const;
    bool empty() const;
    void clear();

    iterator find(const char* key);
    const_iterator find(const char* key) const;
    iterator find(const std::string& key);
    const_iterator find(const std::string& key) const;
    std::size_t count(const std::string& key) const;
    // The member with that key; std::out_of_range when there is none.
    OpalVar& at(const std::string& key);
    const OpalVar& at(const std::string& key) const;
    // The member with that key, added empty when missing.
    OpalVar& operator[](const std::string& key);
    // Adds the member unless the key is present; the position of the member
    // with that key and whether it was added.
    std::pair<iterator, bool> try_emplace(std::string key, OpalVar value);
    std::size_t erase(const std::string& key);
    iterator erase(const_iterator position);

    bool operator==(const OpalVarMap& other) const;

private:
    // The first position whose key is not before `key`.
    std::size_t LowerBound(const char* key) const;

    std::vector<value_type> members;
};

class OpalVar {
public:
    enum Kind { Empty, Bool, Int, Float, Int64, UInt64, String, CString, KStringKind, Array, Map };

    OpalVar() = default;
    OpalVar(bool v) : value(std::in_place_type<bool>, v) {}
    OpalVar(int32_t v) : value(std::in_place_type<int32_t>, v) {}
    OpalVar(float v) : value(std::in_place_type<float>, v) {}
    OpalVar(double v) : value(std::in_place_type<float>, static_cast<float>(v)) {}  // no double kind
    OpalVar(long v) : value(std::in_place_type<int64_t>, v) {}
    OpalVar(long long v) : value(std::in_place_type<int64_t>, v) {}
    OpalVar(unsigned long v) : value(std::in_place_type<uint64_t>, v) {}
    OpalVar(unsigned long long v) : value(std::in_place_type<uint64_t>, v) {}
    OpalVar(const std::string& v) : value(std::in_place_type<std::string>, v) {}
    OpalVar(std::string&& v) : value(std::in_place_type<std::string>, std::move(v)) {}
    // A string holding a copy of `length` bytes from `text`.
    OpalVar(const char* text, std::size_t length) : value(std::in_place_type<std::string>, text, length) {}
    // Not owned: the text must outlive the value.
    OpalVar(const char* v) : value(std::in_place_type<const char*>, v) {}
    OpalVar(const KString& v) : value(std::in_place_type<KString>, v) {}
    OpalVar(OpalVarArray v) : value(std::in_place_type<OpalVarArray>, std::move(v)) {}
    OpalVar(OpalVarMap v) : value(std::in_place_type<OpalVarMap>, std::move(v)) {}

    Kind GetKind() const { return static_cast<Kind>(value.index()); }

    // Direct access for the readers and writers; null for another kind.
    OpalVarArray* ArrayOrNull() const;
    OpalVarMap* MapOrNull() const;
    template <class T>
    const T* Get() const
    {
        return std::get_if<T>(&value);
    }
    template <class T>
    T* Get()
    {
        return std::get_if<T>(&value);
    }

    // Deep comparison of kind and content (C strings by their text).
    bool operator==(const OpalVar& other) const;

private:
    // Order follows Kind.
    std::variant<std::monostate, bool, int32_t, float, int64_t, uint64_t, std::string, const char*, KString,
                 OpalVarArray, OpalVarMap>
        value;
};

// OpalVarMap's small members, defined once OpalVar is complete.
inline OpalVarMap::iterator OpalVarMap::begin()
{
    return members.begin();
}
inline OpalVarMap::iterator OpalVarMap::end()
{
    return members.end();
}
inline OpalVarMap::const_iterator OpalVarMap::begin() const
{
    return members.begin();
}
inline OpalVarMap::const_iterator OpalVarMap::end() const
{
    return members.end();
}
inline std::size_t OpalVarMap::size() const
{
    return members.size();
}
inline bool OpalVarMap::empty() const
{
    return members.empty();
}
inline void OpalVarMap::clear()
{
    members.clear();
}
inline OpalVarMap::iterator OpalVarMap::find(const std::string& key)
{
    return find(key.c_str());
}
inline OpalVarMap::const_iterator OpalVarMap::find(const std::string& key) const
{
    return find(key.c_str());
}
inline std::size_t OpalVarMap::count(const std::string& key) const
{
    return find(key) != end() ? 1 : 0;
}
inline OpalVarMap::iterator OpalVarMap::erase(const_iterator position)
{
    return members.erase(position);
}
inline bool OpalVarMap::operator==(const OpalVarMap& other) const
{
    return members == other.members;
}

// Kind tests. The string test holds for the string, C-string and KString kinds.
inline bool OpalVarIsEmpty(const OpalVar& v)
{
    return v.GetKind() == OpalVar::Empty;
}
inline bool OpalVarIsBool(const OpalVar& v)
{
    return v.GetKind() == OpalVar::Bool;
}
inline bool OpalVarIsInt(const OpalVar& v)
{
    return v.GetKind() == OpalVar::Int;
}
inline bool OpalVarIsFloat(const OpalVar& v)
{
    return v.GetKind() == OpalVar::Float;
}
inline bool OpalVarIsInt64(const OpalVar& v)
{
    return v.GetKind() == OpalVar::Int64;
}
inline bool OpalVarIsUInt64(const OpalVar& v)
{
    return v.GetKind() == OpalVar::UInt64;
}
inline bool OpalVarIsString(const OpalVar& v)
{
    const auto k = v.GetKind();
    return k == OpalVar::String || k == OpalVar::CString || k == OpalVar::KStringKind;
}
inline bool OpalVarIsArray(const OpalVar& v)
{
    return v.GetKind() == OpalVar::Array;
}
inline bool OpalVarIsMap(const OpalVar& v)
{
    return v.GetKind() == OpalVar::Map;
}

// Conversions: a kind without a conversion gives 0 or "" and sets *error.
int32_t OpalVarToInt(const OpalVar& v, bool* error = nullptr);
int64_t OpalVarToInt64(const OpalVar& v, bool* error = nullptr);
uint64_t OpalVarToUInt64(const OpalVar& v, bool* error = nullptr);
float OpalVarToFloat(const OpalVar& v, bool* error = nullptr);
std::string OpalVarToString(const OpalVar& v, bool* error = nullptr);

// The array or map a value holds; throws std::bad_cast for another kind.
OpalVarArray& OpalVarAsArray(const OpalVar& v);
OpalVarMap& OpalVarAsMap(const OpalVar& v);

// An empty value first becomes an empty container; another kind sets *error
// and gives a shared empty container that exists once for the program.
OpalVarArray& OpalVarGetArray(OpalVar& v, bool* error = nullptr);
OpalVarMap& OpalVarGetMap(OpalVar& v, bool* error = nullptr);

// The member `key` of a map (or of an empty value, which becomes a map),
// created empty when missing; for any other kind the value itself.
OpalVar& OpalVarMember(OpalVar& v, const std::string& key);
OpalVar& OpalVarMemberC(OpalVar& v, const char* key);

// Element and member positions; for other kinds an empty range (null
// element positions, the range of the shared empty map).
OpalVar* OpalVarArrayBegin(const OpalVar& v);
OpalVar* OpalVarArrayEnd(const OpalVar& v);
OpalVarMap::iterator OpalVarMapBegin(const OpalVar& v);
OpalVarMap::iterator OpalVarMapEnd(const OpalVar& v);

}  // namespace Opal

// Replaces the node's value with the bool.
void OpalVarFromBool(Opal::OpalVar& node, bool value);
// The bool the value holds; false with *error set for any other kind.
bool OpalVarGetBool(const Opal::OpalVar& v, bool* error = nullptr);
