/*
 * Reads a UBJSON object from memory in one forward pass and reports it to a GenericDOMBuilder as
 * events. Parse puts the cursor behind the opening brace; ReadObject, ReadMember and
 * ReadTypedValue then recurse through the nested objects, all advancing the shared m_pos. Arrays
 * are not split into values for the builder: ReadArray walks them to find their end and passes
 * their raw bytes on as CDATA. Errors are stored in the builder, so many steps return nothing and
 * their callers test Failed() before going on.
 */
#include <cfloat>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/system/StringUtils.h"
#include "sources/opal/document/XUBJ.h"

namespace Opal {

namespace {
float DoubleToFloat(double d)
{
    if (std::isnan(d))
        return static_cast<float>(d);
    // Casting a double outside the float range is undefined, so such values become infinity before
    // the cast; 1e39 gives INFINITY.
    if (d > FLT_MAX)
        return INFINITY;
    if (d < -FLT_MAX)
        return -INFINITY;
    return static_cast<float>(d);
}

// Payload bytes of a marker that the skip step reads by size; -1 when the
// marker is no fixed-size scalar.
int FixedSize(int marker)
{
    switch (marker) {
    case 'C':
    case 'i':
    case 'U': return 1;
    case 'I': return 2;
    case 'd':
    case 'l': return 4;
    case 'D':
    case 'L': return 8;
    // These markers are the whole value. Size 0 still means a known size, whereas strings and
    // containers get -1 and need their own handling.
    case 'F':
    case 'N':
    case 'T':
    case 'Z': return 0;
    default: return -1;
    }
}
}  // namespace

bool XUBJParser::Parse(Buffer& buffer)
{
    return Parse(buffer.GetData(), static_cast<size_t>(buffer.GetDataSize()));
}

bool XUBJParser::Parse(const unsigned char* data, size_t size)
{
    // The size is tested before the first byte is read. The root must be an object; otherwise the
    // result is false with no error set in the builder.
    if (data == nullptr || size == 0 || data[0] != '{')
        return false;
    m_begin = data;
    m_pos = data + 1;
    m_end = data + size;
    ReadObject(0);
    // True means that the builder holds no error, so one left over from before the call also makes
    // this false.
    return m_builder.GetError().empty();
}

bool XUBJParser::DepthOk(int depth)
{
    // The root has depth 0 and each nested container adds one, so 512 passes and 513 fails. This
    // bounds the recursion and with it the stack use.
    if (depth <= kMaxDepth)
        return true;
    return Error("XUBJParser: Containers nested deeper than 512 levels.");
}

uint64_t XUBJParser::ReadBigEndian(int bytes)
{
    // A value cut off by the end of the input reads as zero.
    if (m_end - m_pos < bytes) {
        m_pos = m_end;
        return 0;
    }
    // The most significant byte comes first: 01 2C becomes (1 << 8) | 0x2C = 300.
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | *m_pos++;
    return v;
}

int64_t XUBJParser::ReadIntegerPayload(int marker)
{
    // The narrowing casts restore the sign: the byte FF is -1 for 'i' but 255 for 'U'. A marker
    // that is no integer consumes no payload and gives 0.
    switch (marker) {
    case 'i': return static_cast<int8_t>(ReadBigEndian(1));
    case 'U': return static_cast<uint8_t>(ReadBigEndian(1));
    case 'I': return static_cast<int16_t>(ReadBigEndian(2));
    case 'l': return static_cast<int32_t>(ReadBigEndian(4));
    case 'L': return static_cast<int64_t>(ReadBigEndian(8));
    default: return 0;
    }
}

int64_t XUBJParser::ReadLength()
{
    // A length carries its own integer marker. At the end of the input the marker is 0, which
    // yields length 0.
    int marker = AtEnd() ? 0 : *m_pos++;
    int64_t v = ReadIntegerPayload(marker);
    if (marker == 'L')
        v = static_cast<int32_t>(static_cast<uint32_t>(v));
    return v;
}

std::string_view XUBJParser::ReadString()
{
    int64_t length = ReadLength();
    // Zero and negative lengths give an empty string without an error; a length beyond the
    // remaining input is an error.
    if (length <= 0)
        return {};
    if (m_end - m_pos < length) {
        Error("XUBJParser::ReadString: Unexpected End Of Buffer");
        return {};
    }
    std::string_view s(reinterpret_cast<const char*>(m_pos), static_cast<size_t>(length));
    m_pos += length;
    return s;
}

bool XUBJParser::CheckContainerParams(Container& c)
{
    c = Container();
    if (Peek() == '$') {
        ++m_pos;
        c.type = AtEnd() ? 0 : *m_pos++;
        // Values of a typed container have no markers of their own, so a type is accepted only
        // together with a count.
        if (Peek() != '#') {
            return Error("XUBJParser::CheckContainerParams:  Container Type Specified, Missing COUNT.");
        }
    }
    if (Peek() == '#') {
        ++m_pos;
        c.count = ReadLength();
        c.counted = true;
    }
    return true;
}

void XUBJParser::ReadObject(int depth)
{
    if (!DepthOk(depth))
        return;
    Container c;
    if (!CheckContainerParams(c))
        return;
    // A counted object has no closing brace; the count ends it. The end test keeps a huge count on
    // short input from looping on.
    if (c.counted) {
        for (int64_t k = 0; k < c.count && !Failed() && !AtEnd(); ++k)
            ReadMember(c, depth);
        if (!Failed())
            m_builder.OnEnd();
        return;
    }
    while (!Failed()) {
        if (AtEnd())
            return;
        // A member starts with the integer marker of its key length, and '}' is none of those, so
        // the brace cannot be mistaken for a key.
        if (*m_pos == '}') {
            ++m_pos;
            m_builder.OnEnd();
            return;
        }
        ReadMember(c, depth);
    }
}

void XUBJParser::ReadMember(const Container& c, int depth)
{
    const std::string_view key = ReadString();
    if (Failed())
        return;
    // "$" and "_$" are the keys that XUBJDOMWriter uses for text and CDATA. They become their own
    // events instead of named values.
    if (key == "$") {
        m_builder.OnBeginText();
        ReadUnTypedValue(depth, true);
        return;
    }
    if (key == "_$") {
        m_builder.OnBeginCDATA();
        if (!AtEnd())
            ++m_pos;  // the string marker
        int64_t length = ReadLength();
        // Clamping on both sides keeps the copied range inside the input: a length of 50 with 20
        // bytes left copies 20.
        if (length < 0)
            length = 0;
        if (length > m_end - m_pos)
            length = m_end - m_pos;
        m_builder.OnCDATA(DOMBytes(m_pos, m_pos + length));
        m_pos += length;
        return;
    }
    // The flag marks this string as a key; the event of the value follows it.
    m_builder.OnString(key, true);
    if (c.type != 0) {
        ReadTypedValue(c.type, depth);
    } else {
        ReadUnTypedValue(depth);
    }
}

void XUBJParser::ReadUnTypedValue(int depth, bool isText)
{
    // At the end of the input the marker is 0, which falls through to the error.
    int marker = AtEnd() ? 0 : *m_pos++;
    switch (marker) {
    case 'C':
    case 'D':
    case 'd':
    case 'F':
    case 'T':
    case 'H':
    case 'S':
    case 'i':
    case 'U':
    case 'I':
    case 'l':
    case 'L':
    case 'Z':
    case 'N':
    case '{':
    case '[': ReadTypedValue(marker, depth, isText); return;
    default: Error("XUBJParser::ReadUnTypedValue:  INVALID TYPE.");
    }
}

void XUBJParser::ReadTypedValue(int marker, int depth, bool isText)
{
    switch (marker) {
    case 'C': {
        char ch = static_cast<char>(ReadBigEndian(1));
        m_builder.OnString(std::string_view(&ch, 1));
        return;
    }
    case 'D': {
        uint64_t bits = ReadBigEndian(8);
        double d;
        // Copying the bits avoids reading an integer object through a floating-point pointer,
        // which is undefined.
        std::memcpy(&d, &bits, sizeof(d));
        m_builder.OnFloat(DoubleToFloat(d));
        return;
    }
    case 'd': {
        uint32_t bits = static_cast<uint32_t>(ReadBigEndian(4));
        float f;
        std::memcpy(&f, &bits, sizeof(f));
        m_builder.OnFloat(f);
        return;
    }
    case 'F': m_builder.OnBool(false); return;
    case 'T': m_builder.OnBool(true); return;
    // 'H' is a number spelled out as a string; it is passed on as a string and not converted.
    case 'H':
    case 'S': {
        const std::string_view s = ReadString();
        if (Failed())
            return;
        // Text is written entity-encoded; decoding it here gives back what was written.
        if (isText && s.find('&') != std::string_view::npos) {
            m_builder.OnString(DecodeXmlEntities(KString(s.data(), s.size())));
        } else {
            m_builder.OnString(s);
        }
        return;
    }
    case 'i':
    case 'U':
    case 'I':
    case 'l': m_builder.OnInt(static_cast<int>(ReadIntegerPayload(marker))); return;
    case 'L': m_builder.OnInt64(ReadIntegerPayload(marker)); return;
    case 'Z': m_builder.OnNull(); return;
    case 'N': return;
    case '{':
        // Opens the element that the OnEnd call in ReadObject closes, so it has to come first.
        m_builder.OnBeginElement();
        if (!Failed())
            ReadObject(depth + 1);
        return;
    case '[': ReadArray(depth + 1); return;
    default: {
        char text[64];
        std::snprintf(text, sizeof(text), "XUBJParser::ReadTypedValue: Unknown Type: %c", static_cast<char>(marker));
        Error(KString(text));
    }
    }
}

// Moves past one value whose marker is already consumed. False tells ReadArray to stop because an
// error is set.
bool XUBJParser::SkipValue(int marker, int depth)
{
    int size = FixedSize(marker);
    if (size >= 0) {
        // Stops at the end of the input: a 'D' with 3 bytes left advances 3, not 8.
        m_pos += std::min<ptrdiff_t>(size, m_end - m_pos);
        return true;
    }
    switch (marker) {
    case 'H':
    case 'S': {
        int64_t length = ReadLength();
        if (length > 0)
            m_pos += std::min<int64_t>(length, m_end - m_pos);
        return true;
    }
    case '[': ReadArray(depth + 1); return !Failed();
    case '{': ReadObject(depth + 1); return !Failed();
    default: {
        char text[64];
        std::snprintf(text, sizeof(text), "XUBJParser::ReadTypedValue: Unknown Type: %c", static_cast<char>(marker));
        return Error(KString(text));
    }
    }
}

void XUBJParser::ReadArray(int depth)
{
    if (!DepthOk(depth))
        return;
    // Taken before the header is parsed, so the CDATA keeps type and count. An array of three 'U'
    // values with the header $U#i3 yields 8 bytes: 5 of header and 3 of values.
    const unsigned char* start = m_pos;
    Container c;
    if (!CheckContainerParams(c))
        return;
    if (c.counted) {
        // Values without payload bytes need no walk, however large the count.
        if (c.type == 0 || FixedSize(c.type) != 0) {
            for (int64_t k = 0; k < c.count && !AtEnd(); ++k) {
                // With a container type the values follow without markers, so no byte is consumed
                // here.
                int marker = c.type != 0 ? c.type : *m_pos++;
                if (!SkipValue(marker, depth))
                    return;
            }
        }
    } else {
        for (;;) {
            if (AtEnd())
                return;
            if (*m_pos == ']')
                break;
            int marker = *m_pos++;
            if (!SkipValue(marker, depth))
                return;
        }
    }
    const unsigned char* last = m_pos;
    m_builder.OnBeginCDATA();
    m_builder.OnCDATA(DOMBytes(start, last));
    // The closing bracket is stepped over after the bytes were taken, so it is not part of the
    // CDATA.
    if (Peek() == ']')
        ++m_pos;
}

}  // namespace Opal
