// Feeds arbitrary bytes to the binary properties reader.
#include <cstddef>
#include <cstdint>

#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/properties/PropertiesParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Opal::Buffer buffer;
    buffer.SetData(data, static_cast<int>(size));
    Opal::Properties table;
    Opal::PropertiesParser(&table).ParseBinary(&buffer);
    return 0;
}
