/*
 * Keeps one image record per path and variant and hands out counted handles to it, so users of the
 * same key share an image. Lookups, inserts and purges work on m_entries under m_lock. A record
 * that is replaced or force-purged while handles remain moves to m_retired and waits there until a
 * purge finds it unused. A global pointer, which does not own the repository, makes it reachable
 * from elsewhere.
 */
#include "sources/opal/library/store/SharedImageRepository.h"

#include <atomic>

#include "sources/opal/core/Log.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/image/ImageBase.h"
#include "sources/opal/library/store/LibraryNames.h"

namespace Opal {

namespace {

std::atomic<SharedImageRepository*> g_repository{nullptr};

}  // namespace

SharedImageRepository* GetSharedImageRepository()
{
    return g_repository.load();
}

void SetSharedImageRepository(SharedImageRepository* repository)
{
    g_repository.store(repository);
}

bool SharedImageRepository::KeyLess::operator()(const Key& a, const Key& b) const
{
    // The variant decides only when the paths compare equal.
    const int byPath = KString::compareNoCase(a.path, b.path);
    if (byPath != 0)
        return byPath < 0;
    return CompareLibraryNames(a.variant, b.variant) < 0;
}

SharedImageRepository::~SharedImageRepository()
{
    // The purge takes m_lock itself, so it runs before the guard below. Forced, it empties
    // m_entries, leaving in m_retired just the records still held.
    PurgeUnused(true);
    KSysLockGuard guard(&m_lock);
    if (!m_retired.empty()) {
        // Handles outlive the repository: their records stay allocated, so
        // releasing them later touches no freed memory.
        LogPrintf("WARNING: Opal::SharedImageRepository: %d images still held at exit",
                  static_cast<int>(m_retired.size()));
        for (auto& record : m_retired)
            static_cast<void>(record.release());
    }
}

// Calls make only when the key is missing, and does so under the lock, so two threads cannot both
// insert it.
template <typename Make>
SharedItem<Image> SharedImageRepository::FindOrInsert(const Key& key, bool* created, Make make)
{
    KSysLockGuard guard(&m_lock);
    auto found = m_entries.find(key);
    const bool isNew = found == m_entries.end();
    if (isNew)
        found = m_entries.emplace(key, std::make_unique<Record>(make(), false)).first;
    if (created != nullptr)
        *created = isNew;
    // The handle is made while the lock is held, so a purge on another thread cannot drop the
    // record before it is counted.
    return SharedItem<Image>(found->second.get());
}

SharedItem<Image> SharedImageRepository::GetSharedImage(const KString& path, const KString& variant, bool* created)
{
    return FindOrInsert(Key{path, variant}, created, [] { return static_cast<Image*>(new ImageBase()); });
}

SharedItem<Image> SharedImageRepository::LoadSharedImage(const KString& path, const KString& variant, int flags,
                                                         bool* created, int hitThreshold)
{
    const Key key{path, variant};
    {
        KSysLockGuard guard(&m_lock);
        auto found = m_entries.find(key);
        if (found != m_entries.end()) {
            if (created != nullptr)
                *created = false;
            return SharedItem<Image>(found->second.get());
        }
    }
    // Decoding runs outside the lock; should another thread enter the key
    // meanwhile, its entry wins and this image is dropped.
    auto image = std::make_unique<ImageBase>();
    // A path starting with '!' is never loaded; its entry gets a fresh ImageBase.
    if (path.empty() || path[0] != '!') {
        // After a failed load the key is still entered, with a null image, so later calls find
        // that entry and do not try the file again.
        if (!image->Load(path, (flags & 1) != 0, hitThreshold))
            image.reset();
    }
    // The image is released only if make runs; otherwise the unique_ptr still owns it and deletes
    // it.
    return FindOrInsert(key, created, [&image] { return static_cast<Image*>(image.release()); });
}

SharedItem<Image> SharedImageRepository::SetSharedImage(const KString& path, const KString& variant, Image* image,
                                                        bool* created)
{
    KSysLockGuard guard(&m_lock);
    const Key key{path, variant};
    auto found = m_entries.find(key);
    const bool isNew = found == m_entries.end();
    if (isNew) {
        found = m_entries.emplace(key, std::make_unique<Record>(image, false)).first;
    } else {
        // Existing handles keep the old image, so a record in use is retired; an unused one is
        // destroyed by the assignment below.
        if (found->second->GetUseCount() > 0)
            m_retired.push_back(std::move(found->second));
        found->second = std::make_unique<Record>(image, false);
    }
    if (created != nullptr)
        *created = isNew;
    return SharedItem<Image>(found->second.get());
}

// Without force, entries still in use stay findable. With force they are retired, so the next
// request for the key makes a new record while old handles remain valid.
void SharedImageRepository::PurgeUnused(bool force)
{
    KSysLockGuard guard(&m_lock);
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->second->GetUseCount() == 0) {
            it = m_entries.erase(it);
        } else if (force) {
            m_retired.push_back(std::move(it->second));
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    // Runs in either mode and frees retired records whose last handle has gone.
    for (auto it = m_retired.begin(); it != m_retired.end();) {
        if ((*it)->GetUseCount() == 0)
            it = m_retired.erase(it);
        else
            ++it;
    }
}

std::size_t SharedImageRepository::GetEntryCount()
{
    KSysLockGuard guard(&m_lock);
    return m_entries.size();
}

// Includes records released since the last purge, as only a purge removes them.
std::size_t SharedImageRepository::GetRetiredCount()
{
    KSysLockGuard guard(&m_lock);
    return m_retired.size();
}

}  // namespace Opal
