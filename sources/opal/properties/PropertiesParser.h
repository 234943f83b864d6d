// Fills a Properties table from a document node, a JSON value tree or the
// binary "skbp" form, or from a file in one of those forms.
#pragma once

#include "sources/opal/document/DOM.h"
#include "sources/opal/properties/Properties.h"

namespace Opal {

class Buffer;
class OpalVar;

class PropertiesParser {
public:
    explicit PropertiesParser(Properties* target) : m_target(target) {}
    virtual ~PropertiesParser() { m_target = nullptr; }

    bool ParsePropertiesFile(const KString& path);
    // Reads the entries below a "Properties" node.
    bool ParseDOM(const DOMNodeIterator& node);
    bool ParseStringArray(const DOMNodeIterator& node, Properties::StringList& list);
    bool ParseOpalVar(const OpalVar& value);
    bool ParseBinaryFile(const KString& path);
    bool ParseBinary(Buffer* buffer);
    bool LogError(const KString& text);

private:
    Properties* m_target;
};

}  // namespace Opal
