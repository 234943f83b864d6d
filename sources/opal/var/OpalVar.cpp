/*
 * Implements the variant value: its sorted map, comparison, and the conversions that read a value
 * as a number, text or container. The map keeps its members in one sequence ordered by key without
 * regard to ASCII case, with no two equal keys, and lookups rely on that order for binary search.
 * Bulk construction sorts positions through SortKey and drops duplicates, while try_emplace
 * inserts single members in place. Conversions that fail give a default result and report through
 * an optional flag, whereas the OpalVarAs functions throw.
 */
#include "sources/opal/var/OpalVar.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <cstring>
#include <typeinfo>

namespace Opal {

namespace {

// float -> integer truncated toward zero; out-of-range and NaN values are
// clamped instead of being undefined.
template <class I>
I TruncateFloat(float f)
{
    // NaN fails every comparison, so it would pass both range tests below and reach the cast.
    if (std::isnan(f))
        return 0;
    const double t = std::trunc(static_cast<double>(f));
    if (t <= static_cast<double>(std::numeric_limits<I>::min()))
        return std::numeric_limits<I>::min();
    // For int64_t the maximum rounds up to 2^63 as a double, so the test must include equality:
    // 2^63 itself does not fit. With int32_t, 3e9 gives 2147483647 and -2.7 gives -2.
    if (t >= static_cast<double>(std::numeric_limits<I>::max()))
        return std::numeric_limits<I>::max();
    return static_cast<I>(t);
}

// The flag is only ever raised, never lowered, so a caller must clear it first and can then check
// it once after several conversions.
template <class R>
R Fail(bool* error)
{
    if (error)
        *error = true;
    return R();
}

// Static, so the reference handed out stays valid after the return.
OpalVarArray& SharedEmptyArray()
{
    static OpalVarArray empty;
    return empty;
}

OpalVarMap& SharedEmptyMap()
{
    static OpalVarMap empty;
    return empty;
}

}  // namespace

// The containers are reached through const values too (the access functions
// take the value by const reference and hand out the container to change).
OpalVarArray* OpalVar::ArrayOrNull() const
{
    return const_cast<OpalVarArray*>(std::get_if<OpalVarArray>(&value));
}

OpalVarMap* OpalVar::MapOrNull() const
{
    return const_cast<OpalVarMap*>(std::get_if<OpalVarMap>(&value));
}

// ---- maps ----

namespace {

bool KeyBefore(const std::string& a, const std::string& b)
{
    return KString::compareNoCaseAscii(a.c_str(), b.c_str()) < 0;
}

bool SameKey(const std::string& a, const std::string& b)
{
    return KString::compareNoCaseAscii(a.c_str(), b.c_str()) == 0;
}

// Orders this short are sorted in place (no buffer).
constexpr std::size_t kInsertionSortLimit = 32;

// A key for sorting: its first eight bytes with A-Z folded, big-endian and
// zero-padded, so that comparing two prefixes as numbers orders the keys as
// KString::compareNoCaseAscii does whenever the prefixes differ.
struct SortKey {
    uint64_t prefix = 0;
    const char* text = "";
    bool shortText = true;  // the whole key is inside the prefix

