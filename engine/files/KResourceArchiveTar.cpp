/*
 * Scans the headers of a tar archive once when it is mounted and later reads entries straight from
 * the archive file. The scan fills the name table and the position records side by side; a row
 * index from the one is used in the other, so the two must grow together. Each opened stream gets
 * its own descriptor and uses positioned reads, so streams do not disturb each other. The file is
 * opened again by name for each stream, so it must keep its place and layout while mounted.
 */
#include "engine/files/KResourceArchiveTar.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "engine/files/KEntryPosition.h"
#include "engine/files/KSysFile.h"
#include "engine/system/KLog.h"

namespace {
constexpr std::int64_t kBlock = 512;
constexpr std::size_t kLongNameMax = 259;
constexpr std::size_t kNameMax = 255;

// An octal text field (leading spaces allowed, ends at a space or zero). The
// GNU base-256 form (top bit of the first byte set) is read too; a negative
// or oversized value gives -1.
std::int64_t parseNumber(const unsigned char* field, std::size_t length)
{
    if (length > 0 && (field[0] & 0x80)) {
        // In the base-256 form this bit is the sign.
        if (field[0] & 0x40)
            return -1;
        std::uint64_t v = field[0] & 0x3F;
        for (std::size_t i = 1; i < length; ++i) {
            // Checked before each shift: a value below 2^55 stays below 2^63 after taking eight
            // more bits, so the result fits the signed return type.
            if (v >> 55)
                return -1;
            v = (v << 8) | field[i];
        }
        return static_cast<std::int64_t>(v);
    }
    std::size_t i = 0;
    while (i < length && field[i] == ' ')
        ++i;
    // "00000001750" gives 1000. Any character other than an octal digit ends the number, and a
    // field without digits gives 0.
    std::uint64_t v = 0;
    for (; i < length && field[i] >= '0' && field[i] <= '7'; ++i) {
        // The same guard for octal digits: below 2^60, one more digit keeps the value below 2^63.
        if (v >> 60)
            return -1;
        v = v * 8 + static_cast<std::uint64_t>(field[i] - '0');
    }
    return static_cast<std::int64_t>(v);
}

std::string fieldText(const unsigned char* field, std::size_t length)
{
    // A text that fills its whole field has no closing zero, so the search is bounded by the field
    // length.
    const void* end = std::memchr(field, 0, length);
    std::size_t n = end ? static_cast<std::size_t>(static_cast<const unsigned char*>(end) - field) : length;
    return std::string(reinterpret_cast<const char*>(field), n);
}

bool allZero(const unsigned char* p, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (p[i])
            return false;
    return true;
}
}  // namespace

KResourceFileTar::~KResourceFileTar()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

KResourceError KResourceFileTar::seek(std::int64_t offset, int whence)
{
    return KEntryPosition::seek(&m_position, m_size, offset, whence);
}

std::int64_t KResourceFileTar::read(void* buffer, std::int64_t count)
{
    if (count <= 0)
        return 0;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    std::int64_t request = count;
    // A local copy, so that m_position still holds the starting point when it is advanced by the
    // full count at the end.
    std::int64_t position = m_position;
    if (position < 0) {
        const std::int64_t before = KEntryPosition::bytesBeforeData(position, count);
        if (before == count) {
            m_position = KEntryPosition::advance(m_position, count);
            return 0;
        }
        std::memset(out, 0, static_cast<std::size_t>(before));
        out += before;
        request -= before;
        position = 0;
    }
    std::int64_t got = 0;
    // With 100 bytes of data, a read of 20 at position 90 fetches 10 and returns 10, yet moves the
    // position to 110.
    std::int64_t available = position >= m_size ? 0 : std::min(request, m_size - position);
    while (got < available) {
        ssize_t n = ::pread(m_fd, out + got, static_cast<std::size_t>(available - got),
                            static_cast<off_t>(m_offset + static_cast<std::uint64_t>(position + got)));
        if (n < 0 && errno == EINTR)
            continue;
        // An error or an unexpected end of the archive file ends the read with a short count.
        if (n <= 0)
            break;
        got += n;
    }
    m_position = KEntryPosition::advance(m_position, count);
    return got;
}

