#pragma once

// Helpers shared by the files of engine/os; not part of its interface.

#include "engine/system/KString.h"

#include <cstdint>
#include <string_view>

namespace KSystem {

// Whole milliseconds from one monotonic reading to another, wrapped to 32 bits.
uint32_t elapsedMilliseconds(int64_t startNs, int64_t nowNs);

// Makes a folder and any missing parents, each new one with `mode`; true when
// the folder exists afterwards.
bool makeFolders(const std::string& path, unsigned mode);

// Writes `bytes` to a temporary file in the same folder, flushes it and moves
// it to `path`. With `keepExisting` an existing file is left untouched and
// false is returned. Files are made with mode 0600.
bool writeFileReplacing(const std::string& path, std::string_view bytes, bool keepExisting);

// Reads a whole (small) file; false when it cannot be read.
bool readSmallFile(const std::string& path, std::string* out, std::size_t limit);

}  // namespace KSystem
