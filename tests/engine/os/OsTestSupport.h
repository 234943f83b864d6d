#pragma once

// An environment variable set for the length of a test, and the tests'
// temporary folder.

#include <cstdlib>
#include <optional>
#include <string>

#include <stdlib.h>

#include "tests/support/temp/TempFolder.h"

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};