// Flags and password are ignored. Once the file opens, the result is K_RES_OK whatever the scan
// finds; damage only ends the scan, and the entries found before it stay listed.
KResourceError KResourceArchiveTar::open(const char* fileName, int, const char*)
{
    m_table.clear();
    m_entries.clear();
    m_fileName = fileName ? fileName : "";
    std::FILE* f = KSysFile::open(fileName, false);
    if (!f)
        return K_RES_NOT_FOUND;
    std::int64_t fileSize = KSysFile::seek(f, 0, 2) == 0 ? KSysFile::tell(f) : 0;

    std::int64_t offset = 0;
    int emptyBlocks = 0;
    std::string longName;
    bool haveLongName = false;
    while (offset < fileSize) {
        unsigned char h[kBlock];
        if (KSysFile::seek(f, offset, 0) != 0)
            break;
        std::size_t got = KSysFile::read(f, h, kBlock);
        bool ending = got < static_cast<std::size_t>(kBlock);
        if (ending)
            std::memset(h + got, 0, kBlock - got);
        bool empty = allZero(h, kBlock);
        if (empty) {
            // Two zero blocks in a row mark the end of a tar. A single one is stepped over: its
            // size field reads as 0, so the offset moves on by just 512.
            if (++emptyBlocks >= 2)
                break;
        } else {
            emptyBlocks = 0;
        }
        // A header cut off by the end of the file is not parsed.
        if (ending)
            break;

        std::int64_t size = parseNumber(h + 124, 12);
        std::string name = fieldText(h, 99);
        // A long name belongs to the very next header only. It is taken out here, before the type
        // is looked at, so it cannot reach a later entry.
        bool pendingLongName = haveLongName;
        std::string pending;
        pending.swap(longName);
        haveLongName = false;

        if (size < 0) {
            KLog::print("Resource: archive '%s' seems to be invalid, WARNING", m_fileName.c_str());
            break;
        }
        char type = static_cast<char>(h[156]);
        if (!empty && name == "././@LongLink") {
            // The file position is just behind the header, where the name of the next entry is
            // stored as data. At most 259 bytes of it are kept.
            std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(size, kLongNameMax));
            char buffer[kLongNameMax];
            if (KSysFile::read(f, buffer, want) == want) {
                longName = fieldText(reinterpret_cast<unsigned char*>(buffer), want);
                haveLongName = true;
            }
        } else if (!empty && (type == '0' || type == '\0' || type == '5')) {
            // Other entry types get no row, but their data is still stepped over below.
            bool isDirectory = type == '5';
            std::string entryName;
            if (pendingLongName) {
                entryName = pending;
            } else {
                std::string prefix;
                // Six bytes include the closing zero. GNU headers have a space there and use the
                // prefix area for other data, so no prefix is taken from them.
                if (std::memcmp(h + 257, "ustar", 6) == 0)
                    prefix = fieldText(h + 345, 155);
                // "data/maps" and "a.txt" give "data/maps/a.txt". The longest join, 155 + 1 + 99
                // bytes, just meets kNameMax.
                entryName = prefix.empty() ? name : prefix + "/" + name;
                if (entryName.size() > kNameMax)
                    entryName.resize(kNameMax);
            }
            // In a file of 2048 bytes, a header at 1024 leaves room for 512 bytes of data. The
            // scan stops instead of skipping the entry, because the next header's place depends on
            // the same size.
            if (!isDirectory && size > fileSize - offset - kBlock) {
                KLog::print(
                    "Resource: archive '%s' entry '%s' claims %lld bytes, more than the archive holds, "
                    "refused",
                    m_fileName.c_str(), entryName.c_str(), static_cast<long long>(size));
                break;
            }
            KTarEntry e;
            e.offset = isDirectory ? 0 : static_cast<std::uint64_t>(offset + kBlock);
            e.size = isDirectory ? 0 : static_cast<std::uint64_t>(size);
            e.modificationTime = parseNumber(h + 136, 12);
            m_table.add(std::move(entryName), isDirectory);
            m_entries.push_back(e);
        }
        // Data fills whole blocks: 1000 bytes take (1000 + 511) / 512 = 2 blocks, or 1024 bytes,
        // and size 0 takes none.
        std::int64_t padded = (size + kBlock - 1) / kBlock * kBlock;
        // An entry added just above stays listed even when the padding behind its data is missing.
        if (padded > fileSize - offset)
            break;
        offset += kBlock + padded;
    }
    KSysFile::close(f);
    int count = static_cast<int>(m_entries.size());
    KLog::print("Resource: added archive '%s' with %d %s", m_fileName.c_str(), count, count == 1 ? "entry" : "entries");
    return K_RES_OK;
}

bool KResourceArchiveTar::enumerate(const char* folder, KResourceEnumCallback callback, void* userData)
{
    return m_table.enumerate(m_fileName.c_str(), folder, callback, userData);
}

bool KResourceArchiveTar::stat(const char* name, KResourceStat* out)
{
    std::size_t i = m_table.findAny(name);
    if (i == KArchiveTable::kNoEntry || !out)
        return false;
    out->isDirectory = m_table.isDirectory(i) ? 1 : 0;
    out->inArchive = 1;
    out->size = m_entries[i].size;
    // Only one time is kept per entry, so it serves for both.
    out->modificationTime = out->creationTime = m_entries[i].modificationTime;
    return true;
}

KResourceFile* KResourceArchiveTar::openFile(const char* name)
{
    std::size_t i = m_table.findFile(name);
    if (i == KArchiveTable::kNoEntry)
        return nullptr;
    int fd = ::open(m_fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // The stream owns the descriptor now and closes it in its destructor.
    return new KResourceFileTar(fd, m_entries[i].offset, m_entries[i].size);
}
