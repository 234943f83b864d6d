#pragma once

// The level set the game ships: the numbers of the level files in
// content/levels and the paths of a level's file and of the readable
// description it is made from (content/level-sources). Read from the source
// tree on disk, so parameterised tests can list the levels before any test
// sets up the game folder.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

inline std::string ShippedLevelsFolder()
{
    return std::string(VELTRA_SOURCE_DIR) + "/content/levels";
}

inline std::string LevelSourcesFolder()
{
    return std::string(VELTRA_SOURCE_DIR) + "/content/level-sources";
}

inline std::string ShippedLevelName(int level, const char* extension)
{
    char name[32];
    std::snprintf(name, sizeof(name), "%04d.%s", level, extension);
    return name;
}

// Numbers of the files named NNNN.<extension> in a folder, ascending.
inline std::vector<int> ListNumberedFiles(const std::string& folder, const std::string& extension)
{
    std::vector<int> numbers;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string stem = entry.path().stem().string();
        if (entry.path().extension() != "." + extension || stem.size() != 4 ||
            !std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        numbers.push_back(std::stoi(stem));
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

inline std::vector<int> ListShippedLevels()
{
    return ListNumberedFiles(ShippedLevelsFolder(), "lvl");
}

}  // namespace testsupport
