/*
 * Lists a zip archive through minizip when it is mounted and unpacks an entry completely into
 * memory when it is opened. Opening checks the claimed sizes first, then reads the packed bytes
 * under one lock shared by all zip archives, and decodes them after the lock is released. The
 * stream then works on its own unpacked copy and needs neither minizip nor the archive. As with
 * tar, the name table and the entry records must stay in step row for row. The callbacks at the
 * top are minizip's only access to the archive file.
 */
#include "engine/files/KResourceArchiveZip.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <new>
#include <set>

#include <minizip/unzip.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/files/KEntryPosition.h"
#include "engine/files/KResource.h"
#include "engine/system/KLog.h"
#include "engine/threads/KSysLock.h"

namespace {
// Every entry read, from positioning to closing, holds this lock: minizip's
// handle keeps the current entry.
KSysLock& zipLock()
{
    // A local static is built on first use, and the language makes that safe across threads. Reads
    // from different zip archives wait for each other as well.
    static KSysLock lock;
    return lock;
}

// minizip reads the archive through these functions: positioned reads with a
// small read-ahead buffer, so its many seeks and tells cost no system calls.
struct ZipStream {
    int fd = -1;
    std::uint64_t size = 0;
    // Where minizip believes the file to be. It may lie anywhere relative to the buffered range,
    // which starts at bufferStart and holds bufferLength bytes.
    std::uint64_t position = 0;
    std::uint64_t bufferStart = 0;
    std::size_t bufferLength = 0;
    unsigned char buffer[32 * 1024];
};

bool readAt(int fd, std::uint64_t offset, unsigned char* out, std::size_t count, std::size_t* got)
{
    *got = 0;
    while (*got < count) {
        ssize_t n = ::pread(fd, out + *got, count - *got, static_cast<off_t>(offset + *got));
        if (n < 0 && errno == EINTR)
            continue;
        // The end of the file is a success with a short count, an error is a failure; the bytes
        // read so far are reported in both cases.
        if (n <= 0)
            return n == 0;
        *got += static_cast<std::size_t>(n);
    }
    return true;
}

voidpf ZCALLBACK zOpen(voidpf, const void* name, int mode)
{
    // Modes that would create a file are refused; what passes still gets a read-only descriptor.
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ && !(mode & ZLIB_FILEFUNC_MODE_EXISTING))
        return nullptr;
    int fd = ::open(static_cast<const char*>(name), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    // Opening a folder for reading succeeds on POSIX systems, so the type is checked here. The
    // size taken from st is the bound for all later reads.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    ZipStream* s = new (std::nothrow) ZipStream;
    if (!s) {
        ::close(fd);
        return nullptr;
    }
    s->fd = fd;
    s->size = static_cast<std::uint64_t>(st.st_size);
    return s;
}
// Serves from the buffer while the position lies inside it, reads requests of at least 32 KiB
// straight into the caller's memory, and refills the buffer otherwise. A request for 100 bytes at
// position 0 loads up to 32768 and copies 100 on the next pass; nearby reads after that need no
// system call.
uLong ZCALLBACK zRead(voidpf, voidpf stream, void* buf, uLong size)
{
    ZipStream* s = static_cast<ZipStream*>(stream);
    unsigned char* out = static_cast<unsigned char*>(buf);
    std::size_t done = 0;
    while (done < size && s->position < s->size) {
        if (s->position >= s->bufferStart && s->position < s->bufferStart + s->bufferLength) {
            std::size_t at = static_cast<std::size_t>(s->position - s->bufferStart);
            std::size_t n = std::min<std::size_t>(size - done, s->bufferLength - at);
            std::memcpy(out + done, s->buffer + at, n);
            done += n;
            s->position += n;
        } else if (size - done >= sizeof s->buffer) {
            std::size_t got = 0;
            readAt(s->fd, s->position, out + done, size - done, &got);
            done += got;
            s->position += got;
            // readAt has already tried for everything that was asked, so a short result means the
            // end of the file or an error.
            break;
        } else {
            std::size_t got = 0;
            readAt(s->fd, s->position, s->buffer, sizeof s->buffer, &got);
            s->bufferStart = s->position;
            s->bufferLength = got;
            // Without this exit a failed refill would repeat forever, since the position does not
            // move.
            if (got == 0)
                break;
        }
    }
    return static_cast<uLong>(done);
}
uLong ZCALLBACK zWrite(voidpf, voidpf, const void*, uLong)
{
    return 0;
}
ZPOS64_T ZCALLBACK zTell(voidpf, voidpf stream)
{
    return static_cast<ZipStream*>(stream)->position;
}
long ZCALLBACK zSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    // Only the position changes. The buffer stays valid, so seeking back into it costs nothing,
    // and a position past the end just makes zRead return 0.
    ZipStream* s = static_cast<ZipStream*>(stream);
    std::uint64_t base = origin == ZLIB_FILEFUNC_SEEK_CUR   ? s->position
                         : origin == ZLIB_FILEFUNC_SEEK_END ? s->size
                                                            : 0;
    s->position = base + offset;
    return 0;
}
int ZCALLBACK zClose(voidpf, voidpf stream)
{
    ZipStream* s = static_cast<ZipStream*>(stream);
    ::close(s->fd);
    delete s;
    return 0;
}
int ZCALLBACK zError(voidpf, voidpf)
{
    // Read failures reach minizip as short counts from zRead, not through this call.
    return 0;
}

