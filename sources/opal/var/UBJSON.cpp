/*
 * Turns UBJSON bytes into OpalVar trees and writes trees back as UBJSON. Reading is recursive
 * descent: values are pushed on the context's stack, and a finished container is folded into one
 * value from the stack index where it began. An error is held as text in the context, so the
 * reading code tests Failed() after a nested read and unwinds. Writing emits a marker and then the
 * payload, with non-empty maps and arrays preceded by their count. The free functions at the end
 * wrap both directions for whole buffers.
 */
#include "sources/opal/var/UBJSON.h"

#include <algorithm>
#include <cstring>

#include "engine/system/StringUtils.h"
#include "sources/opal/core/Log.h"

// ---- reading ----

void UBJParser::Fail(const std::string& text)
{
    // Setting the text is what makes Failed() true, so it must not be empty. Control still returns
    // to the caller, which has to stop by itself.
    context.SetError(text);
}

uint64_t UBJParser::ReadBig(int n)
{
    uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | ReadByte();
    return v;
}

// The cast to the marker's own width comes before widening, which keeps the sign: 'I' with bytes
// FF FE reads as 65534 and becomes -2. An unknown marker gives 0 and takes no payload bytes.
int64_t UBJParser::ReadInteger(int marker)
{
    switch (marker) {
    case 'i': return static_cast<int8_t>(ReadByte());
    case 'U': return ReadByte();
    case 'I': return static_cast<int16_t>(ReadBig(2));
    case 'l': return static_cast<int32_t>(ReadBig(4));
    case 'L': return static_cast<int64_t>(ReadBig(8));
    default: return 0;
    }
}

UBJParser::ContainerParams UBJParser::CheckContainerParams()
{
    ContainerParams params;
    if (PeekByte() == '$') {
        ++pos;
        params.type = ReadByte();
        // An element type is accepted only together with a count, so a typed container is never
        // searched for a closing marker.
        if (PeekByte() != '#') {
            Fail("UBJParser::CheckContainerParams:  Container Type Specified, Missing COUNT.");
            return params;
        }
    }
    if (PeekByte() == '#') {
        ++pos;
        const int marker = ReadByte();
        int64_t count = ReadInteger(marker);
        if (marker == 'L')  // only the low 32 bits count
            count = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(count)));
        params.count = count;
        params.counted = true;
    }
    return params;
}

std::string UBJParser::ReadString()
{
    const int marker = ReadByte();
    int64_t length = ReadInteger(marker);
    if (marker == 'L')
        length = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(length)));
    // Compared with the bytes left instead of computing pos + length, which could run past the
    // buffer for a huge length.
    if (length < 0 || length > end - pos) {
        Fail("UBJParser::ReadString: Unexpected End Of Buffer");
        return std::string();
    }
    std::string text(reinterpret_cast<const char*>(pos), static_cast<std::size_t>(length));
    pos += length;
    return text;
}

void UBJParser::ReadContainer(bool object)
{
    if (++depth > kMaxDepth) {
        Fail("UBJParser: Containers nested too deep.");
        return;
    }
    // This index marks where the container begins; its keys and values pile up above it until
    // BuildMap or BuildArray is given the index.
    const std::size_t placeholder = context.StackSize();
    context.Push(Opal::OpalVar());
    const ContainerParams params = CheckContainerParams();
    if (Failed())
        return;
    const char closing = object ? '}' : ']';
    const bool emptyElements = params.type == 'Z' || params.type == 'N' || params.type == 'T' || params.type == 'F';
    // Object members are exempt because their keys take bytes. The budget is shared by the
    // document: an array of 40000 nulls leaves 25536, so a second one of 40000 fails.
    if (params.counted && emptyElements && !object) {
        if (params.count > emptyElementsLeft) {
            Fail("UBJParser: Container count too large.");
            return;
        }
        // A negative count must not enlarge the budget; the loop below then runs zero times.
        emptyElementsLeft -= std::max<int64_t>(params.count, 0);
    }
    for (int64_t i = 0; params.counted ? i < params.count : PeekByte() != closing; ++i) {
        // Every element takes at least one byte (a key, a marker or a payload)
        // unless its type says otherwise: running out of input is an error,
        // never a long run of zero values.
        if (pos >= end && !(emptyElements && !object)) {
            Fail("UBJParser: Unexpected End Of Buffer");
            return;
        }
        if (!object && !params.type && PeekByte() == 'N') {
            ++pos;  // a no-op is not an element and does not count
            --i;
            continue;
        }
        // Keys carry no 'S' marker, just a length and the text. The key goes on the stack before
        // its value.
        if (object)
            context.Push(Opal::OpalVar(ReadString()));
        if (Failed())
            return;
        if (params.type)
            ReadTypedValue(params.type);
        else
            ReadUnTypedValue();
        if (Failed())
            return;
    }
    // The loop can end here only on the closing marker: at the end of input PeekByte gives -1,
    // which enters the loop and fails.
    if (!params.counted)
        ++pos;  // the closing marker
    if (object)
        context.BuildMap(placeholder);
    else
        context.BuildArray(placeholder);
    --depth;
}

