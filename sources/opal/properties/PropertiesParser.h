// Fills a Properties table from a document node, a JSON value tree or the
// binary "skbp" form, or from a file in one of those forms.
//
// A number entry follows the rule of PropertyNumbers.h: an Integer or Float
// whose text is empty or that the reader cannot read, an Integer past the
// int range, and a JSON integer past it are named in one line with the
// document and the entry, left out (a value read before for the name stays),
// and reading goes on.
#pragma once

#include "sources/opal/document/DOM.h"
#include "sources/opal/properties/Properties.h"

namespace Opal {

class Buffer;
class OpalVar;

class PropertiesParser {
public:
    // `document` names what is read in the lines of left-out numbers; a file
    // read without one is named by its path.
    explicit PropertiesParser(Properties* target, const KString& document = KString())
        : m_target(target), m_document(document)
    {}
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
    // The name the lines give the document being read.
    KString DocumentName() const;

    Properties* m_target;
    KString m_document;
    // The path of the file being read, while it is read.
    KString m_path;
};

}  // namespace Opal
