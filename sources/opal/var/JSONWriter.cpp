/*
 * Turns a tree of variant values into text by recursion: WriteOpalVar picks a writer by kind, and
 * WriteMap and WriteArray call it again for their members. Before a value is appended to the
 * shared output, BeforeValue consults the stack of open containers to place the separator and
 * indentation. Errors do not stop the writing; they set a flag that is looked at once the tree is
 * done. The free functions at the end join this to byte buffers and use OpalJSONParser for the way
 * back.
 */
#include "sources/opal/var/JSONWriter.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>

#include "engine/system/StringUtils.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/var/OpalJSONParser.h"

namespace Opal {

// A later error replaces the text of an earlier one, and the flag stays set for the life of the
// writer.
void JSONWriter::SetError(const char* text)
{
    errorText = text;
    errorFlag = true;
}

void JSONWriter::NewLine(std::size_t depth)
{
    output += "\r\n";
    output.append(depth, '\t');
}

// In an object the count covers names and values alike, so an even count means a name is due and
// an odd one its value. Writing {"a": 1} meets count 0 (line break, name), then 1 (colon, value),
// and closes at 2.
void JSONWriter::BeforeValue(int type)
{
    if (containers.empty()) {
        if (type != ObjectContainer && type != ArrayContainer)
            SetError("Root must be either Array or Object");
        return;
    }
    Container& top = containers.back();
    if (top.kind == ArrayContainer) {
        if (top.count > 0)
            Put(',');
        // The enclosing container is already on the stack, so its size is the indentation: one tab
        // for members of the root.
        NewLine(containers.size());
    } else if (top.count % 2 == 1) {
        Put(": ");
    } else {
        if (top.count != 0)
            Put(',');
        NewLine(containers.size());
        if (type != 5)
            SetError("Expected String for Object Member name.");
    }
    // Counted after an error too, which keeps names and values alternating.
    ++top.count;
}

void JSONWriter::WriteNull()
{
    BeforeValue(0);
    Put("null");
}

void JSONWriter::WriteBool(bool value)
{
    BeforeValue(value ? 2 : 1);
    Put(value ? "true" : "false");
}

void JSONWriter::WriteInt(int value)
{
    BeforeValue(6);
    Put(std::to_string(value));
}

void JSONWriter::WriteInt64(int64_t value)
{
    BeforeValue(6);
    Put(std::to_string(value));
}

void JSONWriter::WriteUInt64(uint64_t value)
{
    BeforeValue(6);
    Put(std::to_string(value));
}

void JSONWriter::WriteUInt(unsigned int value)
{
    BeforeValue(6);
    Put(std::to_string(value));
}

void JSONWriter::WriteFloat(float value)
{
    BeforeValue(6);
    // Six decimals with '.', whatever the process locale.
    char text[400];
    // The largest float has 39 digits before the point; with sign, point and six decimals that
    // makes 47 characters, so the buffer cannot run out.
    const auto end = std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::fixed, 6);
    output.append(text, end.ptr);
}

namespace {

// Text as the reader takes it back: every backslash doubled, the quote, line
// feed, carriage return and tab escaped, every other byte as it is. Used for
// text holding a backslash, which the usual escaping would leave for the
// reader to take as the start of an escape ("C:\new" would lose its "\n").
std::string EscapeEveryBackslash(const std::string& text, char quote)
{
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Only the enclosing quote needs a backslash; the other kind of quote passes
            // unchanged.
            if (c == quote)
                out += '\\';
            out += c;
        }
    }
    return out;
}

}  // namespace

void JSONWriter::WriteString(const std::string& text)
{
    BeforeValue(5);
    // Single quotes enclose a text that holds a double quote, so say "hi" becomes 'say "hi"'.
    const char quote = text.find('"') == std::string::npos ? '"' : '\'';
    Put(quote);
    if (text.find('\\') != std::string::npos) {
        Put(EscapeEveryBackslash(text, quote));
    } else {
        Put(EscapeIfNeeded(text, quote));
    }
    Put(quote);
}

void JSONWriter::StartObject()
{
    // Runs before the push, because the new object is a value of its parent: the parent's count
    // and depth decide the separator.
    BeforeValue(ObjectContainer);
    containers.push_back({ObjectContainer, 0});
    Put('{');
}

