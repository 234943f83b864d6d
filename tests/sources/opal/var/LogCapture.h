#pragma once

// Sends the log to a temporary file for one test and reads back what was
// written, so tests can check the log lines a failure produces.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "engine/system/KLog.h"

class LogCapture {
public:
    LogCapture()
    {
        char name[] = "/tmp/veltra-log-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        path = name;
        KLog::open(path.c_str(), "test", "0", false);
    }
    ~LogCapture()
    {
        KLog::close();
        std::remove(path.c_str());
    }
    // Everything written since the capture began.
    std::string Text() const
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::size_t Count(const std::string& needle) const
    {
        const std::string text = Text();
        std::size_t n = 0;
        for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
            ++n;
        return n;
    }

private:
    std::string path;
};
