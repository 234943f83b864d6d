#pragma once

// How the runtime reads files: one process-wide hook that the program sets
// (the default reads the file system with the C library). The bytes it hands
// back are taken with SkelAllocate and given back with SkelFree.

#include <cstddef>

// The whole file in a block from SkelAllocate, its size in *length; null when
// it cannot be read.
using SkelReadFileFn = char* (*)(const char* path, std::size_t* length);

// Null restores the default reader.
void SkelSetFileReader(SkelReadFileFn reader);
char* SkelReadFile(const char* path, std::size_t* length);
