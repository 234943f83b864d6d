#include "game/app/GameApp.h"

#include <gtest/gtest.h>

#include <string>

#include "sources/opal/library/store/Library.h"
#include "sources/opal/properties/Properties.h"

// The window's title: the language's string, else the property of the same
// name, else the product's title.
TEST(GameAppWindowTitle, TheStringThenThePropertyThenTheTitle)
{
    Opal::Library strings(nullptr);
    Opal::Properties properties;
    EXPECT_EQ(std::string(ChooseWindowTitle(strings, properties, "Veltra").c_str()), "Veltra");
    properties.SetString("window_game_title", "From the property");
    EXPECT_EQ(std::string(ChooseWindowTitle(strings, properties, "Veltra").c_str()), "From the property");
    strings.SetString("window_game_title", "From the strings");
    EXPECT_EQ(std::string(ChooseWindowTitle(strings, properties, "Veltra").c_str()), "From the strings");
}