void UBJParser::ReadUnTypedValue()
{
    const int marker = ReadByte();
    // strchr also matches the terminating zero of the list, so marker 0, which ReadByte gives past
    // the end, needs its own test.
    if (!std::strchr("ZNTFiUIlLdDCSH{[", marker) || marker == 0) {
        Fail("UBJParser::ReadUnTypedValue:  INVALID TYPE.");
        return;
    }
    ReadTypedValue(marker);
}

void UBJParser::ReadTypedValue(int marker)
{
    switch (marker) {
    case 'Z': context.Push(Opal::OpalVar()); break;
    case 'N': break;  // a no-op is not a value
    case 'T': context.Push(Opal::OpalVar(true)); break;
    case 'F': context.Push(Opal::OpalVar(false)); break;
    case 'i':
    case 'U':
    case 'I':
    case 'l': context.Push(Opal::OpalVar(static_cast<int32_t>(ReadInteger(marker)))); break;
    case 'L': context.Push(Opal::OpalVar(static_cast<int64_t>(ReadInteger(marker)))); break;
    case 'd': {
        const uint32_t bits = static_cast<uint32_t>(ReadBig(4));
        float f;
        std::memcpy(&f, &bits, sizeof f);
        context.Push(Opal::OpalVar(f));
        break;
    }
    case 'D': {
        const uint64_t bits = ReadBig(8);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        context.Push(Opal::OpalVar(static_cast<float>(d)));
        break;
    }
    case 'C': context.Push(Opal::OpalVar(std::string(1, static_cast<char>(ReadByte())))); break;
    case 'S':
    case 'H': {
        std::string text = ReadString();
        // An empty string is valid, so failure is told by the error state and not by the text.
        if (!Failed())
            context.Push(Opal::OpalVar(std::move(text)));
        break;
    }
    case '{': ReadContainer(true); break;
    case '[': ReadContainer(false); break;
    // Reached through a container's '$' type, which is not checked against the marker list
    // beforehand.
    default: Fail(Opal::FormatString("UBJParser::ReadTypedValue: Unknown Type: %c", marker)); break;
    }
}

bool UBJParser::Parse(const uint8_t* data, std::size_t size)
{
    pos = data;
    end = data ? data + size : data;
    depth = 0;
    emptyElementsLeft = kMaxEmptyElements;
    // Clears the error of an earlier parse, which would otherwise make this one fail at once.
    context.SetError(std::string());
    context.ResetStack();
    // This refusal returns false without setting an error text.
    if (size == 0 || !data || (data[0] != '{' && data[0] != '['))
        return false;
    ReadTypedValue(ReadByte());
    return !Failed();
}

// ---- writing ----

