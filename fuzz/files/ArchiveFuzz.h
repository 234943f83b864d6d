/*
 * Drives an archive class through a real file on disk, because its open takes a path. The path and
 * the entry size limit are set once per process, while the file is rewritten and a new archive
 * object built for each input. Entry names come from the archive's own table and are passed back
 * to its lookups.
 */
#pragma once

// Shared body of the archive fuzz targets: the input becomes an archive file,
// which is opened, enumerated, and every entry stat'ed and read whole.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/files/KResource.h"
#include "engine/files/KResourceArchive.h"

template <typename Archive>
int fuzzArchive(const std::uint8_t* data, std::size_t size, const char* suffix)
{
    // The process id keeps parallel fuzz processes from overwriting each other's file.
    static const std::string path = "/tmp/veltra-fuzz-" + std::to_string(getpid()) + suffix;
    static bool once = [] {
        KResource::setMaxEntrySize(4u << 20);
        return true;
    }();
    (void)once;
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        // Closing flushes the buffered bytes, so open below sees the full input.
        std::fclose(f);
    } else {
        return 0;
    }
    Archive archive;
    if (archive.open(path.c_str(), 0, "pw") != K_RES_OK)
        return 0;
    archive.enumerate(
        "", [](const char*, bool, void*) { return true; }, nullptr);
    const auto& table = archive.getTable();
    std::vector<char> buffer(4096);
    for (std::size_t i = 0; i < table.size() && i < 64; ++i) {
        const char* name = table.name(i).c_str();
        KResourceStat st;
        archive.stat(name, &st);
        archive.enumerate(
            name, [](const char*, bool, void*) { return true; }, nullptr);
        std::unique_ptr<KResourceFile> file(archive.openFile(name));
        if (!file)
            continue;
        file->seek(-3, 0);
        // Ends when read returns zero or less, or after 64 rounds: at most 64 * 4096 = 262144
        // bytes per entry.
        for (int reads = 0; reads < 64 && file->read(buffer.data(), static_cast<std::int64_t>(buffer.size())) > 0;
             ++reads) {}
        file->seek(-10, 2);
        file->read(buffer.data(), 20);
    }
    return 0;
}
