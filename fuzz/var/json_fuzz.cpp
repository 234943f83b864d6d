// Reads arbitrary bytes as JSON text, checks that every map read is in key
// order, then writes what was read as JSON and UBJSON and reads those back.
#include <cstddef>
#include <cstdint>

#include "sources/opal/var/JSONWriter.h"
#include "sources/opal/var/UBJSON.h"

#include "fuzz/var/MapOrder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Opal::OpalVar v = Opal::JSONTextToOpalVar(reinterpret_cast<const char*>(data), size);
    RequireOrderedMaps(v);
    if (Opal::OpalVarIsMap(v) || Opal::OpalVarIsArray(v)) {
        Opal::JSONBufferToOpalVar(Opal::OpalVarToJSONBuffer(v));
        Opal::UBJBufferToOpalVar(Opal::OpalVarToUBJBuffer(v));
    }
    return 0;
}
