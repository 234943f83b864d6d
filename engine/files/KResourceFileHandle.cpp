/*
 * Wraps one stream from KResource::openFile, owns it until close, and turns its results into error
 * codes.
 */
#include "engine/files/KResourceFileHandle.h"

#include "engine/files/KResource.h"

KResourceError KResourceFileHandle::open(const char* name, int mode)
{
    // Closing first means that a failed open, even one with a bad mode, leaves the handle closed.
    close();
    if (mode != K_RES_MODE_READ)
        return K_RES_BAD_MODE;
    m_file = KResource::openFile(name);
    return m_file ? K_RES_OK : K_RES_NOT_FOUND;
}

KResourceError KResourceFileHandle::read(void* buffer, std::int64_t count)
{
    if (!m_file)
        return K_RES_NOT_OPEN;
    // With 4 bytes left in a file, a request for 10 gives K_RES_IO_ERROR.
    return m_file->read(buffer, count) == count ? K_RES_OK : K_RES_IO_ERROR;
}

KResourceError KResourceFileHandle::seek(std::int64_t offset, int whence)
{
    if (!m_file)
        return K_RES_NOT_OPEN;
    return m_file->seek(offset, whence);
}

KResourceError KResourceFileHandle::tell(std::int64_t* position)
{
    if (!m_file)
        return K_RES_NOT_OPEN;
    std::int64_t p = m_file->tell();
    if (p == -1)
        return K_RES_IO_ERROR;
    if (position)
        *position = p;
    return K_RES_OK;
}

void KResourceFileHandle::close()
{
    delete m_file;
    m_file = nullptr;
}
