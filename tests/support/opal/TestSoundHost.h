#pragma once

// The shell as the sound code sees it: a window that exists or not, the two
// managers, a library of sample and stream names, recorded message boxes (caption, text) and a
// game clock that moves only when a test moves it.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/system/KLog.h"
#include "sources/opal/sound/SoundHost.h"

namespace testsupport {

class TestSoundHost : public Opal::SoundHost {
public:
    bool HasWindow() override { return window; }
    Opal::SoundManager* GetSoundManager() override { return soundManager; }
    Opal::MusicManager* GetMusicManager() override { return musicManager; }
    int GetSample(const char* name) override { return find(samples, name, "GetSample"); }
    int GetStream(const char* name) override { return find(streams, name, "GetStream"); }
    std::vector<KString> GetSampleExportNames() override
    {
        std::vector<KString> names;
        for (const auto& entry : samples)
            names.emplace_back(entry.first);
        return names;
    }
    void ShowMessageBox(const KString& text, const KString& caption) override
    {
        messageBoxes.emplace_back(caption.c_str(), text.c_str());
    }
    std::uint32_t GetTime() override { return now; }

    bool window = true;
    Opal::SoundManager* soundManager = nullptr;
    Opal::MusicManager* musicManager = nullptr;
    std::map<std::string, int> samples;
    std::map<std::string, int> streams;
    std::vector<std::pair<std::string, std::string>> messageBoxes;
    std::uint32_t now = 1000;

private:
    static int find(const std::map<std::string, int>& table, const char* name, const char* what)
    {
        auto it = table.find(name ? name : "");
        if (it != table.end())
            return it->second;
        KLog::print("ERROR: Opal::Library::%s: '%s' not found", what, name ? name : "");
        return -1;
    }
};

}  // namespace testsupport
