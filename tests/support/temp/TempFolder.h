#pragma once

// The one temporary folder of the tests: a fresh folder under the system's
// temporary folder (or a base the test names, as the in-memory one), removed
// with everything in it when the helper goes.
// Tests write their scratch files into it, never to a fixed name, so that
// test programs running side by side never meet.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

class TempFolder {
public:
    // `label` names the folder ("veltra-<label>-XXXXXX") so that one left
    // behind by a crash says which test made it.
    explicit TempFolder(const std::string& label = "test") : TempFolder(label, std::filesystem::temp_directory_path())
    {}
    // The same under another base folder (see InMemoryBase).
    TempFolder(const std::string& label, const std::filesystem::path& base)
    {
        std::string pattern = (base / ("veltra-" + label + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("TempFolder: cannot create " + pattern);
        m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // A base folder in memory (/dev/shm) when the system has a writable one,
    // else the system's temporary folder. For tests that save very often and
    // test what another process reads back, not what a power cut leaves:
    // there a save's flush to the disk costs time and proves nothing.
    static std::filesystem::path InMemoryBase()
    {
        const std::filesystem::path memory = "/dev/shm";
        std::error_code error;
        if (std::filesystem::is_directory(memory, error) && access(memory.c_str(), W_OK | X_OK) == 0)
            return memory;
        return std::filesystem::temp_directory_path();
    }

    const std::string& path() const { return m_path; }
    const char* c_str() const { return m_path.c_str(); }
    // The path of `name` inside the folder.
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};