// DOS date and time (date in the high 16 bits) as local time. The system's
// conversion re-reads the time zone on every call, so the start of each hour
// is converted once per thread and the minutes and seconds added to it.
std::int64_t dosToTime(std::uint32_t dos)
{
    // No real key can equal this start value: a key is a 32-bit value shifted right by 11 and has
    // at most 21 bits.
    thread_local std::uint32_t cachedHour = 0xFFFFFFFFu;
    thread_local std::int64_t cachedStart = 0;
    std::uint32_t hourKey = dos >> 11;
    if (hourKey != cachedHour) {
        std::tm t{};
        t.tm_hour = static_cast<int>((dos >> 11) & 0x1F);
        t.tm_mday = static_cast<int>((dos >> 16) & 0x1F);
        // DOS months count from 1 and tm_mon from 0; DOS years count from 1980 and tm_year from
        // 1900, so a stored 40 becomes 120, the year 2020. With tm_isdst at -1, mktime decides
        // about daylight saving itself.
        t.tm_mon = static_cast<int>(((dos >> 21) & 0x0F)) - 1;
        t.tm_year = static_cast<int>(((dos >> 25) & 0x7F)) + 80;
        t.tm_isdst = -1;
        cachedStart = static_cast<std::int64_t>(std::mktime(&t));
        cachedHour = hourKey;
    }
    // Seconds are stored in steps of two: 13:45:30 holds 45 and 15, which adds 2700 + 30 seconds
    // to the start of hour 13.
    return cachedStart + 60 * static_cast<std::int64_t>((dos >> 5) & 0x3F) + 2 * static_cast<std::int64_t>(dos & 0x1F);
}
}  // namespace

KResourceError KResourceFileZip::seek(std::int64_t offset, int whence)
{
    return KEntryPosition::seek(&m_position, m_size, offset, whence);
}

std::int64_t KResourceFileZip::read(void* buffer, std::int64_t count)
{
    if (count <= 0)
        return 0;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    if (m_position < 0) {
        std::int64_t zeros = KEntryPosition::bytesBeforeData(m_position, count);
        std::memset(out, 0, static_cast<std::size_t>(zeros));
        out += zeros;
        count -= zeros;
        m_position = 0;
    }
    if (m_position >= m_size) {
        std::memset(out, 0, static_cast<std::size_t>(count));
        m_position = KEntryPosition::advance(m_position, count);
        return 0;
    }
    // With 100 bytes of data, a read of 20 at position 90 copies 10, fills the other 10 with zeros
    // and returns 10. Unlike the tar stream, this one writes to the buffer behind the end of the
    // data too, but those zeros are not counted in the result.
    std::int64_t copied = std::min(count, m_size - m_position);
    std::memcpy(out, m_data.get() + m_position, static_cast<std::size_t>(copied));
    if (copied < count)
        std::memset(out + copied, 0, static_cast<std::size_t>(count - copied));
    m_position = KEntryPosition::advance(m_position, count);
    return copied;
}

