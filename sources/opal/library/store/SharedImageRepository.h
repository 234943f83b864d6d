#pragma once

// The application's one table of loaded images: every image the libraries,
// sprites, atlases, font pages and downloaded pictures use is entered once
// under (path, variant) and handed out as counted handles, so two libraries
// naming one file share one image and one texture. Paths compare UTF-8
// case-insensitively, variants ASCII case-insensitively.
//
// The shell creates it at start-up (before the font manager and the
// libraries), installs it with SetSharedImageRepository and returns it from
// AppServices::GetSharedImageSource, purges it when the purge flag of
// SharedItem is raised, and destroys it at shutdown after the font manager.
//
// An image that SetSharedImage replaces while handles still show it is
// retired, not deleted: it lives until its last handle goes and the next
// purge. Any thread; the map is guarded by the repository's lock.

#include <map>
#include <memory>
#include <vector>

#include "engine/system/KString.h"
#include "engine/system/SharedItem.h"
#include "engine/threads/KSysLock.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/shell/AppServices.h"

namespace Opal {

class SharedImageRepository : public SharedImageSource {
public:
    SharedImageRepository() = default;
    SharedImageRepository(const SharedImageRepository&) = delete;
    SharedImageRepository& operator=(const SharedImageRepository&) = delete;
    // PurgeUnused(true).
    ~SharedImageRepository() override;

    // The entry's handle; a new entry gets a new empty image that the caller
    // fills (reads its element, queues its load).
    SharedItem<Image> GetSharedImage(const KString& path, const KString& variant, bool* created = nullptr) override;
    // As GetSharedImage, but a new entry's image is loaded now from the path
    // with the flags and hit threshold; a file that does not load leaves the
    // entry without image. A path starting with '!' is never looked up on
    // disk: it gets an empty image that its owner fills.
    SharedItem<Image> LoadSharedImage(const KString& path, const KString& variant, int flags, bool* created,
                                      int hitThreshold) override;
    // Enters a finished image (the repository owns it) under the key. New
    // handles show it; an image it replaces is retired until unused.
    SharedItem<Image> SetSharedImage(const KString& path, const KString& variant, Image* image,
                                     bool* created = nullptr);
    // Removes unreferenced entries and retired images. With force every
    // entry leaves the table; one still held is kept alive (not deleted) until
    // its handles go, so no handle ever points at freed memory.
    void PurgeUnused(bool force);

    std::size_t GetEntryCount();
    std::size_t GetRetiredCount();

private:
    struct Key {
        KString path;
        KString variant;
    };
    struct KeyLess {
        bool operator()(const Key& a, const Key& b) const;
    };
    using Record = SharedInfo<Image>;

    // Under the lock: the entry's handle, inserting `make()`'s image when the
    // key is missing.
    template <typename Make>
    SharedItem<Image> FindOrInsert(const Key& key, bool* created, Make make);

    std::map<Key, std::unique_ptr<Record>, KeyLess> m_entries;
    std::vector<std::unique_ptr<Record>> m_retired;
    KSysLock m_lock;
};

// The application's repository; none until the shell installs one.
SharedImageRepository* GetSharedImageRepository();
void SetSharedImageRepository(SharedImageRepository* repository);

}  // namespace Opal
