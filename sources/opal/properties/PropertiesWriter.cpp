/*
 * Writes the settings table as document elements, JSON or binary sections, the forms that
 * PropertiesParser reads. WritePropertiesFile picks the form by extension, builds the output in
 * memory and then saves it. Every form emits integers, booleans, floats, strings, lists and sets
 * in that order, with names in map order. Integers are written from their values, not from the
 * text they were read from. Only the binary form has a length limit, and it logs and leaves out
 * entries that exceed it.
 */
#include "sources/opal/properties/PropertiesWriter.h"

#include <cstring>
#include <memory>

#include "engine/system/StringUtils.h"
#include "sources/opal/buffer/Buffer.h"
#include "engine/files/FileUtils.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/document/NumberText.h"
#include "sources/opal/var/JSONWriter.h"

namespace Opal {

namespace {

bool Is(const KString& name, const char* what)
{
    return KString::compareNoCase(name.c_str(), what) == 0;
}

// One element with an "id" attribute and a text, ended in every form.
void WriteEntry(DOMWriter& w, const char* element, const KString& id, const KString& text)
{
    w.StartElement(element);
    w.WriteAttribute("id", id);
    w.WriteText(text);
    // Some writers end the element together with its text; a further StopElement there would close
    // the parent instead.
    if (!w.TextClosesElement())
        w.StopElement();
}

// Puts the separator after every member, the last included: {a, b} becomes "a ;b ;", and an empty
// set gives an empty text.
KString JoinSet(const Properties::StringSet& set)
{
    KString text;
    for (const KString& member : set) {
        text += member;
        text += " ;";
    }
    return text;
}

// Names and texts are held to the buffer's own string limit, so the writer checks each string
// before it writes it.
constexpr int kBinaryLimit = Buffer::kMaxStringLength;

bool FitsName(const KString& name)
{
    return name.size() <= static_cast<size_t>(kBinaryLimit);
}
bool FitsText(const KString& text)
{
    return text.length() <= static_cast<uint32>(kBinaryLimit);
}
// One member that is too long rules out the whole list, so a list is never written shortened.
bool FitsList(const Properties::StringList& list)
{
    for (const KString& s : list) {
        if (!FitsText(s))
            return false;
    }
    return true;
}
bool FitsSet(const Properties::StringSet& set)
{
    for (const KString& s : set) {
        if (!FitsText(s))
            return false;
    }
    return true;
}
// The Fits overloads let WriteSection put one question to any map. Numbers and booleans have no
// string to measure and always pass.
bool Fits(const KString&, int)
{
    return true;
}
bool Fits(const KString&, bool)
{
    return true;
}
bool Fits(const KString&, float)
{
    return true;
}
bool Fits(const KString&, const KString& v)
{
    return FitsText(v);
}
bool Fits(const KString&, const Properties::StringList& v)
{
    return FitsList(v);
}
bool Fits(const KString&, const Properties::StringSet& v)
{
    return FitsSet(v);
}

// The map's value type selects the WriteValue overload. Each one must write exactly what the
// matching case of PropertiesParser::ParseBinary reads.
void WriteValue(Buffer& b, int v)
{
    b.WriteInt32(v);
}
void WriteValue(Buffer& b, bool v)
{
    b.WriteBool(v);
}
void WriteValue(Buffer& b, float v)
{
    // Copies the bits instead of converting the value, so that fractions survive the int32 field.
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    b.WriteInt32(static_cast<int32_t>(bits));
}
void WriteValue(Buffer& b, const KString& v)
{
    b.WriteUTF8String(v);
}
template <class C>
void WriteValues(Buffer& b, const C& values)
{
    // The member count goes first, because the reader has no end mark to look for.
    b.WriteInt32(static_cast<int32_t>(values.size()));
    for (const KString& s : values)
        b.WriteUTF8String(s);
}
void WriteValue(Buffer& b, const Properties::StringList& v)
{
    WriteValues(b, v);
}
void WriteValue(Buffer& b, const Properties::StringSet& v)
{
    WriteValues(b, v);
}

// Makes two passes because the count stands before the entries. Both passes must apply the same
// test, or the reader would take the next section's bytes for entries: with three strings, one of
// them too long, the count is 2 and two pairs follow. An empty map still writes its kind and a
// zero count.
template <class M>
void WriteSection(Buffer& b, int kind, const M& map)
{
    int count = 0;
    for (const auto& [name, value] : map) {
        if (FitsName(name) && Fits(name, value))
            ++count;
    }
    b.WriteInt32(kind);
    b.WriteInt32(count);
    for (const auto& [name, value] : map) {
        if (!FitsName(name) || !Fits(name, value)) {
            // The name is cut to 64 bytes because it may itself be the part that is too long.
            LogPrintf("Opal::PropertiesWriter: ERROR: entry too long for the binary form, left out: %.64s",
                      name.c_str());
            continue;
        }
        b.WriteString(name);
        WriteValue(b, value);
    }
}

}  // namespace

bool PropertiesWriter::LogError(const KString& text)
{
    LogPrintf("Opal::PropertiesWriter: ERROR: %s", text.c_str());
    return false;
}

bool PropertiesWriter::WritePropertiesFile(const KString& path)
{
    if (!m_source)
        return LogError("Cannot write NULL Properties Pointer");
    KString ext = GetFileExt(path);
    if (Is(ext, "xml") || Is(ext, "xjsn")) {
        std::unique_ptr<DOMWriter> writer(CreateDOMWriter(DOMDoc::TypeFromExtension(path)));
        WriteDOM(writer.get());
        // Flushing comes before the error test and the save, so that both see the finished output.
        writer->Flush();
        if (writer->HasError())
            return LogError(KString("DOMWriter Failed ") + writer->GetError());
        if (!SaveBufferToFile(path.c_str(), writer->GetBuffer()))
            return LogError(KString("Cannot write file ") + path);
        return true;
    }
    if (Is(ext, "json")) {
        JSONWriter writer;
        WriteOpalVar(writer);
        return SaveBufferToFile(path.c_str(), writer.GetBuffer());
    }
    // Any other extension means the binary form, the same choice ParsePropertiesFile makes when
    // reading.
    return WriteBinaryFile(path);
}

bool PropertiesWriter::WriteDOM(DOMWriter* writer)
{
    if (!writer)
        return LogError("Can't write properties, DOMWriter is NULL");
    if (!m_source)
        return LogError("Cannot write NULL Properties Pointer");
    DOMWriter& w = *writer;
    w.StartElement("Properties");
    for (const auto& [name, v] : m_source->Integers())
        WriteEntry(w, "Integer", name, IntText(v));
    for (const auto& [name, v] : m_source->Booleans())
        WriteEntry(w, "Boolean", name, v ? "true" : "false");
    for (const auto& [name, v] : m_source->Floats())
        WriteEntry(w, "Float", name, FloatText(v));
    // Encoded here to match PlainText in the parser, which decodes unless the document has already
    // done so.
    for (const auto& [name, v] : m_source->Strings())
        WriteEntry(w, "String", name, EncodeXmlEntities(v));
    for (const auto& [name, list] : m_source->StringLists()) {
        // This element holds child elements rather than text, so it is closed explicitly after the
        // loop, whatever the writer does with texts.
        w.StartElement("StringArray");
        w.WriteAttribute("id", name);
        for (const KString& s : list) {
            w.StartElement("String");
            w.WriteText(EncodeXmlEntities(s));
            if (!w.TextClosesElement())
                w.StopElement();
        }
        w.StopElement();
    }
    // The members are joined first and the whole text encoded afterwards. The reader decodes
    // before it splits, so the semicolon that ends an entity is not taken for a separator.
    for (const auto& [name, set] : m_source->StringSets())
        WriteEntry(w, "Set", name, EncodeXmlEntities(JoinSet(set)));
    w.StopElement();
    return true;
}

// All kinds share one flat object, and the reader tells them apart by the type of each value. Each
// name must be followed directly by its value.
bool PropertiesWriter::WriteOpalVar(JSONWriter& w)
{
    if (!m_source)
        return LogError("Cannot write NULL Properties Pointer");
    w.StartObject();
    for (const auto& [name, v] : m_source->Integers()) {
        w.WriteString(name);
        w.WriteInt(v);
    }
    for (const auto& [name, v] : m_source->Booleans()) {
        w.WriteString(name);
        w.WriteBool(v);
    }
    for (const auto& [name, v] : m_source->Floats()) {
        w.WriteString(name);
        w.WriteFloat(v);
    }
    for (const auto& [name, v] : m_source->Strings()) {
        w.WriteString(name);
        w.WriteString(v);
    }
    for (const auto& [name, list] : m_source->StringLists()) {
        w.WriteString(name);
        w.StartArray();
        for (const KString& s : list)
            w.WriteString(s);
        w.EndArray();
    }
    for (const auto& [name, set] : m_source->StringSets()) {
        w.WriteString(name);
        // Wrapped in an object so that the reader can tell a set from a list: {a, b} under tags
        // becomes "tags": {"set": ["a", "b"]}.
        w.StartObject();
        w.WriteString("set");
        w.StartArray();
        for (const KString& s : set)
            w.WriteString(s);
        w.EndArray();
        w.EndObject();
    }
    w.EndObject();
    return true;
}

bool PropertiesWriter::WriteBinary(Buffer* buffer)
{
    if (!buffer)
        return LogError("Buffer pointer is NULL");
    if (!m_source)
        return LogError("Cannot write NULL Properties Pointer");
    buffer->WriteBytes("skbp", 4);
    // The second argument is the parser's BinaryKind number. The order of the sections is free for
    // the reader, since each one states its kind.
    WriteSection(*buffer, 2, m_source->Integers());
    WriteSection(*buffer, 1, m_source->Booleans());
    WriteSection(*buffer, 3, m_source->Floats());
    WriteSection(*buffer, 0, m_source->Strings());
    WriteSection(*buffer, 4, m_source->StringLists());
    WriteSection(*buffer, 5, m_source->StringSets());
    // True also when WriteSection left out entries that were too long; those show only in the log.
    return true;
}

bool PropertiesWriter::WriteBinaryFile(const KString& path)
{
    if (!m_source)
        return LogError("Cannot write NULL Properties Pointer");
    Buffer buffer;
    if (!WriteBinary(&buffer))
        return LogError("Cannot write properties");
    return SaveBufferToFile(path.c_str(), buffer);
}

}  // namespace Opal
