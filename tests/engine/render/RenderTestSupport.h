#pragma once

// Helpers shared by the render tests: a mock device with its vertex cache set
// up, and a log capture.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "engine/render/KVertexCache.h"
#include "engine/system/KLog.h"
#include "tests/support/render/MockRenderSystem.h"

// Opens the log in a temporary file for one test and reads it back.
class LogCapture {
public:
    LogCapture()
    {
        char name[] = "/tmp/veltra_render_logXXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        m_path = name;
        KLog::open(m_path.c_str(), "test", "0", false);
    }
    ~LogCapture()
    {
        KLog::close();
        std::remove(m_path.c_str());
    }
    std::string text() const
    {
        std::ifstream in(m_path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    bool contains(const std::string& line) const { return text().find(line) != std::string::npos; }
    int countOf(const std::string& line) const
    {
        const std::string all = text();
        int n = 0;
        for (size_t at = all.find(line); at != std::string::npos; at = all.find(line, at + 1))
            ++n;
        return n;
    }

private:
    std::string m_path;
};

// A mock device whose window (and with it the vertex cache) exists.
struct MockDevice {
    MockDevice() { device.createGameWindow(); }
    mockrender::MockRenderSystem device;
};
