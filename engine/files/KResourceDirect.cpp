/*
 * Serves plain disk files through the resource interfaces: the archive half answers queries with
 * the system's stat, and openFile wraps a stdio stream whose later reads and seeks go through
 * KSysFile.
 */
#include "engine/files/KResourceDirect.h"

#include <sys/stat.h>

#include "engine/files/KSysFile.h"

KResourceFileDirect::~KResourceFileDirect()
{
    KSysFile::close(m_file);
}

KResourceError KResourceFileDirect::seek(std::int64_t offset, int whence)
{
    if (!m_file)
        return K_RES_IO_ERROR;
    return KSysFile::seek(m_file, offset, whence) == 0 ? K_RES_OK : K_RES_IO_ERROR;
}

std::int64_t KResourceFileDirect::tell()
{
    return m_file ? KSysFile::tell(m_file) : -1;
}

std::int64_t KResourceFileDirect::read(void* buffer, std::int64_t count)
{
    // A negative count would become a huge size_t in the cast below, so it ends here as zero bytes
    // read.
    if (!m_file || count <= 0)
        return 0;
    return static_cast<std::int64_t>(KSysFile::read(m_file, buffer, static_cast<std::size_t>(count)));
}

KResourceError KResourceArchiveDirect::open(const char*, int, const char*)
{
    return K_RES_NOT_OPEN;
}

bool KResourceArchiveDirect::enumerate(const char*, KResourceEnumCallback, void*)
{
    return true;
}

bool KResourceArchiveDirect::stat(const char* path, KResourceStat* out)
{
    struct stat st;
    // The leading :: reaches the system call, since a plain stat here would name this method.
    if (!path || ::stat(path, &st) != 0)
        return false;
    out->isDirectory = S_ISDIR(st.st_mode) ? 1 : 0;
    out->inArchive = 0;
    out->modificationTime = st.st_mtime;
    out->creationTime = st.st_ctime;
    out->size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

KResourceFile* KResourceArchiveDirect::openFile(const char* path)
{
    struct stat st;
    // On Linux fopen can open a directory for reading, so directories are turned away before a
    // stream exists.
    if (!path || ::stat(path, &st) != 0 || S_ISDIR(st.st_mode))
        return nullptr;
    std::FILE* f = KSysFile::open(path, false);
    return f ? new KResourceFileDirect(f) : nullptr;
}
