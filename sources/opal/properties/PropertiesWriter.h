// Writes a Properties table as a document ("Properties" element), a JSON
// object or the binary "skbp" form, so that PropertiesParser reads it back.
#pragma once

#include "sources/opal/document/DOM.h"
#include "sources/opal/properties/Properties.h"

namespace Opal {

class Buffer;
class JSONWriter;

class PropertiesWriter {
public:
    explicit PropertiesWriter(const Properties* source) : m_source(source) {}
    virtual ~PropertiesWriter() { m_source = nullptr; }

    bool WritePropertiesFile(const KString& path);
    bool WriteDOM(DOMWriter* writer);
    bool WriteOpalVar(JSONWriter& writer);
    // Entries whose name or value is longer than the binary form can hold
    // (32,767 bytes or characters) are left out with a log line.
    bool WriteBinary(Buffer* buffer);
    bool WriteBinaryFile(const KString& path);
    bool LogError(const KString& text);

private:
    const Properties* m_source;
};

}  // namespace Opal
