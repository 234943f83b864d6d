/*
 * Tests a store of images shared by path and variant, in which handles keep images alive and a
 * purge drops what nobody holds. The created flag tells a new entry from a found one. The entry
 * and retired counts follow an image that leaves the table while a handle still shows it, until
 * the handle goes and a later purge frees it. The last test puts the same calls under load from
 * several threads.
 */
#include "sources/opal/library/store/SharedImageRepository.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/files/KResource.h"
#include "sources/opal/image/ImageBase.h"
#include "tests/sources/opal/library/store/LibraryTestSupport.h"

namespace library_test {
namespace {

class SharedImages : public LibraryWorld {
protected:
    // Separate from the repository the world installs for the application, so the counts below
    // cover only what the test itself asked for.
    Opal::SharedImageRepository repository;
};

TEST_F(SharedImages, KeysFoldPathCaseAndKeepVariantsApart)
{
    bool created = false;
    Opal::SharedItem<Opal::Image> a = repository.GetSharedImage("Images/Logo.png", "hd", &created);
    EXPECT_TRUE(created);
    Opal::SharedItem<Opal::Image> b = repository.GetSharedImage("images/LOGO.png", "HD", &created);
    EXPECT_FALSE(created);
    EXPECT_EQ(a.Get(), b.Get());
    Opal::SharedItem<Opal::Image> c = repository.GetSharedImage("images/logo.png", "sd", &created);
    EXPECT_TRUE(created);
    EXPECT_NE(a.Get(), c.Get());
    EXPECT_EQ(2u, repository.GetEntryCount());
}

TEST_F(SharedImages, PurgeRemovesOnlyUnheldEntriesUnlessForced)
{
    Opal::SharedItem<Opal::Image> held = repository.GetSharedImage("held.png", "");
    repository.GetSharedImage("dropped.png", "");  // its handle goes at once
    // The last handle going raises the flag that asks for a purge; the test then runs the purge
    // itself.
    EXPECT_TRUE(Opal::SharedPurgeWanted().load());
    repository.PurgeUnused(false);
    EXPECT_EQ(1u, repository.GetEntryCount());
    bool created = false;
    repository.GetSharedImage("dropped.png", "", &created);
    EXPECT_TRUE(created);
    // The table holds held.png and the newly made dropped.png here. The forced purge empties it of
    // both, but the first still has a handle and so moves to the retired images.
    repository.PurgeUnused(true);
    EXPECT_EQ(0u, repository.GetEntryCount());
    // A forced purge never frees what a handle still shows.
    EXPECT_EQ(1u, repository.GetRetiredCount());
    EXPECT_GE(held->GetWidth(), 0);
    held.Release();
    // With its last handle gone, the retired image goes in a plain purge; no force is needed.
    repository.PurgeUnused(false);
    EXPECT_EQ(0u, repository.GetRetiredCount());
}

TEST_F(SharedImages, LoadingAMissingFileLeavesAnEntryWithoutImage)
{
    WritePng("real.png", 6, 3);
    bool created = false;
    Opal::SharedItem<Opal::Image> real = repository.LoadSharedImage("real.png", "", 0, &created, 0);
    EXPECT_TRUE(created);
    ASSERT_TRUE(real);
    EXPECT_EQ(6, real->GetWidth());
    // The failed load still makes an entry, so created is true and the empty handle alone tells of
    // the failure. The second call finds that entry and reports nothing new.
    Opal::SharedItem<Opal::Image> missing = repository.LoadSharedImage("missing.png", "", 0, &created, 0);
    EXPECT_TRUE(created);
    EXPECT_FALSE(missing);
    missing = repository.LoadSharedImage("missing.png", "", 0, &created, 0);
    EXPECT_FALSE(created);
    EXPECT_FALSE(missing);
}

TEST_F(SharedImages, ABangPathNeverTouchesTheFileSystem)
{
    // The proof is the absence of the resource lines that verbose mode logs. The switch is global,
    // so it is turned off again right after the call.
    KResource::setVerbose(true);
    bool created = false;
    Opal::SharedItem<Opal::Image> filled = repository.LoadSharedImage("!page:12", "", 0, &created, 0);
    KResource::setVerbose(false);
    EXPECT_TRUE(created);
    EXPECT_TRUE(filled);
    EXPECT_FALSE(log.contains("Resource:"));
    EXPECT_FALSE(log.contains("page:12"));
}

TEST_F(SharedImages, ReplacingAnImageRetiresTheOldOneUntilItsHandlesGo)
{
    // The row counts 3 and 5 mark the two images, so that each check below shows which one a
    // handle leads to.
    auto* first = new Opal::ImageBase(nullptr);
    first->SetRows(3);
    Opal::SharedItem<Opal::Image> old = repository.SetSharedImage("!frame", "", first);
    auto* second = new Opal::ImageBase(nullptr);
    second->SetRows(5);
    // Starts as true, so the check fails if the call does not write the flag. Replacing the image
    // of an existing key counts as found, not as created.
    bool created = true;
    Opal::SharedItem<Opal::Image> fresh = repository.SetSharedImage("!frame", "", second, &created);
    EXPECT_FALSE(created);
    // The old handle still shows a live image.
    EXPECT_EQ(3, old->GetRows());
    EXPECT_EQ(5, fresh->GetRows());
    EXPECT_EQ(5, repository.GetSharedImage("!FRAME", "")->GetRows());
    EXPECT_EQ(1u, repository.GetRetiredCount());
    old.Release();
    repository.PurgeUnused(false);
    EXPECT_EQ(0u, repository.GetRetiredCount());
    EXPECT_EQ(1u, repository.GetEntryCount());
}

// Handles are copied and dropped on several threads while another purges:
// counts must never tear (run under the thread sanitizer too).
TEST_F(SharedImages, HandlesMayBeCopiedAndDroppedOnManyThreadsWhilePurging)
{
    // Held throughout, so no purge may remove the entry and every lookup in the threads must give
    // this same image.
    Opal::SharedItem<Opal::Image> anchor = repository.GetSharedImage("shared.png", "");
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                Opal::SharedItem<Opal::Image> copy = anchor;
                Opal::SharedItem<Opal::Image> again = repository.GetSharedImage("SHARED.png", "");
                // Only seven names, other0 to other6, with handles that go at the end of each
                // round, so entries are made, shared and purged over and over.
                Opal::SharedItem<Opal::Image> other = repository.GetSharedImage("other" + std::to_string(i % 7), "");
                EXPECT_EQ(copy.Get(), again.Get());
            }
        });
    }
    threads.emplace_back([&] {
        while (!stop.load())
            repository.PurgeUnused(false);
    });
    // Leaves out the last thread, the purger: it loops until stop is set, and joining it before
    // that would never return.
    for (std::size_t t = 0; t + 1 < threads.size(); ++t)
        threads[t].join();
    stop = true;
    threads.back().join();
    // All copies are gone and the table's own hold does not count as a use, so the anchor is the
    // one left.
    EXPECT_EQ(1, anchor.GetInfo()->GetUseCount());
    repository.PurgeUnused(false);
    EXPECT_EQ(1u, repository.GetEntryCount());
}

}  // namespace
}  // namespace library_test
