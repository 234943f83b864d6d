/*
 * Turns path requests into KResource queries and reduces the answers to booleans, small codes or
 * sizes. Status, loading and opening go straight to KResource, while EnumerateFolder walks a real
 * directory with a path that KPathRules has passed. SaveFile likewise asks KPathRules for its
 * target before it touches the disk.
 */
#include "sources/opal/core/ResourceLoader.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string>

#include "engine/files/KPathRules.h"
#include "engine/files/KResource.h"
#include "engine/files/KSysFile.h"
#include "engine/system/KLog.h"
#include "engine/files/FileUtils.h"

namespace Opal {

bool ResourceLoader::AddArchive(const char* path, const char* password)
{
    return KResource::addArchive(path, 0, password) == K_RES_OK;
}

bool ResourceLoader::RemoveArchive(const char* name)
{
    return KResource::removeArchive(name) == K_RES_OK;
}

int ResourceLoader::IsDirectory(const char* path)
{
    KResourceStat st;
    // The order of the test matters: st is looked at only once stat has reported success.
    if (!KResource::stat(path, &st) || !st.isDirectory)
        return 0;
    return st.inArchive ? 1 : 2;
}

int ResourceLoader::FileExists(const char* path)
{
    KResourceStat st;
    if (!KResource::stat(path, &st) || st.isDirectory)
        return 0;
    return st.inArchive ? 1 : 2;
}

KString ResourceLoader::ArchiveHolding(const char* path)
{
    return KResource::archiveHolding(path);
}

std::uint64_t ResourceLoader::GetFileSize(const char* path)
{
    KResourceStat st;
    if (!KResource::stat(path, &st) || st.isDirectory)
        return 0;
    return st.size;
}

void ResourceLoader::EnumerateFolder(const char* folder, const FileNameCallback& callback)
{
    if (!callback)
        return;
    // The check is made on the resolved path, the one opendir will get; an empty result ends the
    // call without a callback.
    KString path = KPathRules::checkRead(KResource::resolveFilesystemPath(folder).c_str());
    if (path.empty())
        return;
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return;
    while (dirent* e = ::readdir(dir)) {
        std::string full = std::string(path) + "/" + e->d_name;
        struct stat st;
        // d_name is a bare name, so stat needs the joined path. It follows symbolic links, so a
        // link to a folder is skipped like "." and "..", as is an entry that can't be examined.
        if (::stat(full.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
            continue;
        callback(KString(e->d_name));
    }
    ::closedir(dir);
}

bool ResourceLoader::LoadFile(const char* path, unsigned char** data, std::size_t* size)
{
    return KResource::loadFile(path, data, size);
}

KResourceFile* ResourceLoader::OpenFile(const char* path)
{
    return KResource::openFile(path);
}

bool ResourceLoader::SaveFile(const char* path, const void* data, std::size_t size)
{
    const char* shown = path ? path : "";
    KLog::print("Opal::ResourceLoader::SaveFile '%s'", shown);
    KString target = KPathRules::resolveWrite(shown);
    // An empty target means the path was refused; it falls through to the same failure log as a
    // write that failed.
    if (!target.empty()) {
        // False also when the folders exist; a real failure fails the save.
        static_cast<void>(CreateDirectories(GetFileDir(target, false)));
        if (KSysFile::saveAtomic(target.c_str(), data, size))
            return true;
    }
    KLog::print("Opal::ResourceLoader::Can't save file '%s'", shown);
    return false;
}

}  // namespace Opal
