#pragma once

// The dynamically typed value of the high layer: JSON and UBJSON data, store
// records and analytics are held as trees of OpalVar, with OpalVarArray for
// lists and OpalVarMap for objects. A value owns what it holds (except the
// text behind a C-string value); copying a value copies its whole subtree.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/system/KString.h"

namespace Opal {

class OpalVar;

// Orders keys with A-Z folded to a-z: keys differing only in ASCII case are
// the same key.
struct OpalVarKeyLess {
    using is_transparent = void;
    bool operator()(const std::string& a, const std::string& b) const
    {
        return KString::compareNoCaseAscii(a.c_str(), b.c_str()) < 0;
    }
};

class OpalVarArray : public std::vector<OpalVar> {
public:
    using std::vector<OpalVar>::vector;
};

class OpalVarMap : public std::map<std::string, OpalVar, OpalVarKeyLess> {
public:
    using std::map<std::string, OpalVar, OpalVarKeyLess>::map;
};

// A heap cell with value semantics, so containers can nest inside a value.
template <class T>
class OpalVarBox {
public:
    OpalVarBox() : cell(std::make_unique<T>()) {}
    explicit OpalVarBox(T value) : cell(std::make_unique<T>(std::move(value))) {}
    OpalVarBox(const OpalVarBox& other) : cell(std::make_unique<T>(*other.cell)) {}
    OpalVarBox(OpalVarBox&&) noexcept = default;
    OpalVarBox& operator=(const OpalVarBox& other)
    {
        if (this != &other)
            cell = std::make_unique<T>(*other.cell);
        return *this;
    }
    OpalVarBox& operator=(OpalVarBox&&) noexcept = default;
    T& operator*() const { return *cell; }

private:
    std::unique_ptr<T> cell;
};

class OpalVar {
public:
    enum Kind { Empty, Bool, Int, Float, Int64, UInt64, String, CString, KStringKind, Array, Map };

    OpalVar() = default;
    OpalVar(bool v) : value(std::in_place_type<bool>, v) {}
    OpalVar(int32_t v) : value(std::in_place_type<int32_t>, v) {}
    OpalVar(float v) : value(std::in_place_type<float>, v) {}
    OpalVar(double v) : value(std::in_place_type<float>, static_cast<float>(v)) {} // no double kind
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
    OpalVar(OpalVarArray v) : value(std::in_place_type<OpalVarBox<OpalVarArray>>, std::move(v)) {}
    OpalVar(OpalVarMap v) : value(std::in_place_type<OpalVarBox<OpalVarMap>>, std::move(v)) {}

    Kind GetKind() const { return static_cast<Kind>(value.index()); }

    // Direct access for the readers and writers; null for another kind.
    OpalVarArray* ArrayOrNull() const;
    OpalVarMap* MapOrNull() const;
    template <class T>
    const T* Get() const { return std::get_if<T>(&value); }
    template <class T>
    T* Get() { return std::get_if<T>(&value); }

    // Deep comparison of kind and content (C strings by their text).
    bool operator==(const OpalVar& other) const;

private:
    // Order follows Kind.
    std::variant<std::monostate, bool, int32_t, float, int64_t, uint64_t, std::string, const char*, KString,
                 OpalVarBox<OpalVarArray>, OpalVarBox<OpalVarMap>>
        value;
};

// Kind tests. The string test holds for the string, C-string and KString kinds.
inline bool OpalVarIsEmpty(const OpalVar& v) { return v.GetKind() == OpalVar::Empty; }
inline bool OpalVarIsBool(const OpalVar& v) { return v.GetKind() == OpalVar::Bool; }
inline bool OpalVarIsInt(const OpalVar& v) { return v.GetKind() == OpalVar::Int; }
inline bool OpalVarIsFloat(const OpalVar& v) { return v.GetKind() == OpalVar::Float; }
inline bool OpalVarIsInt64(const OpalVar& v) { return v.GetKind() == OpalVar::Int64; }
inline bool OpalVarIsUInt64(const OpalVar& v) { return v.GetKind() == OpalVar::UInt64; }
inline bool OpalVarIsString(const OpalVar& v)
{
    const auto k = v.GetKind();
    return k == OpalVar::String || k == OpalVar::CString || k == OpalVar::KStringKind;
}
inline bool OpalVarIsArray(const OpalVar& v) { return v.GetKind() == OpalVar::Array; }
inline bool OpalVarIsMap(const OpalVar& v) { return v.GetKind() == OpalVar::Map; }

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

} // namespace Opal

// Replaces the node's value with the bool.
void OpalVarFromBool(Opal::OpalVar& node, bool value);
// The bool the value holds; false with *error set for any other kind.
bool OpalVarGetBool(const Opal::OpalVar& v, bool* error = nullptr);
