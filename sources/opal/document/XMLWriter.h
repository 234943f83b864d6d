// Streaming XML text writer and the XML form's document writer.
#pragma once

#include <string>
#include <vector>

#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/document/StagedOutput.h"

namespace Opal {

// Callers test the bool results, or read HasError and GetError afterwards. WriteText also ends the
// element, so it takes the place of a StopElement call, while WriteCDATA leaves the element open.
class XMLWriter {
public:
    XMLWriter() : m_out(252) {}

    bool SetOutput(Buffer* buffer);
    bool Reset();
    bool StartElement(const char* name);
    bool WriteAttribute(const char* name, const KString& text);
    // Writes the text unchanged and closes the innermost element.
    bool WriteText(const KString& text);
    bool StopElement();
    bool Close();
    // Raw CDATA section inside the open element (which stays open).
    bool WriteCDATA(const DOMBytes& bytes);

    bool IsStartTagOpen() const { return m_startTagOpen; }
    const KString& GetError() const { return m_error; }
    bool HasError() const { return m_hasError; }

private:
    bool CheckOutput();
    bool Fail(const std::string& message);
    void WritePendingComments();

    KString m_error;
    bool m_hasError = false;
    bool m_startTagOpen = false;
    bool m_closed = false;
    bool m_textClosed = false;
    std::vector<std::string> m_names;
    std::vector<std::string> m_comments;
    StagedOutput m_out;
};

// Adapts XMLWriter to the DOMWriter interface: the element, text and CDATA calls go straight to
// m_writer, which also holds the error state.
class XMLDOMWriter : public DOMWriter {
public:
    XMLDOMWriter();
    ~XMLDOMWriter() override;

    bool Reset() override;
    bool Flush() override { return m_writer.Close(); }
    // Overrides in a derived class hide the base overloads of the same name, so the
    // using-declaration after these four keeps the remaining DOMWriter overloads callable.
    bool WriteAttribute(const char* name, bool value) override;
    bool WriteAttribute(const char* name, int value) override;
    bool WriteAttribute(const char* name, float value) override;
    bool WriteAttribute(const char* name, const KString& value) override;
    using DOMWriter::WriteAttribute;
    bool StartElement(const char* name) override { return m_writer.StartElement(name); }
    bool StopElement() override { return m_writer.StopElement(); }
    bool WriteText(const KString& text) override { return m_writer.WriteText(text); }
    bool WriteCDATA(const DOMBytes& bytes) override { return m_writer.WriteCDATA(bytes); }
    Buffer& GetBuffer() override;
    // Attributes belong inside the start tag, so this depends on the writer's current position,
    // unlike in the UBJ form.
    bool CanWriteAttributes() override { return m_writer.IsStartTagOpen(); }
    KString GetError() override { return m_writer.GetError(); }
    bool HasError() override { return m_writer.HasError(); }
    // Tells callers not to stop an element again after WriteText has closed it.
    bool TextClosesElement() const override { return true; }

private:
    // Declared before m_writer, so it is constructed first and destroyed last; keep this order.
    Buffer m_buffer;
    XMLWriter m_writer;
};

}  // namespace Opal
