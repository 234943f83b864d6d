// The "xjsn" text form: a JSON-like text of the document tree.
#pragma once

#include <string>
#include <vector>

#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/document/GenericDOM.h"
#include "sources/opal/document/StagedOutput.h"

namespace Opal {

// Each StartElement is matched by one StopElement, with attributes, text, CDATA and child elements
// written in between. Flush and GetBuffer empty the staging area; before that the buffer may lack
// the latest bytes.
class XJSNDOMWriter : public DOMWriter {
public:
    XJSNDOMWriter();

    bool Reset() override;
    bool Flush() override;
    bool WriteAttribute(const char* name, bool value) override;
    bool WriteAttribute(const char* name, int value) override;
    bool WriteAttribute(const char* name, float value) override;
    bool WriteAttribute(const char* name, const KString& value) override;
    using DOMWriter::WriteAttribute;
    bool StartElement(const char* name) override;
    bool StopElement() override;
    bool WriteText(const KString& text) override;
    bool WriteCDATA(const DOMBytes& bytes) override;
    Buffer& GetBuffer() override;
    bool CanWriteAttributes() override { return true; }
    KString GetError() override { return m_error; }
    bool HasError() override { return m_hasError; }

private:
    bool Fail(const char* message);
    void NewLine();
    void CheckName(const char* name);
    // One "name : value" entry of the open element.
    bool WriteEntry(const char* name, const std::string& value);

    Buffer m_buffer;
    StagedOutput m_out;
    KString m_error;
    bool m_hasError = false;
    // Set once the current body holds an item, so that the next one puts a comma first.
    bool m_needComma = false;
    // False from StartElement until the first item of the element, which then writes the '{'.
    bool m_bodyOpen = false;
    // Names of the open elements, outermost first; the size gives the indentation.
    std::vector<std::string> m_names;
    // Name warnings, held back until StopElement writes them as comments.
    std::vector<std::string> m_comments;
};

// The builder is held by reference, so it must outlive the parser.
class XJSNParser {
public:
    explicit XJSNParser(GenericDOMBuilder& builder) : m_builder(builder) {}
    bool Parse(Buffer& buffer);
    bool Parse(const char* text, size_t size);

private:
    GenericDOMBuilder& m_builder;
};

}  // namespace Opal
