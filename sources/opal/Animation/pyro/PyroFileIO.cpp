/*
 * Passes the kit's reads, seeks and position queries on to the resource file; empty or negative
 * read sizes and unknown seek origins are settled here, before the file sees them.
 */
#include "sources/opal/Animation/pyro/PyroFileIO.h"

#include "engine/files/KResourceFile.h"

PyroFileIO::PyroFileIO(KResourceFile* file) : m_file(file) {}

PyroFileIO::~PyroFileIO() = default;

int64_t PyroFileIO::Read(void* buffer, int64_t size)
{
    return m_file && size > 0 ? m_file->read(buffer, size) : 0;
}

int64_t PyroFileIO::Write(const void*, int64_t)
{
    return 0;
}

int64_t PyroFileIO::Seek(int64_t offset, int origin)
{
    if (!m_file)
        return -1;
    return m_file->seek(offset, origin == 1 ? 1 : origin == 2 ? 2 : 0);
}

int64_t PyroFileIO::Tell()
{
    return m_file ? m_file->tell() : -1;
}
