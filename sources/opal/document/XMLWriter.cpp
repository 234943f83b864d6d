/*
 * Writes tab-indented XML into a buffer. A start tag stays open after StartElement so that
 * attributes can follow; the next child, text, CDATA block or StopElement ends it. The stack of
 * open names gives both the indentation and the closing tags. Name warnings are collected and come
 * out as XML comments between tags. The document writer at the end owns the buffer, turns bool,
 * int and float values into strings and passes them on to the tag writer.
 */
#include "sources/opal/document/XMLWriter.h"

#include "engine/system/StringUtils.h"
#include "sources/opal/document/NumberText.h"
#include "sources/opal/document/WriterNames.h"

namespace Opal {

namespace {
// Writes the characters that the reader would not hand back as they were as
// character references, which it reads back unchanged: carriage returns (the
// reader turns them into line feeds in text and into spaces in attribute
// values) and, in attribute values, tabs (turned into spaces).
std::string ReferenceControls(const std::string& text, bool tabs)
{
    if (text.find_first_of(tabs ? "\t\r" : "\r") == std::string::npos)
        return text;
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\t' && tabs) {
            out += "&#9;";
        } else if (c == '\r') {
            out += "&#13;";
        } else {
            out += c;
        }
    }
    return out;
}

// An attribute value with its entities encoded.
std::string EncodeAttributeValue(const KString& text)
{
    // Entities are encoded first; the other way round, the '&' that starts each character
    // reference would go through the entity encoding as well.
    return ReferenceControls(EncodeXmlEntities(text), true);
}
}  // namespace

bool XMLWriter::SetOutput(Buffer* buffer)
{
    // The reset that follows drops staged bytes, so none meant for the former buffer reach the new
    // one.
    m_out.SetTarget(buffer);
    return Reset();
}

bool XMLWriter::Reset()
{
    m_error.clear();
    m_hasError = false;
    m_closed = false;
    m_textClosed = false;
    m_startTagOpen = false;
    m_names.clear();
    m_comments.clear();
    m_out.Discard();
    return true;
}

bool XMLWriter::Fail(const std::string& message)
{
    if (!m_hasError) {
        m_error = message;
        m_hasError = true;
    }
    return false;
}

bool XMLWriter::CheckOutput()
{
    if (m_out.Target() == nullptr)
        return Fail("File is not open");
    return !m_hasError;
}

void XMLWriter::WritePendingComments()
{
    while (!m_comments.empty()) {
        m_out.Put("<!--  ");
        m_out.Put(m_comments.back());
        m_out.Put(" -->\n");
        m_comments.pop_back();
    }
}

bool XMLWriter::StartElement(const char* name)
{
    if (!CheckOutput())
        return false;
    if (m_startTagOpen)
        m_out.Put(">\n");
    if (!IsValidWriterName(name, false))
        m_comments.push_back(std::string("WARNING: ") + name + " is an Invalid Node Name.");
    // Attribute warnings wait for this point or for StopElement, since a comment cannot stand
    // inside a start tag.
    WritePendingComments();
    m_names.emplace_back(name);
    // Starts at 1 because the new name is already on the stack: the third open element gets two
    // tabs.
    for (size_t i = 1; i < m_names.size(); ++i)
        m_out.Put('\t');
    m_out.Put('<');
    m_out.Put(name);
    m_startTagOpen = true;
    return true;
}

bool XMLWriter::WriteAttribute(const char* name, const KString& text)
{
    if (!CheckOutput())
        return false;
    if (m_startTagOpen) {
        if (!IsValidWriterName(name, false)) {
            m_comments.push_back(std::string("WARNING: ") + name + " is an invalid Attribute Name.");
        }
        m_out.Put(' ');
        m_out.Put(name);
        m_out.Put("=\"");
        m_out.Put(EncodeAttributeValue(text));
        m_out.Put('"');
        return true;
    }
    if (!m_names.empty())
        return Fail("Attributes Section already closed for: " + m_names.back());
    return Fail("No Element Nodes Open for Writing Attributes.");
}

// Also closes the element, so it takes the place of StopElement for it. Only carriage returns are
// replaced here, so the caller has to encode the entities beforehand.
bool XMLWriter::WriteText(const KString& text)
{
    if (!CheckOutput())
        return false;
    if (m_names.empty())
        return false;
    if (m_startTagOpen) {
        m_out.Put('>');
        m_startTagOpen = false;
    }
    m_out.Put(ReferenceControls(text, false));
    m_out.Put("</");
    m_out.Put(m_names.back());
    m_out.Put(">\n");
    m_names.pop_back();
    m_textClosed = true;
    return true;
}

bool XMLWriter::StopElement()
{
    if (!CheckOutput())
        return false;
    if (m_names.empty())
        return Fail("Stop Element Calls do not match StartElement Calls.");
    // Taken off the stack before the indentation is counted, so that only the parents add tabs.
    std::string name = std::move(m_names.back());
    m_names.pop_back();
    if (m_startTagOpen) {
        m_out.Put("/>\n");
    } else {
        if (!m_textClosed) {
            for (size_t i = 0; i < m_names.size(); ++i)
                m_out.Put('\t');
        }
        m_out.Put("</");
        m_out.Put(name);
        m_out.Put(">\n");
    }
    m_startTagOpen = false;
    m_textClosed = false;
    WritePendingComments();
    return true;
}

bool XMLWriter::Close()
{
    // A second call does nothing until Reset or SetOutput starts a new document.
    if (m_closed)
        return true;
    m_closed = true;
    // StopElement either removes a name or sets the error, so the loop ends. After an error the
    // elements still open stay unclosed, and the staged bytes are moved out all the same.
    while (!m_names.empty() && !m_hasError)
        StopElement();
    m_out.MoveOut();
    return true;
}

bool XMLWriter::WriteCDATA(const DOMBytes& bytes)
{
    if (!CheckOutput())
        return false;
    if (m_startTagOpen) {
        // No line feed follows the '>', because it would become part of the element's content.
        m_out.Put('>');
        m_startTagOpen = false;
    }
    m_out.PutDirect("<![CDATA[", 9);
    m_out.PutDirect(bytes.data(), bytes.size());
    m_out.PutDirect("]]>", 3);
    return true;
}

// ---- document writer ----
XMLDOMWriter::XMLDOMWriter()
{
    Reset();
}
XMLDOMWriter::~XMLDOMWriter()
{
    m_writer.Close();
}

bool XMLDOMWriter::Reset()
{
    m_buffer.Clear();
    m_writer.SetOutput(&m_buffer);
    return true;
}

bool XMLDOMWriter::WriteAttribute(const char* name, bool value)
{
    return m_writer.WriteAttribute(name, KString(value ? "1" : "0"));
}
bool XMLDOMWriter::WriteAttribute(const char* name, int value)
{
    return m_writer.WriteAttribute(name, IntText(value));
}
bool XMLDOMWriter::WriteAttribute(const char* name, float value)
{
    return m_writer.WriteAttribute(name, FloatText(value));
}
bool XMLDOMWriter::WriteAttribute(const char* name, const KString& value)
{
    return m_writer.WriteAttribute(name, value);
}

Buffer& XMLDOMWriter::GetBuffer()
{
    // Ends the elements still open, unless an error was recorded, before the bytes are handed out;
    // call Reset before writing the next document.
    m_writer.Close();
    return m_buffer;
}

}  // namespace Opal
