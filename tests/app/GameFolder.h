#pragma once

// A private copy of the game for one test: a fresh temporary folder holding
// "game/" (the program and its packs, hard-linked from the build folder when
// the file system allows, copied otherwise, and the test's config.xml) and
// "data/", which the test hands to the program as XDG_DATA_HOME so that the
// user-data folder is "data/Dovang Studio/Veltra/". Everything goes with the
// object.

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "tests/support/temp/TempFolder.h"

namespace apptest {

class GameFolder {
public:
    // `label` names the temporary folder; `config` (when not empty) is
    // written as game/config.xml.
    GameFolder(const std::string& label, const std::string& config) : m_folder(label)
    {
        namespace fs = std::filesystem;
        const fs::path build = fs::path(VELTRA_PROGRAM).parent_path();
        fs::create_directories(game());
        fs::create_directories(user());
        for (const char* file : {"veltra", "main.pak", "settings.pak"}) {
            std::error_code linked;
            fs::create_hard_link(build / file, game() + file, linked);
            if (linked)
                fs::copy_file(build / file, game() + file);
        }
        if (!config.empty())
            WriteConfig(config);
    }

    void WriteConfig(const std::string& config) const { std::ofstream(game() + "config.xml") << config; }

    // The folder itself, then its parts; folder names end with '/'.
    const std::string& root() const { return m_folder.path(); }
    std::string game() const { return root() + "/game/"; }
    std::string program() const { return game() + "veltra"; }
    std::string data() const { return root() + "/data"; }
    std::string user() const { return data() + "/Dovang Studio/Veltra/"; }

private:
    TempFolder m_folder;
};

}  // namespace apptest
