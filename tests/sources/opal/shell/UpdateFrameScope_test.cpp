#include "sources/opal/shell/UpdateFrameScope.h"

#include <gtest/gtest.h>

#include <thread>

// While a thread runs the frame's update only it may touch the trees;
// between frames any thread may (the main thread hands events over).
TEST(UpdateFrameScope, OnlyTheUpdatingThreadMayTouchTheTreesWhileTheFrameRuns)
{
    auto elsewhere = [] {
        bool may = false;
        std::thread([&may] { may = Opal::MayTouchTrees(); }).join();
        return may;
    };
    EXPECT_TRUE(Opal::MayTouchTrees());
    EXPECT_TRUE(elsewhere());
    {
        const Opal::UpdateFrameScope frame;
        EXPECT_TRUE(Opal::MayTouchTrees());
        EXPECT_FALSE(elsewhere());
        {
            const Opal::UpdateFrameScope nested;  // a frame driven from inside one
            EXPECT_FALSE(elsewhere());
        }
        EXPECT_FALSE(elsewhere()) << "the inner scope leaves the outer mark";
    }
    EXPECT_TRUE(elsewhere());
}