    explicit SortKey(const char* key) : text(key)
    {
        // The first byte lands in the top eight bits and the eighth in the lowest, which makes
        // numeric order match byte order. The loop stops at the terminating zero, so a short key
        // is not read past its end.
        int i = 0;
        for (; i < 8 && key[i] != '\0'; ++i)
            prefix |= static_cast<uint64_t>(KString::foldAscii(static_cast<unsigned char>(key[i]))) << (56 - 8 * i);
        // A key of exactly eight bytes counts as long; its remainder at text + 8 is then the empty
        // string, still valid to compare.
        shortText = i < 8;
    }
};

int CompareSortKeys(const SortKey& a, const SortKey& b)
{
    if (a.prefix != b.prefix)
        return a.prefix < b.prefix ? -1 : 1;
    // A short key leaves a zero byte in its prefix. An equal prefix has that zero in the same
    // place, so the other key ends there too and the two are equal.
    if (a.shortText || b.shortText)  // equal prefixes and one key ends inside
        return 0;
    return KString::compareNoCaseAscii(a.text + 8, b.text + 8);
}

// Orders positions by their keys, stably (equal keys keep their given
// order): `keys[i]` is the key of position i.
void StableOrderByKey(std::vector<uint32_t>& order, const std::vector<SortKey>& keys)
{
    const std::size_t count = keys.size();
    order.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = static_cast<uint32_t>(i);
    auto before = [&](uint32_t a, uint32_t b) { return CompareSortKeys(keys[a], keys[b]) < 0; };
    if (count > kInsertionSortLimit) {
        // Large objects mostly arrive in order: one pass tells.
        bool ordered = true;
        // The test is strict, so equal neighbours also count as unordered and go through the
        // stable sort, which keeps their given order.
        for (std::size_t i = 1; i < count && ordered; ++i)
            ordered = before(order[i - 1], order[i]);
        if (!ordered)
            std::stable_sort(order.begin(), order.end(), before);
        return;
    }
    // Insertion sort that stops at an equal key, so equal keys do not pass each other. Keys b, A,
    // a start as positions 0 1 2, become 1 0 2, and end as 1 2 0.
    for (std::size_t i = 1; i < count; ++i) {
        const uint32_t moving = order[i];
        std::size_t j = i;
        for (; j > 0 && before(moving, order[j - 1]); --j)
            order[j] = order[j - 1];
        order[j] = moving;
    }
}

// A key that is not a std::string sorts as the empty text, matching the empty name TakePairs
// stores for it. The pointer is good only while that string stays unchanged.
const char* KeyText(const OpalVar& key)
{
    const std::string* text = key.Get<std::string>();
    return text ? text->c_str() : "";
}

}  // namespace

// Equal keys are neighbours after the stable sort, so comparing with the last member taken is
// enough and the first one given wins: b=1, B=2, a=3 gives a=3, b=1.
OpalVarMap::OpalVarMap(std::initializer_list<value_type> given)
{
    std::vector<SortKey> keys;
    for (const value_type& member : given)
        keys.emplace_back(member.first.c_str());
    std::vector<uint32_t> order;
    StableOrderByKey(order, keys);
    for (uint32_t i : order)
        if (members.empty() || !SameKey(members.back().first, given.begin()[i].first))
            members.push_back(given.begin()[i]);
}

// Pair i has its key at 2 * i and its value at 2 * i + 1. Keys and values that are taken are moved
// out of the caller's array; of several equal keys the first pair is kept.
OpalVarMap OpalVarMap::TakePairs(OpalVar* pairs, std::size_t pairCount)
{
    // Buffers per thread, reused: building a map allocates only the map's own
    // block.
    thread_local std::vector<SortKey> keys;
    thread_local std::vector<uint32_t> order;
    keys.clear();
    for (std::size_t i = 0; i < pairCount; ++i)
        keys.emplace_back(KeyText(pairs[2 * i]));
    StableOrderByKey(order, keys);
    OpalVarMap map;
    // Room for every pair up front keeps the members in place while they are added, which the text
    // pointer in `last` depends on.
    map.members.reserve(pairCount);
    SortKey last("");  // the key the map took last (its block never moves here)
    for (uint32_t i : order) {
        if (!map.members.empty() && CompareSortKeys(last, keys[i]) == 0)
            continue;  // a later pair with a key already taken
        std::string* text = pairs[2 * i].Get<std::string>();
        map.members.emplace_back(text ? std::move(*text) : std::string(), std::move(pairs[2 * i + 1]));
        // Rebuilt from the stored member, because the string that keys[i] points into has just
        // been moved from.
        last = SortKey(map.members.back().first.c_str());
    }
    return map;
}

// Gives the first position whose key is not before `key`, or the member count when all are.
// Members below `low` are before the key and those from `high` on are not; the loop ends when the
// two meet.
std::size_t OpalVarMap::LowerBound(const char* key) const
{
    std::size_t low = 0, high = members.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (KString::compareNoCaseAscii(members[middle].first.c_str(), key) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// A null key is looked up as the empty key.
OpalVarMap::const_iterator OpalVarMap::find(const char* key) const
{
    const std::size_t at = LowerBound(key ? key : "");
    if (at < members.size() && KString::compareNoCaseAscii(members[at].first.c_str(), key ? key : "") == 0)
        return members.begin() + static_cast<std::ptrdiff_t>(at);
    return members.end();
}

OpalVarMap::iterator OpalVarMap::find(const char* key)
{
    // Turns the constant iterator into a changeable one by its distance from the start; a miss
    // maps to the end in the same way.
    return members.begin() + (std::as_const(*this).find(key) - members.cbegin());
}

const OpalVar& OpalVarMap::at(const std::string& key) const
{
    const auto it = find(key);
    if (it == end())
        throw std::out_of_range("OpalVarMap::at: no member \"" + key + "\"");
    return it->second;
}

OpalVar& OpalVarMap::at(const std::string& key)
{
    return const_cast<OpalVar&>(std::as_const(*this).at(key));
}

std::pair<OpalVarMap::iterator, bool> OpalVarMap::try_emplace(std::string key, OpalVar value)
{
    // Members are often added in key order: the end is tried first.
    std::size_t at = members.size();
    // When the last key is before the new one, the search is skipped and the member is appended. A
    // key equal to the last one takes the search, which finds it.
    if (!members.empty() && !KeyBefore(members.back().first, key))
        at = LowerBound(key.c_str());
    auto position = members.begin() + static_cast<std::ptrdiff_t>(at);
    // An existing member keeps its value and the given one is dropped; callers tell by the false.
    if (at < members.size() && SameKey(position->first, key))
        return {position, false};
    return {members.emplace(position, std::move(key), std::move(value)), true};
}

// A missing member is created with an empty value, so reading through this operator can grow the
// map; find does not.
OpalVar& OpalVarMap::operator[](const std::string& key)
{
    return try_emplace(key, OpalVar()).first->second;
}

std::size_t OpalVarMap::erase(const std::string& key)
{
    const auto it = find(key);
    if (it == end())
        return 0;
    members.erase(it);
    return 1;
}

bool OpalVar::operator==(const OpalVar& other) const
{
    // Kinds are compared first and nothing is converted, so the number 1 held as Int differs from
    // 1 held as Int64.
    if (GetKind() != other.GetKind())
        return false;
    switch (GetKind()) {
    case Empty: return true;
    case Bool: return *Get<bool>() == *other.Get<bool>();
    case Int: return *Get<int32_t>() == *other.Get<int32_t>();
    case Float: return *Get<float>() == *other.Get<float>();
    case Int64: return *Get<int64_t>() == *other.Get<int64_t>();
    case UInt64: return *Get<uint64_t>() == *other.Get<uint64_t>();
    case String: return *Get<std::string>() == *other.Get<std::string>();
    case CString: return std::strcmp(*Get<const char*>(), *other.Get<const char*>()) == 0;
    case KStringKind: return *Get<KString>() == *other.Get<KString>();
    case Array: return *ArrayOrNull() == *other.ArrayOrNull();
    case Map: return *MapOrNull() == *other.MapOrNull();
    }
    return false;
}

int32_t OpalVarToInt(const OpalVar& v, bool* error)
{
    if (const auto* i = v.Get<int32_t>())
        return *i;
    // Keeps the low 32 bits rather than clamping: 4294967297 becomes 1. Floats, by contrast, are
    // clamped.
    if (const auto* l = v.Get<int64_t>())
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(*l)));
    if (const auto* f = v.Get<float>())
        return TruncateFloat<int32_t>(*f);
    return Fail<int32_t>(error);
}

int64_t OpalVarToInt64(const OpalVar& v, bool* error)
{
    if (const auto* l = v.Get<int64_t>())
        return *l;
    // Values from 2^63 up wrap to negative ones; the largest uint64_t reads as -1.
    if (const auto* u = v.Get<uint64_t>())
        return static_cast<int64_t>(*u);
    if (const auto* i = v.Get<int32_t>())
        return *i;
    if (const auto* f = v.Get<float>())
        return TruncateFloat<int64_t>(*f);
    return Fail<int64_t>(error);
}

uint64_t OpalVarToUInt64(const OpalVar& v, bool* error)
{
    if (const auto* u = v.Get<uint64_t>())
        return *u;
    // Other kinds go through the signed conversion, so -1 comes out as 18446744073709551615, and a
    // float is clamped to the int64_t range first.
    return static_cast<uint64_t>(OpalVarToInt64(v, error));
}

// Integers beyond 2^24 may lose their low digits: 16777217 becomes 16777216.
float OpalVarToFloat(const OpalVar& v, bool* error)
{
    if (const auto* f = v.Get<float>())
        return *f;
    if (const auto* i = v.Get<int32_t>())
        return static_cast<float>(*i);
    if (const auto* l = v.Get<int64_t>())
        return static_cast<float>(*l);
    return Fail<float>(error);
}

// Only the three string kinds convert; a number gives an empty string and raises the flag. A null
// C string gives an empty string without raising it.
std::string OpalVarToString(const OpalVar& v, bool* error)
{
    if (const auto* k = v.Get<KString>())
        return *k;
    if (const auto* s = v.Get<std::string>())
        return *s;
    if (const auto* c = v.Get<const char*>())
        return *c ? std::string(*c) : std::string();
    return Fail<std::string>(error);
}

// Strict access: an empty value throws here, while OpalVarGetArray would turn it into an array.
OpalVarArray& OpalVarAsArray(const OpalVar& v)
{
    if (OpalVarArray* a = v.ArrayOrNull())
        return *a;
    throw std::bad_cast();
}

OpalVarMap& OpalVarAsMap(const OpalVar& v)
{
    if (OpalVarMap* m = v.MapOrNull())
        return *m;
    throw std::bad_cast();
}

OpalVarArray& OpalVarGetArray(OpalVar& v, bool* error)
{
    // An empty value becomes an array in place, so the caller can fill it through the reference.
    if (OpalVarIsEmpty(v))
        v = OpalVarArray();
    if (OpalVarArray* a = v.ArrayOrNull())
        return *a;
    if (error)
        *error = true;
    return SharedEmptyArray();
}

OpalVarMap& OpalVarGetMap(OpalVar& v, bool* error)
{
    if (OpalVarIsEmpty(v))
        v = OpalVarMap();
    if (OpalVarMap* m = v.MapOrNull())
        return *m;
    if (error)
        *error = true;
    return SharedEmptyMap();
}

// An empty value becomes a map and a missing key is added. For any other kind that is not a map,
// the value itself comes back.
OpalVar& OpalVarMember(OpalVar& v, const std::string& key)
{
    if (OpalVarIsEmpty(v))
        v = OpalVarMap();
    if (OpalVarMap* m = v.MapOrNull())
        return (*m)[key];
    return v;
}

OpalVar& OpalVarMemberC(OpalVar& v, const char* key)
{
    return OpalVarMember(v, key ? std::string(key) : std::string());
}

// Begin and end are both null when the value is no array, so a loop over the range runs zero
// times.
OpalVar* OpalVarArrayBegin(const OpalVar& v)
{
    OpalVarArray* a = v.ArrayOrNull();
    return a ? a->data() : nullptr;
}

OpalVar* OpalVarArrayEnd(const OpalVar& v)
{
    OpalVarArray* a = v.ArrayOrNull();
    return a ? a->data() + a->size() : nullptr;
}

OpalVarMap::iterator OpalVarMapBegin(const OpalVar& v)
{
    OpalVarMap* m = v.MapOrNull();
    // Both ends come from the same shared empty map, since iterators may only be compared within
    // one container.
    return m ? m->begin() : SharedEmptyMap().end();
}

OpalVarMap::iterator OpalVarMapEnd(const OpalVar& v)
{
    OpalVarMap* m = v.MapOrNull();
    return m ? m->end() : SharedEmptyMap().end();
}

}  // namespace Opal

void OpalVarFromBool(Opal::OpalVar& node, bool value)
{
    node = Opal::OpalVar(value);
}

// No other kind converts: an integer 1 gives false and raises the flag.
bool OpalVarGetBool(const Opal::OpalVar& v, bool* error)
{
    if (const auto* b = v.Get<bool>())
        return *b;
    if (error)
        *error = true;
    return false;
}
