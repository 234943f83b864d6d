/*
 * Finds a named resource in the mounted archives, in mount order, and falls back to the disk when
 * none of them yields it. Each lookup uses two forms of the name: normalizeName makes the relative
 * form archives are asked for, while resolveFilesystemPath and the path rules make the disk path
 * from the name as given. The archive list, the archive kinds and the disk pseudo-archive are
 * file-level state shared by all calls. Only the verbose flag and the entry limit are atomic;
 * nothing here locks the lists, so mounting and unmounting must not overlap with lookups.
 */
#include "engine/files/KResource.h"

#include <atomic>
#include <memory>
#include <new>

#include "engine/files/KPathRules.h"
#include "engine/files/KResourceArchiveTar.h"
#include "engine/files/KResourceArchiveZip.h"
#include "engine/files/KResourceDirect.h"
#include "engine/files/KResourceFileHandle.h"
#include "engine/system/KLog.h"

namespace {
KList<KResourceArchive> g_archives;
KList<KResourceArchiveManager> g_kinds;
KResourceArchiveDirect* g_direct = nullptr;
bool g_kindsRegistered = false;
std::atomic<bool> g_verbose{false};
std::atomic<std::uint64_t> g_maxEntrySize{256ull << 20};

// Created on first use, so lookups also work before initialize() and after cleanup().
KResourceArchiveDirect* direct()
{
    if (!g_direct)
        g_direct = new KResourceArchiveDirect();
    return g_direct;
}

// The disk path for a name, or "" when the name is refused (logged).
KString diskPath(const char* name)
{
    // resolveFilesystemPath only builds the path; the decision whether it may be read is made by
    // checkRead.
    return KPathRules::checkRead(KResource::resolveFilesystemPath(name).c_str());
}
}  // namespace

void KResource::initialize()
{
    direct();
}

void KResource::cleanup()
{
    g_archives.deleteAll();
    g_kinds.deleteAll();
    delete g_direct;
    g_direct = nullptr;
    g_verbose = false;
    // g_kinds is empty now; without this reset a later addArchive would not fill it again and
    // would refuse every archive.
    g_kindsRegistered = false;
}

KResourceError KResource::addArchive(const char* fileName, int flags, const char* password)
{
    if (!g_kindsRegistered) {
        // Both go in at the front, so zip is tried before tar. The order matters: the tar reader
        // accepts any file it can open, even when it finds no entries, and would claim zip files
        // too.
        g_kinds.insertFront(new KResourceArchiveManagerTar());
        g_kinds.insertFront(new KResourceArchiveManagerZip());
        g_kindsRegistered = true;
    }
    for (KResourceArchiveManager* kind = g_kinds.getFirst(); kind;
         kind = KList<KResourceArchiveManager>::getNext(kind)) {
        std::unique_ptr<KResourceArchive> archive(kind->createArchive());
        if (archive && archive->open(fileName, flags, password) == K_RES_OK) {
            // The list owns the archive from here on; a candidate that failed to open is freed by
            // the unique_ptr. Appending keeps earlier mounts ahead when two archives hold the same
            // name.
            g_archives.append(archive.release());
            return K_RES_OK;
        }
    }
    if (!(flags & 1))
        KLog::print("Resource: missing archive '%s'", fileName ? fileName : "");
    return K_RES_NO_ARCHIVE;
}

KResourceError KResource::removeArchive(const char* name)
{
    std::string wanted(name ? name : "");
    for (KResourceArchive* a = g_archives.getFirst(); a; a = KList<KResourceArchive>::getNext(a)) {
        if (wanted == a->getName()) {
            g_archives.remove(a);
            // Returning at once is needed, since the loop's getNext would read the deleted
            // archive. Tar and zip streams opened earlier stay usable: the first has its own
            // descriptor, the second its own unpacked copy.
            delete a;
            return K_RES_OK;
        }
    }
    return K_RES_NOT_FOUND;
}

KResourceFile* KResource::openFile(const char* name)
{
    const char* shown = name ? name : "";
    KString normalized = normalizeName(shown);
    for (KResourceArchive* a = g_archives.getFirst(); a; a = KList<KResourceArchive>::getNext(a)) {
        if (KResourceFile* f = a->openFile(normalized.c_str())) {
            if (g_verbose)
                KLog::print("Resource: opened '%s' (archive)", shown);
            return f;
        }
    }
    // Built from the name as given, not the normalized one, which has lost the leading '/' that
    // marks an absolute path below the user-data folder.
    KString path = diskPath(shown);
    KResourceFile* f = path.empty() ? nullptr : direct()->openFile(path.c_str());
    if (!f) {
        KLog::print("Resource: failed to open '%s'", shown);
        return nullptr;
    }
    if (g_verbose)
        KLog::print("Resource: opened '%s' (filesystem)", shown);
    return f;
}

