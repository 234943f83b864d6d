/*
 * Moves whole files between the resource loader and a buffer; a successful load replaces the
 * content and rewinds both cursors.
 */
#include <cstdint>

#include "engine/system/KLog.h"
#include "sources/opal/buffer/Buffer.h"
#include "sources/opal/core/ResourceLoader.h"

namespace Opal {

bool LoadFileToBuffer(const char* path, Buffer& buffer)
{
    unsigned char* bytes = nullptr;
    size_t size = 0;
    if (!ResourceLoader::LoadFile(path, &bytes, &size) || bytes == nullptr || size == 0) {
        // The loader may have handed over an array even though the size is 0; deleting null does
        // nothing.
        delete[] bytes;
        return false;
    }
    // GetDataSize returns an int, so a larger size could not be reported.
    if (size > size_t(INT32_MAX)) {
        KLog::print("Opal::LoadFileToBuffer: '%s' is too large (%zu bytes)", path, size);
        delete[] bytes;
        return false;
    }
    buffer.m_data.assign(bytes, bytes + size);
    delete[] bytes;
    buffer.m_size = 8 * int64_t(buffer.m_data.size());
    buffer.m_readPos = 0;
    buffer.m_writePos = 0;
    return true;
}

bool SaveBufferToFile(const char* path, const Buffer& buffer)
{
    return ResourceLoader::SaveFile(path, buffer.GetData(), size_t(buffer.GetDataSize()));
}

}  // namespace Opal
