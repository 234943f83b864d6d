#include "engine/system/KInplaceFunction.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace {

// Counts the live copies of the target it is captured in.
struct Tally {
    explicit Tally(int* live) : live(live) { ++*live; }
    Tally(const Tally& other) : live(other.live) { ++*live; }
    Tally(Tally&& other) noexcept : live(other.live) { ++*live; }
    Tally& operator=(const Tally&) = delete;
    ~Tally() { --*live; }
    int* live;
};

using Callback = KInplaceFunction<int(int), 64>;

TEST(KInplaceFunction, CallsCopiesMovesAndEmptiesLikeAStdFunction)
{
    int live = 0;
    {
        Callback empty;
        EXPECT_FALSE(empty);
        EXPECT_TRUE(empty == nullptr);

        Callback add = [tally = Tally(&live), base = std::string("seven")](int x) { return x + int(base.size()); };
        ASSERT_TRUE(add);
        EXPECT_EQ(add(2), 7);
        EXPECT_EQ(live, 1);

        Callback copy = add;
        EXPECT_EQ(live, 2);
        EXPECT_EQ(copy(1), 6);

        Callback moved = std::move(copy);
        EXPECT_FALSE(copy) << "a moved-from callback is empty";
        EXPECT_EQ(live, 2);
        EXPECT_EQ(moved(0), 5);

        copy = moved;  // copy assignment into an empty one
        EXPECT_EQ(live, 3);
        moved = [](int x) { return -x; };  // a new target replaces the old one
        EXPECT_EQ(live, 2);
        EXPECT_EQ(moved(4), -4);

        Callback taken = std::exchange(add, nullptr);
        EXPECT_FALSE(add);
        EXPECT_EQ(taken(3), 8);
        EXPECT_EQ(live, 2);
        taken = taken;  // self-assignment keeps the target
        EXPECT_EQ(taken(3), 8);
        copy = nullptr;
        EXPECT_EQ(live, 1);
    }
    EXPECT_EQ(live, 0) << "every target copy was destroyed";
}

// A callback wrapped by another, as effect guards do: the inner one fits in
// the outer one's buffer.
TEST(KInplaceFunction, ACallbackWrapsAnotherWithAGuard)
{
    auto owner = std::make_shared<int>(5);
    KInplaceFunction<int(), 32> inner = [value = 2] { return value; };
    KInplaceFunction<int(), 64> guarded = [alive = std::weak_ptr<int>(owner), inner] {
        const std::shared_ptr<int> held = alive.lock();
        return held ? *held * inner() : -1;
    };
    EXPECT_EQ(guarded(), 10);
    owner.reset();
    EXPECT_EQ(guarded(), -1);
}

}  // namespace
