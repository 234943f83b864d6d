#include "sources/opal/var/OpalVar.h"

#include <cmath>
#include <cstring>
#include <typeinfo>

namespace Opal {

namespace {

// float -> integer truncated toward zero; out-of-range and NaN values are
// clamped instead of being undefined.
template <class I>
I TruncateFloat(float f)
{
    if (std::isnan(f))
        return 0;
    const double t = std::trunc(static_cast<double>(f));
    if (t <= static_cast<double>(std::numeric_limits<I>::min()))
        return std::numeric_limits<I>::min();
    if (t >= static_cast<double>(std::numeric_limits<I>::max()))
        return std::numeric_limits<I>::max();
    return static_cast<I>(t);
}

template <class R>
R Fail(bool* error)
{
    if (error)
        *error = true;
    return R();
}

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

} // namespace

OpalVarArray* OpalVar::ArrayOrNull() const
{
    const auto* box = std::get_if<OpalVarBox<OpalVarArray>>(&value);
    return box ? &**box : nullptr;
}

OpalVarMap* OpalVar::MapOrNull() const
{
    const auto* box = std::get_if<OpalVarBox<OpalVarMap>>(&value);
    return box ? &**box : nullptr;
}

bool OpalVar::operator==(const OpalVar& other) const
{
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
    return static_cast<uint64_t>(OpalVarToInt64(v, error));
}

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
    return m ? m->begin() : SharedEmptyMap().end();
}

OpalVarMap::iterator OpalVarMapEnd(const OpalVar& v)
{
    OpalVarMap* m = v.MapOrNull();
    return m ? m->end() : SharedEmptyMap().end();
}

} // namespace Opal

void OpalVarFromBool(Opal::OpalVar& node, bool value)
{
    node = Opal::OpalVar(value);
}

bool OpalVarGetBool(const Opal::OpalVar& v, bool* error)
{
    if (const auto* b = v.Get<bool>())
        return *b;
    if (error)
        *error = true;
    return false;
}
