#pragma once

// The skeletal runtime reads its skeleton files through the program's own
// value-tree readers: JSON text through OpalJSONParser and the binary form
// (the same tree in UBJSON) through UBJParser. These parsers hand the
// runtime's builder the parsed OpalVar tree as a SkelValue.

#include <memory>

#include "platform/skeletal/SkelTree.h"
#include "sources/opal/var/OpalVar.h"

namespace Opal {

// A cursor on a value of the tree (which must outlive it).
SkelValue MakeSkelValue(const OpalVar& value);

class SkeletonJsonParser : public SkelDocumentParser {
public:
    std::unique_ptr<SkelDocument> parse(const char* bytes, std::size_t length, std::string& error) const override;
};

class SkeletonBinaryParser : public SkelDocumentParser {
public:
    std::unique_ptr<SkelDocument> parse(const char* bytes, std::size_t length, std::string& error) const override;
};

// The parser for a skeleton file: JSON when `json`, else the binary form.
// Both are stateless and live as long as the program.
const SkelDocumentParser& GetSkeletonParser(bool json);

}  // namespace Opal
