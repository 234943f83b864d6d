#pragma once

// Sends the log to a file in a temporary folder for one test's lifetime and reads back
// what was written, so tests can check the log lines a failure produces.

#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/system/KLog.h"
#include "tests/support/temp/TempFolder.h"

namespace testsupport {

class LogCapture {
public:
    // Lines logged while no log was open wait in the log's start-up buffer
    // and would land in the next file: they go to /dev/null first, so the
    // capture holds only what this test logs.
    LogCapture()
    {
        KLog::open("/dev/null", "test", "0", false);
        KLog::open(m_path.c_str(), "test", "0", false);
    }
    ~LogCapture() { KLog::close(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Everything written since the capture began.
    std::string text() const
    {
        std::ifstream in(m_path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool contains(const std::string& needle) const { return text().find(needle) != std::string::npos; }
    // Position of `needle` in the log, npos when absent.
    std::size_t find(const std::string& needle) const { return text().find(needle); }
    // Occurrences of `needle`, overlapping ones included.
    int count(const std::string& needle) const
    {
        const std::string all = text();
        int n = 0;
        for (std::size_t at = all.find(needle); at != std::string::npos; at = all.find(needle, at + 1))
            ++n;
        return n;
    }

private:
    TempFolder m_folder{"log"};
    std::string m_path = m_folder / "log.txt";
};

}  // namespace testsupport
