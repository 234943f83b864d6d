// Feeds arbitrary bytes to the ubj document reader and walks the result.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/document/WalkDocument.h"
#include "sources/opal/document/DOM.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<Opal::DOMDoc> doc(Opal::DOMDoc::FromBytes(data, size, 2));
    if (doc)
        WalkDocument(doc->GetRoot(), 0);
    return 0;
}
