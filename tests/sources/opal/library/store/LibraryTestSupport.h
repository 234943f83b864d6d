#pragma once

// The world a library test runs in: a game folder in a temporary folder that
// the path rules confine documents to, the shared image repository, a font
// manager, an in-memory render device, counting sound and music managers
// behind a sound host, application properties, and running task queues.
// Helpers write fixture files (text and generated PNGs) and drive a
// background load until its listener hears the end, with a timeout.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/files/KPathRules.h"
#include "engine/image/KImageBuffer.h"
#include "engine/threads/TaskQueues.h"
#include "sources/opal/Animation/mutators/framework/RegisterMutators.h"
#include "sources/opal/Threads/LoaderGlobals.h"
#include "sources/opal/font/FontManager.h"
#include "sources/opal/library/store/Library.h"
#include "sources/opal/library/store/LibraryListener.h"
#include "sources/opal/library/store/SharedImageRepository.h"
#include "sources/opal/sound/SoundNoSound.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/opal/TestAppServices.h"
#include "tests/support/opal/TestLayoutServices.h"
#include "tests/support/opal/TestSoundHost.h"
#include "tests/support/render/MockRenderSystem.h"
#include "tests/support/temp/TempFolder.h"
#include "tests/support/wait/StateWait.h"

namespace library_test {

// Hands out ids 0, 1, 2 ... and knows a path once it has loaded it; paths
// listed in `refuse` fail to load.
class CountingSoundManager : public Opal::SoundManager_NoSound {
public:
    int ReserveFreeID() override { return next++; }
    int GetIDByName(const char* name) override
    {
        std::lock_guard<std::mutex> guard(lock);
        auto found = loaded.find(name);
        return found != loaded.end() ? found->second : -1;
    }
    bool Load(int id, const char* path, float volume) override
    {
        std::lock_guard<std::mutex> guard(lock);
        if (refuse.count(path) != 0)
            return false;
        loaded[path] = id;
        volumes[id] = volume;
        return true;
    }
    bool ReleaseSample(int id) override
    {
        released.push_back(id);
        return true;
    }
    void PlaySample(int id) override { played.push_back(id); }

    std::mutex lock;
    int next = 0;
    std::map<std::string, int> loaded;
    std::map<int, float> volumes;
    std::map<std::string, int> refuse;
    std::vector<int> released;
    std::vector<int> played;
};

class CountingMusicManager : public Opal::MusicManager_NoSound {
public:
    int ReserveFreeID() override { return next++; }
    int GetIDByName(const char* name) override
    {
        std::lock_guard<std::mutex> guard(lock);
        auto found = loaded.find(name);
        return found != loaded.end() ? found->second : -1;
    }
    bool Load(int id, const char* path) override
    {
        std::lock_guard<std::mutex> guard(lock);
        loaded[path] = id;
        return true;
    }
    bool Unload(int id) override
    {
        unloaded.push_back(id);
        return true;
    }

    std::mutex lock;
    int next = 0;
    std::map<std::string, int> loaded;
    std::vector<int> unloaded;
};

// Records every notification as one line of text.
class RecordingListener : public Opal::LibraryListener {
public:
    void OnLibraryStarted(Opal::Library*) override { trace.push_back("started"); }
    void OnLibraryProgress(Opal::Library*, float fraction) override
    {
        char text[32];
        std::snprintf(text, sizeof text, "progress %.1f", fraction);
        trace.push_back(text);
    }
    bool OnLibraryError(Opal::Library*, const KString& message) override
    {
        trace.push_back("error " + message);
        return answer;
    }
    void OnLibraryFinished(Opal::Library*) override
    {
        trace.push_back("finished");
        ++finished;
    }
    std::string Joined() const
    {
        std::string all;
        for (const std::string& line : trace)
            all += (all.empty() ? "" : "|") + line;
        return all;
    }

    std::vector<std::string> trace;
    int finished = 0;
    bool answer = true;
};

class AppWithImages : public testsupport::TestAppServices {
public:
    Opal::SharedImageSource* GetSharedImageSource() override { return images; }
    Opal::SharedImageSource* images = nullptr;
};

class LibraryWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpalAnimation::RegisterAnimationMutators();
        KPathRules::setGameFolder(m_root.c_str());
        KPathRules::setUserDataFolder("");
        OpalThreads::SetAppShuttingDown(false);
        OpalThreads::ResetFinishBudget();
        m_app.renderSystem = &m_device;
        m_app.images = &m_images;
        Opal::SetAppServices(&m_app);
        Opal::SetSharedImageRepository(&m_images);
        m_fonts = std::make_unique<Opal::FontManager>();
        m_host.soundManager = &sounds;
        m_host.musicManager = &music;
        Opal::SetSoundHost(&m_host);
        KSystem::resetMainThreadTaskPump();
        KSystem::startTaskQueues();
        KSystem::setMainThread();
    }
    void TearDown() override
    {
        KSystem::finishTaskQueues();
        KSystem::resetMainThreadTaskPump();
        Opal::SetSoundHost(nullptr);
        m_fonts.reset();
        m_images.PurgeUnused(true);
        Opal::SetSharedImageRepository(nullptr);
        Opal::SetAppServices(nullptr);
        KPathRules::setGameFolder("");
    }

    // Writes a file below the game folder (folders made as needed).
    void Write(const std::string& name, const std::string& text)
    {
        const std::string path = m_root / name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // A PNG of w × h pixels of one colour.
    void WritePng(const std::string& name, int w, int h, uint32_t rgba = 0xFF3366CCu)
    {
        const std::string path = m_root / name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        KPixelArray pixels;
        pixels.Allocate(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        std::fill(pixels.Get(), pixels.Get() + static_cast<std::size_t>(w) * h, rgba);
        KImageBuffer buffer;
        buffer.Set(w, h, true, pixels);
        unsigned char* data = nullptr;
        int size = 0;
        ASSERT_TRUE(buffer.Encode(KImageBuffer::GetTypeFromExtension(path.c_str()), &data, &size, 90));
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<char*>(data), size);
        delete[] data;
    }
    // Drives a background load (the logic thread's part: the main-thread
    // queue and the loader's pass) until the listener has heard `finishes`
    // ends; false after the timeout.
    bool RunBackground(Opal::Library& library, RecordingListener& listener, int finishes = 1)
    {
        const auto deadline = testsupport::StateDeadline();
        while (listener.finished < finishes) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            KSystem::pumpMainThreadTasks();
            library.GetLoader().Process();
            std::this_thread::yield();
        }
        return true;
    }
    std::string Root() const { return m_root.path(); }

    testsupport::LogCapture log;
    CountingSoundManager sounds;
    CountingMusicManager music;
    testsupport::TestLayoutServices layout;

private:
    TempFolder m_root{"library"};
    mockrender::MockRenderSystem m_device;
    AppWithImages m_app;
    Opal::SharedImageRepository m_images;
    std::unique_ptr<Opal::FontManager> m_fonts;
    testsupport::TestSoundHost m_host;
};

}  // namespace library_test