void JSONWriter::StartArray()
{
    BeforeValue(ArrayContainer);
    containers.push_back({ArrayContainer, 0});
    Put('[');
}

bool JSONWriter::PopContainer(ContainerKind kind)
{
    if (containers.empty()) {
        SetError(kind == ObjectContainer ? "No Object to End." : "No Array to End.");
        return false;
    }
    if (containers.back().kind != kind) {
        SetError("Array / Object Mismatch.");
        return false;
    }
    containers.pop_back();
    return true;
}

void JSONWriter::EndContainer(ContainerKind kind, char closing)
{
    // Read before the pop, which discards the count.
    const int count = containers.empty() ? 0 : containers.back().count;
    if (!PopContainer(kind))
        return;
    // After the pop the stack size is the parent's depth, so the bracket lines up with the line
    // that opened the container. An empty container stays on one line, as {} or [].
    if (count > 0)
        NewLine(containers.size());
    Put(closing);
}

void JSONWriter::EndObject()
{
    EndContainer(ObjectContainer, '}');
}
void JSONWriter::EndArray()
{
    EndContainer(ArrayContainer, ']');
}

void JSONWriter::WriteMap(const OpalVarMap& map)
{
    StartObject();
    for (const auto& [key, value] : map) {
        WriteString(key);
        WriteOpalVar(value);
    }
    EndObject();
}

void JSONWriter::WriteArray(const OpalVarArray& array)
{
    StartArray();
    for (const OpalVar& value : array)
        WriteOpalVar(value);
    EndArray();
}

// A value that matches none of the tests, such as an empty one, is written as null.
void JSONWriter::WriteOpalVar(const OpalVar& value)
{
    if (const OpalVarMap* map = value.MapOrNull())
        WriteMap(*map);
    else if (const bool* b = value.Get<bool>())
        WriteBool(*b);
    else if (const int32_t* i = value.Get<int32_t>())
        WriteInt(*i);
    else if (const int64_t* l = value.Get<int64_t>())
        WriteInt64(*l);
    else if (const uint64_t* u = value.Get<uint64_t>())
        WriteUInt64(*u);
    else if (const float* f = value.Get<float>())
        WriteFloat(*f);
    else if (OpalVarIsString(value))
        WriteString(OpalVarToString(value));
    else if (const OpalVarArray* array = value.ArrayOrNull())
        WriteArray(*array);
    else
        WriteNull();
}

// A root of another kind leaves the error flag alone, so the result is still true and the output
// stays empty.
bool JSONWriter::SerializeOpalVar(const OpalVar& value)
{
    if (const OpalVarMap* map = value.MapOrNull()) {
        WriteMap(*map);
    } else if (const OpalVarArray* array = value.ArrayOrNull()) {
        WriteArray(*array);
    } else {
        LogString(
            "ERROR: JSONWriter::SerializeOpalVar : Attempt to write OpalVar to JSON that is neither Array or "
            "Object root.");
    }
    return !errorFlag;
}

Buffer JSONWriter::GetBuffer() const
{
    Buffer buffer;
    if (!output.empty())
        buffer.SetData(output.data(), static_cast<int>(output.size()));
    return buffer;
}

Buffer OpalVarToJSONBuffer(const OpalVar& value)
{
    JSONWriter writer;
    if (!writer.SerializeOpalVar(value)) {
        LogString(("ERROR: Opal::OpalVarToJSONBuffer" + writer.GetError()).c_str());
        return Buffer();
    }
    return writer.GetBuffer();
}

OpalVar JSONTextToOpalVar(const char* text, std::size_t length)
{
    OpalJSONParser parser;
    if (!parser.Parse(text, length))
        return OpalVar();
    return parser.TakeResult();
}

OpalVar JSONBufferToOpalVar(const Buffer& buffer)
{
    // Tested while still signed: a negative size would turn into a huge length in the cast.
    const int size = buffer.GetDataSize();
    if (size <= 0 || !buffer.GetData())
        return OpalVar();
    return JSONTextToOpalVar(reinterpret_cast<const char*>(buffer.GetData()), static_cast<std::size_t>(size));
}

}  // namespace Opal