bool KResource::loadFile(const char* name, unsigned char** data, std::size_t* size)
{
    // Cleared before any check, so every failure leaves the caller with null and 0.
    if (data)
        *data = nullptr;
    if (size)
        *size = 0;
    if (!data || !size)
        return false;
    KResourceFileHandle handle;
    if (handle.open(name, K_RES_MODE_READ) != K_RES_OK)
        return false;
    std::int64_t length = 0;
    // The length is found by seeking to the end and asking for the position, so the stream must be
    // rewound before reading.
    if (handle.seek(0, 2) != K_RES_OK || handle.tell(&length) != K_RES_OK || length <= 0 ||
        handle.seek(0, 0) != K_RES_OK)
        return false;
    unsigned char* bytes = new (std::nothrow) unsigned char[static_cast<std::size_t>(length)];
    if (!bytes) {
        KLog::print("Resource: out of memory loading '%s'", name);
        return false;
    }
    if (handle.read(bytes, length) != K_RES_OK) {
        delete[] bytes;
        return false;
    }
    *data = bytes;
    *size = static_cast<std::size_t>(length);
    return true;
}

bool KResource::stat(const char* name, KResourceStat* out)
{
    if (!out)
        return false;
    KString normalized = normalizeName(name);
    for (KResourceArchive* a = g_archives.getFirst(); a; a = KList<KResourceArchive>::getNext(a))
        if (a->stat(normalized.c_str(), out))
            return true;
    KString path = diskPath(name);
    return !path.empty() && direct()->stat(path.c_str(), out);
}

KString KResource::archiveHolding(const char* name)
{
    KString normalized = normalizeName(name ? name : "");
    // Tar and zip archives answer false without a result struct, so one is passed although its
    // contents are not used.
    KResourceStat found;
    for (KResourceArchive* a = g_archives.getFirst(); a; a = KList<KResourceArchive>::getNext(a))
        if (a->stat(normalized.c_str(), &found))
            return KString(a->getName());
    return KString();
}

void KResource::setVerbose(bool verbose)
{
    g_verbose = verbose;
}

KString KResource::toForwardSlashes(const char* name)
{
    return KPathRules::toForwardSlashes(name);
}

// With the game folder "/game", "/game/data/a.txt" becomes "/data/a.txt" and then "data/a.txt".
// "/game2/a.txt" only loses its leading '/', because the match must end at a separator.
KString KResource::normalizeName(const char* name)
{
    std::string s = toForwardSlashes(name);
    const KString gameFolder = KPathRules::getGameFolder();
    const std::string& game = gameFolder;
    // Only an absolute name inside the game folder becomes relative.
    if (!game.empty() && game != "/" && s.size() > game.size() && s.compare(0, game.size(), game) == 0 &&
        s[game.size()] == '/')
        s.erase(0, game.size());
    if (!s.empty() && (s[0] == '/' || s[0] == ':'))
        s.erase(0, 1);
    return KString(std::move(s));
}

// With the game folder "/game", both "maps/a" and "/maps/a" give "/game/maps/a", while
// "/game/maps/a" stays as it is.
KString KResource::resolveFilesystemPath(const char* name)
{
    std::string given(name ? name : "");
    const KString gameFolder = KPathRules::getGameFolder();
    const std::string& game = gameFolder;
    if (given.empty())
        return KString(game);
    // A drive-letter name stays as it is, and so does an absolute path below
    // one of the two roots (or any, before the roots are set); the path rules
    // decide whether they may be read. Any other leading '/' is a name from
    // data written from the top of the game's files: it is taken below the
    // game folder, as archives take it.
    if (KPathRules::hasDriveLetter(given.c_str()))
        return toForwardSlashes(given.c_str());
    if (given[0] == '/') {
        const KString userFolder = KPathRules::getUserDataFolder();
        if (!KPathRules::isConfined() || KPathRules::isBelow(given, game) || KPathRules::isBelow(given, userFolder))
            return toForwardSlashes(given.c_str());
    }
    // Dropping one leading separator keeps the join below from producing a double '/'. Without a
    // game folder the rest stays relative to the current folder.
    std::size_t skip = (given[0] == '/' || given[0] == '\\' || given[0] == ':') ? 1 : 0;
    std::string rest = given.substr(skip);
    std::string path = game.empty() ? rest : game + "/" + rest;
    return toForwardSlashes(path.c_str());
}

void KResource::setMaxEntrySize(std::uint64_t bytes)
{
    // Zip archives read the limit at each open, so a change affects later opens but not streams
    // already unpacked.
    g_maxEntrySize = bytes;
}

std::uint64_t KResource::getMaxEntrySize()
{
    return g_maxEntrySize;
}
