/*
 * Writes the document tree as indented "name : value" text with braces around the body of an
 * element. StartElement writes the name alone; the brace waits for the first entry, CDATA block or
 * child, so an element without content ends as "{}". Attribute values become text first and then
 * meet in WriteEntry, which places commas, line ends and names. After the first error the writing
 * calls return false until Reset.
 */
#include "engine/system/StringUtils.h"
#include "sources/opal/document/NumberText.h"
#include "sources/opal/document/WriterNames.h"
#include "sources/opal/document/XJSN.h"

namespace Opal {

// The limit has to stay within the 256 bytes of the staging area, because Put checks the limit
// alone before it stores a byte.
XJSNDOMWriter::XJSNDOMWriter() : m_out(252)
{
    m_out.SetTarget(&m_buffer);
    Reset();
}

bool XJSNDOMWriter::Reset()
{
    m_error.clear();
    m_hasError = false;
    m_needComma = false;
    m_bodyOpen = false;
    m_names.clear();
    m_comments.clear();
    m_buffer.Clear();
    m_out.Discard();
    return true;
}

bool XJSNDOMWriter::Flush()
{
    m_out.MoveOut();
    return true;
}

Buffer& XJSNDOMWriter::GetBuffer()
{
    m_out.MoveOut();
    return m_buffer;
}

bool XJSNDOMWriter::Fail(const char* message)
{
    if (!m_hasError) {
        m_error = message;
        m_hasError = true;
    }
    return false;
}

void XJSNDOMWriter::NewLine()
{
    m_out.Put("\r\n");
    size_t tabs = m_names.size();
    // Until its '{' is written, the open element counts one level less, so the brace lines up with
    // the name: with two names open the brace gets one tab and the entries after it get two.
    if (!m_bodyOpen && tabs > 0)
        --tabs;
    for (size_t i = 0; i < tabs; ++i)
        m_out.Put('\t');
}

void XJSNDOMWriter::CheckName(const char* name)
{
    if (!IsValidWriterName(name, true))
        m_comments.push_back(std::string("WARNING: ") + name + " is an invalid Attribute Name.");
}

bool XJSNDOMWriter::StartElement(const char* name)
{
    if (m_hasError)
        return false;
    CheckName(name);
    if (!m_names.empty() && !m_bodyOpen) {
        NewLine();
        m_out.Put('{');
        m_bodyOpen = true;
        NewLine();
    } else if (m_needComma) {
        m_out.Put(',');
        NewLine();
    }
    m_out.Put(name);
    m_out.Put(" : ");
    m_needComma = false;
    m_bodyOpen = false;
    m_names.emplace_back(name);
    return true;
}

bool XJSNDOMWriter::WriteEntry(const char* name, const std::string& value)
{
    if (m_hasError)
        return false;
    if (m_names.empty())
        return Fail("No Element Nodes Open for Writing Attributes.");
    if (!m_bodyOpen) {
        NewLine();
        m_out.Put('{');
        m_bodyOpen = true;
    } else if (m_needComma) {
        m_out.Put(',');
    }
    NewLine();
    if (IsValidWriterName(name, true)) {
        m_out.Put(name);
    } else {
        CheckName(name);
        m_out.Put('\'');
        m_out.Put(EscapeIfNeeded(KString(name), '\''));
        m_out.Put('\'');
    }
    m_out.Put(" : ");
    m_out.Put(value);
    m_needComma = true;
    return true;
}

bool XJSNDOMWriter::WriteAttribute(const char* name, bool value)
{
    // Written without quotes, since the parser takes the bare words true and false as booleans but
    // a quoted one as a string.
    return WriteEntry(name, value ? "true" : "false");
}
bool XJSNDOMWriter::WriteAttribute(const char* name, int value)
{
    return WriteEntry(name, IntText(value));
}
bool XJSNDOMWriter::WriteAttribute(const char* name, float value)
{
    return WriteEntry(name, FloatText(value));
}

bool XJSNDOMWriter::WriteAttribute(const char* name, const KString& value)
{
    // A value that holds a double quote is put in single quotes: say "hi" becomes 'say "hi"'.
    char quote = value.find('"') == KString::npos ? '"' : '\'';
    std::string quoted(1, quote);
    quoted += EscapeIfNeeded(value, quote);
    quoted += quote;
    return WriteEntry(name, quoted);
}

bool XJSNDOMWriter::WriteText(const KString& text)
{
    // The parser takes the bare word $ as the start of a text node.
    return WriteAttribute("$", text);
}

bool XJSNDOMWriter::WriteCDATA(const DOMBytes& bytes)
{
    if (m_hasError)
        return false;
    if (m_names.empty())
        return Fail("No Element Nodes Open for Writing Attributes.");
    if (!m_bodyOpen) {
        NewLine();
        m_out.Put('{');
        m_bodyOpen = true;
    } else if (m_needComma) {
        m_out.Put(',');
    }
    m_out.Put("_$ : {!CDATA[[");
    m_out.PutDirect(bytes.data(), bytes.size());
    m_out.Put("]]}");
    m_needComma = true;
    m_bodyOpen = true;
    return true;
}

bool XJSNDOMWriter::StopElement()
{
    if (m_hasError)
        return false;
    if (m_names.empty())
        return Fail("Stop Element Calls do not match StartElement Calls.");
    // Removed first, so that the closing brace is indented to the level of the element's name.
    m_names.pop_back();
    if (m_bodyOpen) {
        NewLine();
        m_out.Put('}');
    } else {
        m_out.Put("{}");
    }
    while (!m_comments.empty()) {
        NewLine();
        m_out.Put("\n/*  ");
        m_out.Put(m_comments.back());
        m_out.Put(" */\n");
        m_comments.pop_back();
    }
    m_needComma = true;
    // If there is a parent, its '{' was written when this child started, so its body counts as
    // open again.
    m_bodyOpen = true;
    return true;
}

}  // namespace Opal