namespace Opal {

void UBJWriter::PutBig(uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        Put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void UBJWriter::PutInteger(int64_t v)
{
    // Negating in unsigned arithmetic keeps the lowest int64_t value from overflowing.
    const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    // The limits are symmetric around zero: 127 and -127 take 'i', 200 takes 'U', while -128 and
    // -200 take 'I'.
    if (magnitude < 128) {
        Put('i');
        PutBig(static_cast<uint64_t>(v), 1);
    } else if (v >= 128 && v < 256) {
        Put('U');
        PutBig(static_cast<uint64_t>(v), 1);
    } else if (magnitude < 32768) {
        Put('I');
        PutBig(static_cast<uint64_t>(v), 2);
    } else if (magnitude < 2147483648ull) {
        Put('l');
        PutBig(static_cast<uint64_t>(v), 4);
    } else {
        Put('L');
        PutBig(static_cast<uint64_t>(v), 8);
    }
}

void UBJWriter::WriteNull()
{
    Put('Z');
}
void UBJWriter::WriteBool(bool value)
{
    Put(value ? 'T' : 'F');
}
void UBJWriter::WriteInt(int value)
{
    PutInteger(value);
}
void UBJWriter::WriteUInt(unsigned int value)
{
    PutInteger(value);
}
void UBJWriter::WriteInt64(int64_t value)
{
    PutInteger(value);
}
void UBJWriter::WriteUInt64(uint64_t value)
{
    PutInteger(static_cast<int64_t>(value));
}

void UBJWriter::WriteFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Put('d');
    PutBig(bits, 4);
}

void UBJWriter::WriteString(const std::string& text)
{
    Put('S');
    PutInteger(static_cast<int64_t>(text.size()));
    Put(text);
}

void UBJWriter::StartObject()
{
    containers.push_back({ObjectContainer, 0});
    Put('{');
}

void UBJWriter::StartArray()
{
    containers.push_back({ArrayContainer, 0});
    Put('[');
}

void UBJWriter::EndObject()
{
    if (PopContainer(ObjectContainer))
        Put('}');
}

void UBJWriter::EndArray()
{
    if (PopContainer(ArrayContainer))
        Put(']');
}

void UBJWriter::WriteMap(const OpalVarMap& map)
{
    StartObject();
    // An empty map is written as the plain pair "{}", without a count.
    if (map.empty()) {
        EndObject();
        return;
    }
    // A counted container has no closing marker.
    Put('#');
    PutInteger(static_cast<int64_t>(map.size()));
    for (const auto& [key, value] : map) {
        // The key's length and bytes follow without a string marker, as ReadContainer expects.
        // Members come out in the map's key order.
        PutInteger(static_cast<int64_t>(key.size()));
        Put(key);
        WriteOpalVar(value);
    }
}

void UBJWriter::WriteArray(const OpalVarArray& array)
{
    StartArray();
    if (array.empty()) {
        EndArray();
        return;
    }
    // No '$' type is given, so each element brings its own marker: the array 1, 2 becomes '[',
    // '#', 'i' 2, 'i' 1, 'i' 2.
    Put('#');
    PutInteger(static_cast<int64_t>(array.size()));
    for (const OpalVar& value : array)
        WriteOpalVar(value);
}

Buffer OpalVarToUBJBuffer(const OpalVar& value)
{
    UBJWriter writer;
    if (!writer.SerializeOpalVar(value)) {
        LogString(("ERROR: Opal::OpalVarToUBJBuffer" + writer.GetError()).c_str());
        return Buffer();
    }
    return writer.GetBuffer();
}

OpalVar UBJBytesToOpalVar(const uint8_t* data, std::size_t size)
{
    OpalJSONParser context;
    UBJParser parser(context);
    // Values read before the error stay in the local context and are discarded with it, so the
    // caller gets no partial tree.
    if (!parser.Parse(data, size))
        return OpalVar();
    return context.TakeResult();
}

OpalVar UBJBufferToOpalVar(const Buffer& buffer)
{
    const int size = buffer.GetDataSize();
    // Tested while still signed: a negative size cast to size_t would become enormous.
    if (size <= 0)
        return OpalVar();
    return UBJBytesToOpalVar(buffer.GetData(), static_cast<std::size_t>(size));
}

}  // namespace Opal
