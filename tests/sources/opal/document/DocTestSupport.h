// Test helpers of the document and properties tests: a scratch folder that
// the resource layer accepts, and a way to read what was logged.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/files/KPathRules.h"
#include "engine/system/KLog.h"
#include "sources/opal/buffer/Buffer.h"
#include "tests/support/temp/TempFolder.h"

namespace doctest_support {

class ScratchFolder {
public:
    ScratchFolder() : m_path(m_folder.path())
    {
        KPathRules::setGameFolder(m_path.c_str());
        KPathRules::setUserDataFolder(m_path.c_str());
        m_log = m_path + "/log.txt";
        KLog::open(m_log.c_str(), "test", "1", false);
    }
    ~ScratchFolder() { KLog::close(); }
    std::string Path(const std::string& name) const { return m_path + "/" + name; }
    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Everything logged since the folder was made.
    std::string Log() const { return Read("log.txt"); }

private:
    TempFolder m_folder{"docs"};
    std::string m_path;
    std::string m_log;
};

inline std::string BufferBytes(const Opal::Buffer& buffer)
{
    const auto* data = reinterpret_cast<const char*>(buffer.GetData());
    return data ? std::string(data, static_cast<size_t>(buffer.GetDataSize())) : std::string();
}

inline Opal::Buffer BufferOf(const std::string& bytes)
{
    Opal::Buffer b;
    b.SetData(bytes.data(), static_cast<int>(bytes.size()));
    return b;
}

}  // namespace doctest_support
