// The UBJ form: the document tree in UBJSON encoding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/document/DOM.h"
#include "sources/opal/document/GenericDOM.h"
#include "sources/opal/document/StagedOutput.h"

namespace Opal {

// Writes each element as a named object member and each attribute as a named value. Errors are
// sticky: after the first one the element and attribute calls return false until Reset.
class XUBJDOMWriter : public DOMWriter {
public:
    XUBJDOMWriter();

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
    // Attributes are plain members of the open object, so they may also follow child elements.
    bool CanWriteAttributes() override { return true; }
    KString GetError() override { return m_error; }
    bool HasError() override { return m_hasError; }

private:
    bool Fail(const char* message);
    // Error and open-element checks of an attribute, then its key.
    bool BeginAttribute(const char* name);
    // Picks the marker and width from the value; lengths and int attributes share it.
    void WriteInteger(int64_t v);
    void WriteKey(const std::string& name);

    Buffer m_buffer;
    StagedOutput m_out;
    KString m_error;
    bool m_hasError = false;
    // Open elements, innermost last. Reset puts one entry for the root object at the bottom.
    std::vector<std::string> m_names;
    // Warnings waiting for the next successful StopElement, which logs them.
    std::vector<std::string> m_comments;
};

// Recursive reader that turns UBJSON bytes into builder events. It keeps no error of its own:
// Error and Failed go to the builder, which must outlive the parser because it is held by
// reference.
class XUBJParser {
public:
    // Containers nested deeper than this end the read with an error.
    static constexpr int kMaxDepth = 512;

    explicit XUBJParser(GenericDOMBuilder& builder) : m_builder(builder) {}
    bool Parse(Buffer& buffer);
    bool Parse(const unsigned char* data, size_t size);

private:
    // Optional header of an object or array. For example, $U#i followed by the byte 3 gives type
    // 'U', count 3 and counted true. Without a type each value brings its own marker.
    struct Container {
        int type = 0;  // value type marker, 0 when none
        int64_t count = 0;
        bool counted = false;
    };
    bool Failed() const { return m_builder.Failed(); }
    bool Error(const KString& message) { return m_builder.OnError(message); }
    bool AtEnd() const { return m_pos >= m_end; }
    // Gives -1 at the end, which equals no marker byte, so callers can compare without a separate
    // end check.
    int Peek() const { return AtEnd() ? -1 : *m_pos; }
    uint64_t ReadBigEndian(int bytes);
    int64_t ReadIntegerPayload(int marker);
    int64_t ReadLength();
    bool CheckContainerParams(Container& c);
    // A view into the input, which outlives the parse.
    std::string_view ReadString();
    void ReadObject(int depth);
    void ReadMember(const Container& c, int depth);
    void ReadTypedValue(int marker, int depth, bool isText = false);
    void ReadUnTypedValue(int depth, bool isText = false);
    void ReadArray(int depth);
    bool SkipValue(int marker, int depth);
    bool DepthOk(int depth);

    GenericDOMBuilder& m_builder;
    const unsigned char* m_begin = nullptr;
    const unsigned char* m_pos = nullptr;
    const unsigned char* m_end = nullptr;
};

}  // namespace Opal
