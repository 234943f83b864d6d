/*
 * Lets the skeletal runtime walk a parsed OpalVar tree without knowing its type. Each parser
 * builds the tree and moves it into a VarDocument, whose root is a cursor made of the tree value's
 * address and the table kOps. The runtime calls the table's functions with that opaque address,
 * and they cast it back to an OpalVar. Cursors and text views borrow from the tree, so the
 * document must stay alive while they are in use.
 */
#include "sources/opal/Animation/skeletaldoc/SkeletonDocuments.h"

#include "sources/opal/var/OpalJSONParser.h"
#include "sources/opal/var/UBJSON.h"

namespace Opal {

namespace {

const OpalVar& Node(const void* node)
{
    return *static_cast<const OpalVar*>(node);
}

// The numeric storage types collapse into one Number kind and the string types into one String
// kind; a kind not listed reads as Null.
SkelValueKind KindOf(const void* node)
{
    switch (Node(node).GetKind()) {
    case OpalVar::Bool: return SkelValueKind::Bool;
    case OpalVar::Int:
    case OpalVar::Float:
    case OpalVar::Int64:
    case OpalVar::UInt64: return SkelValueKind::Number;
    case OpalVar::String:
    case OpalVar::CString:
    case OpalVar::KStringKind: return SkelValueKind::String;
    case OpalVar::Array: return SkelValueKind::Array;
    case OpalVar::Map: return SkelValueKind::Object;
    default: return SkelValueKind::Null;
    }
}

std::size_t SizeOf(const void* node)
{
    const OpalVarArray* array = Node(node).ArrayOrNull();
    return array != nullptr ? array->size() : 0;
}

// Returns the address of the element inside the tree, not a copy. A node that is no array, or an
// index equal to the size, gives null.
const void* ElementOf(const void* node, std::size_t index)
{
    const OpalVarArray* array = Node(node).ArrayOrNull();
    return array != nullptr && index < array->size() ? &(*array)[index] : nullptr;
}

const void* MemberOf(const void* node, const char* key)
{
    const OpalVarMap* map = Node(node).MapOrNull();
    if (map == nullptr)
        return nullptr;
    const auto found = map->find(key);
    return found != map->end() ? &found->second : nullptr;
}

// Tries the stored types in turn, since a Number may be any of four. 64-bit integers beyond 2^53
// can lose their low digits in the double; a value that is no number gives 0.
double NumberOf(const void* node)
{
    const OpalVar& v = Node(node);
    if (const int32_t* i = v.Get<int32_t>())
        return *i;
    if (const float* f = v.Get<float>())
        return *f;
    if (const int64_t* i = v.Get<int64_t>())
        return static_cast<double>(*i);
    if (const uint64_t* u = v.Get<uint64_t>())
        return static_cast<double>(*u);
    return 0.0;
}

bool BooleanOf(const void* node)
{
    const bool* b = Node(node).Get<bool>();
    return b != nullptr && *b;
}

// The view points at the characters held by the tree. A null C string becomes an empty view,
// because a string_view must not be built from a null pointer.
std::string_view TextOf(const void* node)
{
    const OpalVar& v = Node(node);
    if (const std::string* s = v.Get<std::string>())
        return *s;
    if (const KString* s = v.Get<KString>())
        return *s;
    if (const char* const* s = v.Get<const char*>())
        return *s != nullptr ? std::string_view(*s) : std::string_view();
    return std::string_view();
}

const SkelTreeOps kOps = {KindOf, SizeOf, ElementOf, MemberOf, NumberOf, BooleanOf, TextOf};

class VarDocument : public SkelDocument {
public:
    // The document takes over the whole tree, so the addresses handed out by root() stay valid as
    // long as it lives.
    explicit VarDocument(OpalVar value) : m_value(std::move(value)) {}
    SkelValue root() const override { return MakeSkelValue(m_value); }

private:
    OpalVar m_value;
};

}  // namespace

SkelValue MakeSkelValue(const OpalVar& value)
{
    return SkelValue(&kOps, &value);
}

std::unique_ptr<SkelDocument> SkeletonJsonParser::parse(const char* bytes, std::size_t length, std::string& error) const
{
    OpalJSONParser parser;
    if (bytes == nullptr || !parser.Parse(bytes, length)) {
        error = parser.GetError().empty() ? "the JSON text does not parse" : "JSON: " + parser.GetError();
        return nullptr;
    }
    return std::make_unique<VarDocument>(parser.TakeResult());
}

std::unique_ptr<SkelDocument> SkeletonBinaryParser::parse(const char* bytes, std::size_t length,
                                                          std::string& error) const
{
    // The binary parser works through a JSON parser as its context: the finished tree and any
    // error text are both fetched from there, not from the UBJParser.
    OpalJSONParser context;
    UBJParser parser(context);
    if (bytes == nullptr || !parser.Parse(reinterpret_cast<const uint8_t*>(bytes), length)) {
        error = context.GetError().empty() ? "the binary skeleton does not parse" : "UBJSON: " + context.GetError();
        return nullptr;
    }
    return std::make_unique<VarDocument>(context.TakeResult());
}

const SkelDocumentParser& GetSkeletonParser(bool json)
{
    // Function-local statics are built on the first call, and the returned references stay valid
    // after it.
    static const SkeletonJsonParser jsonParser;
    static const SkeletonBinaryParser binaryParser;
    if (json)
        return jsonParser;
    return binaryParser;
}

}  // namespace Opal
