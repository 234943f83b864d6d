/*
 * Builds a UBJSON document as a stream of keys and values inside one root object. Reset writes the
 * opening brace, StartElement and StopElement nest further objects, and Flush writes the final
 * brace. Output goes through m_out, whose target is m_buffer, so read the result through
 * GetBuffer, after Flush if the document is to be complete. Doubtful names do not stop the output;
 * they collect as warnings in m_comments and go to the log.
 */
#include <cstring>

#include "engine/system/StringUtils.h"
#include "sources/opal/core/Log.h"
#include "sources/opal/document/WriterNames.h"
#include "sources/opal/document/XUBJ.h"

namespace Opal {

XUBJDOMWriter::XUBJDOMWriter() : m_out(255)
{
    // The target is set before Reset, because Reset already writes the opening brace.
    m_out.SetTarget(&m_buffer);
    Reset();
}

bool XUBJDOMWriter::Reset()
{
    m_error.clear();
    m_hasError = false;
    m_buffer.Clear();
    m_out.Discard();
    m_names.clear();
    m_comments.clear();
    // Stands for the root object, so attributes can be written before the first StartElement.
    m_names.emplace_back("_root");
    m_out.Put('{');
    return true;
}

bool XUBJDOMWriter::Flush()
{
    // Each call writes a brace, so call this once, after the last element has been stopped.
    m_out.Put('}');
    if (m_names.empty()) {
        m_comments.push_back("WARNING: Document Root Prematurely Popped.");
    } else {
        m_names.pop_back();
    }
    m_out.MoveOut();
    return true;
}

Buffer& XUBJDOMWriter::GetBuffer()
{
    m_out.MoveOut();
    return m_buffer;
}

bool XUBJDOMWriter::Fail(const char* message)
{
    // Keeps the first message, as later failures are often mere consequences. The result is false
    // so that callers can return it directly.
    if (!m_hasError) {
        m_error = message;
        m_hasError = true;
    }
    return false;
}

void XUBJDOMWriter::WriteInteger(int64_t v)
{
    // Negating as unsigned is defined even for the smallest int64_t, whose magnitude has no signed
    // form.
    uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    int bytes;
    // Examples: 100 takes 'i', 200 takes 'U', 300 takes 'I'. -128 also takes 'I', since its
    // magnitude is not below 128 and 'U' holds no negative values.
    if (mag < 128) {
        m_out.Put('i');
        bytes = 1;
    } else if (v >= 128 && v < 256) {
        m_out.Put('U');
        bytes = 1;
    } else if (mag < 32768) {
        m_out.Put('I');
        bytes = 2;
    } else if (mag < 2147483648ull) {
        m_out.Put('l');
        bytes = 4;
    } else {
        m_out.Put('L');
        bytes = 8;
    }
    // Writes the low bytes of the two's complement form, highest first: 300 as 01 2C.
    uint64_t u = static_cast<uint64_t>(v);
    for (int i = bytes - 1; i >= 0; --i)
        m_out.Put(static_cast<char>((u >> (8 * i)) & 0xFF));
}

void XUBJDOMWriter::WriteKey(const std::string& name)
{
    // Keys carry no 'S' marker, just a length in bytes and the characters: "id" is 'i', 2, "id".
    WriteInteger(static_cast<int64_t>(name.size()));
    m_out.Put(name);
}

bool XUBJDOMWriter::BeginAttribute(const char* name)
{
    if (m_hasError)
        return false;
    if (m_names.empty())
        return Fail("No Element Nodes Open for Writing Attributes.");
    // An invalid name causes a warning but is still written.
    if (!IsValidWriterName(name, true))
        m_comments.push_back(std::string("WARNING: ") + name + " is an invalid Attribute Name.");
    WriteKey(name);
    return true;
}

bool XUBJDOMWriter::WriteAttribute(const char* name, bool value)
{
    if (!BeginAttribute(name))
        return false;
    m_out.Put(value ? 'T' : 'F');
    return true;
}

bool XUBJDOMWriter::WriteAttribute(const char* name, int value)
{
    if (!BeginAttribute(name))
        return false;
    WriteInteger(value);
    return true;
}

bool XUBJDOMWriter::WriteAttribute(const char* name, float value)
{
    if (!BeginAttribute(name))
        return false;
    uint32_t bits;
    // The raw float bits go out highest byte first: 1.0f as 3F 80 00 00.
    std::memcpy(&bits, &value, sizeof(bits));
    m_out.Put('d');
    for (int i = 3; i >= 0; --i)
        m_out.Put(static_cast<char>((bits >> (8 * i)) & 0xFF));
    return true;
}

bool XUBJDOMWriter::WriteAttribute(const char* name, const KString& value)
{
    if (!BeginAttribute(name))
        return false;
    m_out.Put('S');
    WriteInteger(static_cast<int64_t>(value.size()));
    m_out.Put(value);
    return true;
}

bool XUBJDOMWriter::StartElement(const char* name)
{
    if (m_hasError)
        return false;
    if (!IsValidWriterName(name, true))
        m_comments.push_back(std::string("WARNING: ") + name + " is an invalid Attribute Name.");
    m_names.emplace_back(name);
    WriteKey(name);
    m_out.Put('{');
    return true;
}

bool XUBJDOMWriter::StopElement()
{
    if (m_hasError)
        return false;
    if (m_names.empty())
        return Fail("Stop Element Calls do not match StartElement Calls.");
    m_names.pop_back();
    m_out.Put('}');
    // Logged from the newest to the oldest; the document itself does not contain them.
    while (!m_comments.empty()) {
        LogString(("\n/*  " + m_comments.back() + " */\n").c_str());
        m_comments.pop_back();
    }
    return true;
}

bool XUBJDOMWriter::WriteText(const KString& text)
{
    // XUBJParser decodes the entities again when it reads a "$" member.
    return WriteAttribute("$", EncodeXmlEntities(text));
}

bool XUBJDOMWriter::WriteCDATA(const DOMBytes& bytes)
{
    if (m_hasError)
        return false;
    if (m_names.empty())
        return Fail("No Element Nodes Open for Writing Attributes.");
    // Same layout as a string attribute, which ReadMember relies on: it skips one marker byte and
    // reads a length, then raw bytes.
    WriteKey("_$");
    m_out.Put('S');
    WriteInteger(static_cast<int64_t>(bytes.size()));
    m_out.PutDirect(bytes.data(), bytes.size());
    return true;
}

}  // namespace Opal
