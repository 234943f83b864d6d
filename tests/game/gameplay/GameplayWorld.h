#pragma once

// The gameplay screen's test fixture: the scene of
// tests/support/game/GameplayScene.h, checked as it is made.

#include <gtest/gtest.h>

#include "tests/support/game/GameplayScene.h"

namespace gameplay_test {

class GameplayWorld : public ::testing::Test, public testsupport::GameplayScene {
protected:
    GameplayWorld() { EXPECT_TRUE(HasProfile()); }
    void WriteLevel(int number, std::initializer_list<std::pair<int, int>> params)
    {
        ASSERT_TRUE(testsupport::GameplayScene::WriteLevel(number, params));
    }
    void Enter() { ASSERT_TRUE(testsupport::GameplayScene::Enter()); }
    void Enter(int level) { ASSERT_TRUE(testsupport::GameplayScene::Enter(level)); }
    void Leave() { ASSERT_TRUE(testsupport::GameplayScene::Leave()); }
};

}  // namespace gameplay_test
