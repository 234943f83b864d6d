#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/system/KBlockPool.h"

namespace {

// A freed block waits in its size class and is the next one handed out for
// any size of that class; other classes and large sizes never see it.
TEST(KBlockPool, AFreedBlockIsHandedOutAgainForItsSizeClassOnly)
{
    void* block = KBlockPool::allocate(40);
    const std::size_t waiting = KBlockPool::waitingBlocks(40);
    KBlockPool::release(block, 40);
    EXPECT_EQ(KBlockPool::waitingBlocks(40), waiting + 1);
    EXPECT_EQ(KBlockPool::waitingBlocks(48), waiting + 1) << "33..48 bytes share a class";

    void* other = KBlockPool::allocate(64);
    EXPECT_NE(other, block) << "another class";
    void* again = KBlockPool::allocate(33);
    EXPECT_EQ(again, block);
    EXPECT_EQ(KBlockPool::waitingBlocks(40), waiting);
    KBlockPool::release(again, 33);
    KBlockPool::release(other, 64);

    void* large = KBlockPool::allocate(KBlockPool::kLargest + 1);
    ASSERT_NE(large, nullptr);
    KBlockPool::release(large, KBlockPool::kLargest + 1);
    EXPECT_EQ(KBlockPool::waitingBlocks(KBlockPool::kLargest + 1), 0u) << "large blocks go back to the heap";
}

// A stream of objects that come and go reuses the same few blocks, and a
// class keeps at most kKeptPerClass free blocks.
TEST(KBlockPool, AStreamReusesItsBlocksAndAClassKeepsABoundedNumber)
{
    constexpr std::size_t kSize = 200;
    std::vector<void*> first;
    for (int i = 0; i < 4; ++i)
        first.push_back(KBlockPool::allocate(kSize));
    for (void* b : first)
        KBlockPool::release(b, kSize);
    for (int round = 0; round < 100; ++round) {
        std::vector<void*> now;
        for (int i = 0; i < 4; ++i)
            now.push_back(KBlockPool::allocate(kSize));
        for (void* b : now) {
            EXPECT_NE(std::find(first.begin(), first.end(), b), first.end()) << "round " << round;
            KBlockPool::release(b, kSize);
        }
    }

    std::vector<void*> many;
    for (std::size_t i = 0; i < KBlockPool::kKeptPerClass + 50; ++i)
        many.push_back(KBlockPool::allocate(kSize));
    for (void* b : many)
        KBlockPool::release(b, kSize);
    EXPECT_EQ(KBlockPool::waitingBlocks(kSize), KBlockPool::kKeptPerClass);
}

// Reserving tops a class up to the count asked, never beyond kKeptPerClass;
// a second call or a smaller size of the same class adds nothing, and the
// reserved blocks are the ones handed out next.
TEST(KBlockPool, ReserveTopsAClassUpToTheLargestCountAsked)
{
    constexpr std::size_t kSize = 456;  // a class no other test uses
    const std::size_t before = KBlockPool::waitingBlocks(kSize);
    const std::size_t want = before + 7;
    KBlockPool::reserve(kSize, want);
    EXPECT_EQ(KBlockPool::waitingBlocks(kSize), want);
    KBlockPool::reserve(kSize, want);
    KBlockPool::reserve(kSize - 4, 3);
    EXPECT_EQ(KBlockPool::waitingBlocks(kSize), want) << "calls of one class do not add up";

    std::vector<void*> taken;
    for (std::size_t i = 0; i < want; ++i)
        taken.push_back(KBlockPool::allocate(kSize));
    EXPECT_EQ(KBlockPool::waitingBlocks(kSize), 0u) << "every reserved block was handed out";
    for (void* b : taken)
        KBlockPool::release(b, kSize);

    KBlockPool::reserve(kSize, KBlockPool::kKeptPerClass + 100);
    EXPECT_EQ(KBlockPool::waitingBlocks(kSize), KBlockPool::kKeptPerClass);
    KBlockPool::reserve(KBlockPool::kLargest + 1, 10);
    EXPECT_EQ(KBlockPool::waitingBlocks(KBlockPool::kLargest + 1), 0u) << "large sizes stay with the heap";
}

}  // namespace

// A list over the pool's allocator takes its storage from the pool and gives
// it back there: the next list of the same size gets the same block.
TEST(KBlockPool, AListOverThePoolAllocatorReusesItsStorage)
{
    struct Item {
        double a;
        int b;
    };
    const Item* first = nullptr;
    {
        std::vector<Item, KBlockPool::Allocator<Item>> list;
        list.reserve(5);
        list.push_back({1.0, 2});
        first = list.data();
    }
    const std::size_t bytes = 5 * sizeof(Item);
    EXPECT_GE(KBlockPool::waitingBlocks(bytes), 1u);
    std::vector<Item, KBlockPool::Allocator<Item>> again;
    again.reserve(5);
    EXPECT_EQ(again.data(), first);
}
