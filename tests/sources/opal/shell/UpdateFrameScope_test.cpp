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

// A thread building a tree no update reaches yet may touch it while the frame
// runs elsewhere, for as long as its scope lasts.
TEST(UpdateFrameScope, APrivateTreeMayBeBuiltWhileTheFrameRuns)
{
    const Opal::UpdateFrameScope frame;
    bool inside = false;
    bool nested = false;
    bool after = true;
    std::thread([&] {
        {
            const Opal::PrivateTreeScope building;
            {
                const Opal::PrivateTreeScope inner;
                nested = Opal::MayTouchTrees();
            }
            inside = Opal::MayTouchTrees();
        }
        after = Opal::MayTouchTrees();
    }).join();
    EXPECT_TRUE(nested);
    EXPECT_TRUE(inside) << "the inner scope leaves the outer one";
    EXPECT_FALSE(after);
}
