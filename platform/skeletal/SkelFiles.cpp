/*
 * Reads whole files through a replaceable hook, which starts out as a reader built on the C
 * library.
 */
#include "platform/skeletal/SkelFiles.h"

#include <cstdio>

#include "platform/skeletal/SkelMemory.h"

namespace {

// Files larger than this are refused: skeletons and atlases are small.
constexpr long kMaxFileBytes = 64L * 1024 * 1024;

char* ReadWithStdio(const char* path, std::size_t* length)
{
    if (path == nullptr || length == nullptr)
        return nullptr;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return nullptr;
    char* data = nullptr;
    long size = -1;
    // The size comes from seeking to the end; it stays -1 if that fails, and the check below then
    // refuses the file.
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    if (size >= 0 && size <= kMaxFileBytes && std::fseek(file, 0, SEEK_SET) == 0) {
        // One byte more than the file holds a closing null, so text can be used as a C string and
        // an empty file still gives a block.
        data = static_cast<char*>(SkelAllocate(static_cast<std::size_t>(size) + 1));
        if (data != nullptr &&
            std::fread(data, 1, static_cast<std::size_t>(size), file) == static_cast<std::size_t>(size)) {
            data[size] = '\0';
            *length = static_cast<std::size_t>(size);
        } else {
            SkelFree(data);
            data = nullptr;
        }
    }
    std::fclose(file);
    return data;
}

SkelReadFileFn g_reader = ReadWithStdio;

}  // namespace

void SkelSetFileReader(SkelReadFileFn reader)
{
    g_reader = reader != nullptr ? reader : ReadWithStdio;
}

char* SkelReadFile(const char* path, std::size_t* length)
{
    if (length != nullptr)
        *length = 0;
    return g_reader(path, length);
}