KResourceArchiveZip::~KResourceArchiveZip()
{
    close();
}

void KResourceArchiveZip::close()
{
    if (m_handle)
        unzClose(static_cast<unzFile>(m_handle));
    // Cleared so that a second close, such as the destructor after a failed open, does not free
    // the handle twice; openFile also tests it.
    m_handle = nullptr;
    m_table.clear();
    m_entries.clear();
}

KResourceError KResourceArchiveZip::open(const char* fileName, int, const char* password)
{
    // Opening again replaces the earlier archive, so its handle and rows must go first.
    close();
    zlib_filefunc64_def io{};
    io.zopen64_file = zOpen;
    io.zread_file = zRead;
    io.zwrite_file = zWrite;
    io.ztell64_file = zTell;
    io.zseek64_file = zSeek;
    io.zclose_file = zClose;
    io.zerror_file = zError;
    // Null when minizip finds no zip directory in the file, which lets addArchive go on to the
    // next archive kind.
    unzFile zip = fileName ? unzOpen2_64(fileName, &io) : nullptr;
    if (!zip)
        return K_RES_NO_ARCHIVE;
    m_handle = zip;
    m_fileName = fileName;
    m_password = password ? password : "";
    struct stat st;
    // The upper bound for packed sizes in readRaw. If stat fails it is 0, and every entry with
    // packed data is then refused.
    m_fileSize = ::stat(fileName, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;

    unz_global_info64 global;
    if (unzGetGlobalInfo64(zip, &global) == UNZ_OK)
        KLog::print("Resource: added archive '%s' with %d %s", fileName, static_cast<int>(global.number_entry),
                    global.number_entry == 1 ? "entry" : "entries");
    else
        KLog::print("Resource: added archive '%s'", fileName);

    // Many zips have no entries for their folders, so the parent folder of each file is collected
    // here, once each. Only the direct parent is taken: "a/b/c.txt" gives "a/b" but not "a".
    std::set<std::string> folders;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        unz_file_info64 info;
        char name[260];
        if (unzGetCurrentFileInfo64(zip, &info, name, 259, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        // minizip adds no closing zero when the name fills the buffer, so the last byte is kept
        // back for one; longer names are cut to 259 bytes.
        name[259] = '\0';
        std::string entryName(name);
        bool isDirectory = !entryName.empty() && entryName.back() == '/';
        Entry e;
        e.info.flags = static_cast<std::uint16_t>(info.flag);
        e.info.method = static_cast<std::uint16_t>(info.compression_method);
        e.info.crc = static_cast<std::uint32_t>(info.crc);
        e.info.dosDateTime = static_cast<std::uint32_t>(info.dosDate);
        e.info.compressedSize = info.compressed_size;
        e.info.uncompressedSize = info.uncompressed_size;
        unz64_file_pos pos;
        // The place in the zip directory, kept so that readRaw can jump to the entry without
        // searching by name.
        e.hasPosition = unzGetFilePos64(zip, &pos) == UNZ_OK;
        e.directoryOffset = pos.pos_in_zip_directory;
        e.fileNumber = pos.num_of_file;
        if (!isDirectory) {
            std::size_t cut = entryName.find_last_of("/\\");
            folders.insert(cut == std::string::npos ? std::string() : entryName.substr(0, cut));
        }
        m_table.add(std::move(entryName), isDirectory);
        m_entries.push_back(e);
        if (!e.hasPosition)
            break;
    }
    for (const std::string& folder : folders) {
        m_table.add(folder, true);
        // An empty record for each added folder keeps both tables in step.
        m_entries.push_back(Entry{});
    }
    return K_RES_OK;
}

bool KResourceArchiveZip::enumerate(const char* folder, KResourceEnumCallback callback, void* userData)
{
    return m_table.enumerate(m_fileName.c_str(), folder, callback, userData);
}

bool KResourceArchiveZip::stat(const char* name, KResourceStat* out)
{
    std::size_t i = m_table.findAny(name);
    if (i == KArchiveTable::kNoEntry || !out)
        return false;
    const Entry& e = m_entries[i];
    out->isDirectory = m_table.isDirectory(i) ? 1 : 0;
    out->inArchive = 1;
    out->size = e.info.uncompressedSize;
    // A zero date has month 0 and day 0, which mktime would turn into a day in November 1979, so
    // it is reported as 0.
    out->modificationTime = out->creationTime = e.info.dosDateTime ? dosToTime(e.info.dosDateTime) : 0;
    return true;
}

bool KResourceArchiveZip::readRaw(const Entry& entry, std::unique_ptr<unsigned char[]>* raw)
{
    std::uint64_t size = entry.info.compressedSize;
    // An entry cannot be larger than the archive that holds it; checking this first avoids
    // allocating memory for a false claim.
    if (size > m_fileSize)
        return false;
    // An entry without packed data still gets one byte, so a null pointer here means only that
    // memory ran out.
    raw->reset(new (std::nothrow) unsigned char[size ? size : 1]);
    if (!*raw)
        return false;
    unzFile zip = static_cast<unzFile>(m_handle);
    KSysLockGuard guard(&zipLock());
    unz64_file_pos pos{entry.directoryOffset, entry.fileNumber};
    int method = 0, level = 0;
    // The last argument asks for the raw bytes as stored; decrypting and inflating are left to the
    // decoder.
    if (unzGoToFilePos64(zip, &pos) != UNZ_OK || unzOpenCurrentFile2(zip, &method, &level, 1) != UNZ_OK)
        return false;
    std::uint64_t done = 0;
    bool ok = true;
    while (done < size) {
        // minizip returns the count as an int, so one call asks for at most 1 GiB; 2.5 GiB takes
        // at least three calls.
        unsigned chunk = static_cast<unsigned>(std::min<std::uint64_t>(size - done, 1u << 30));
        int n = unzReadCurrentFile(zip, raw->get() + done, chunk);
        if (n <= 0) {
            // Reaching the end early counts as a failure too. The loop is left by break, not
            // return, so that the entry is closed while the lock is held.
            ok = false;
            break;
        }
        done += static_cast<std::uint64_t>(n);
    }
    unzCloseCurrentFile(zip);
    return ok;
}

KResourceFile* KResourceArchiveZip::openFile(const char* name)
{
    std::size_t i = m_table.findFile(name);
    if (i == KArchiveTable::kNoEntry || !m_handle)
        return nullptr;
    const Entry& entry = m_entries[i];
    if (!entry.hasPosition)
        return nullptr;
    // Done before anything is allocated or read, as it needs only the sizes and flags noted at
    // mounting.
    const char* why = KZipEntryDecoder::refusal(entry.info, KResource::getMaxEntrySize(), KResource::kMaxInflateRatio);
    std::unique_ptr<unsigned char[]> raw;
    std::unique_ptr<unsigned char[]> content;
    if (!why && !readRaw(entry, &raw))
        why = "read error";
    // The decoder may give its own reason through why; the general text is used only when it gave
    // none.
    if (!why && !KZipEntryDecoder::decode(entry.info, m_password, raw.get(), &content, &why) && !why)
        why = "decode error";
    // After null, KResource::openFile goes on to the next archive and then the disk, so one
    // unreadable entry does not end the search.
    if (why) {
        KLog::print("Resource: cannot read '%s' from archive '%s': %s", m_table.name(i).c_str(), m_fileName.c_str(),
                    why);
        return nullptr;
    }
    return new (std::nothrow) KResourceFileZip(std::move(content), entry.info.uncompressedSize);
}
