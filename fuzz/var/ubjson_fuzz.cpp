// Reads arbitrary bytes as UBJSON, checks that every map read is in key
// order, then writes what was read back out in both forms and reads the
// UBJSON again.
#include <cstddef>
#include <cstdint>

#include "sources/opal/var/JSONWriter.h"
#include "sources/opal/var/UBJSON.h"

#include "fuzz/var/MapOrder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Opal::OpalVar v = Opal::UBJBytesToOpalVar(data, size);
    RequireOrderedMaps(v);
    if (!Opal::OpalVarIsEmpty(v)) {
        Opal::UBJBufferToOpalVar(Opal::OpalVarToUBJBuffer(v));
        Opal::OpalVarToJSONBuffer(v);
    }
    return 0;
}
