/*
 * Runs the shared archive body with the tar reader as its type.
 */
#include "engine/files/KResourceArchiveTar.h"
#include "fuzz/files/ArchiveFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzzArchive<KResourceArchiveTar>(data, size, ".tar");
}
