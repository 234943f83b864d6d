// The names a kept file tries, and when it stops trying.

#include "game/profile/KeptFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <regex>
#include <string>
#include <vector>

namespace {

TEST(KeptFile, TriesNumberedNamesWhileTheyAreTakenAndStopsOnAnyOtherFailure)
{
    struct Case {
        const char* what;
        int taken;         // names refused as taken before the first that works
        int otherFailure;  // errno of a refusal that is no taken name; 0: none
        int wantTries;
        const char* wantSuffix;  // after "<path><tag>-<time>"; null: no name
        int wantErrno;
    };
    const Case cases[] = {
        {"the first name is free", 0, 0, 1, "", 0},
        {"two names are taken", 2, 0, 3, "-3", 0},
        {"a failure other than a taken name ends the tries", 1, EACCES, 2, nullptr, EACCES},
        {"every name is taken", 1000, 0, 100, nullptr, EEXIST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> tried;
        errno = 0;
        const std::string kept = KeepUnderFreeName("/p/slot1.profile", ".bad", [&](const std::string& name) {
            tried.push_back(name);
            if (static_cast<int>(tried.size()) <= c.taken) {
                errno = EEXIST;
                return false;
            }
            if (c.otherFailure != 0) {
                errno = c.otherFailure;
                return false;
            }
            return true;
        });
        ASSERT_EQ(static_cast<int>(tried.size()), c.wantTries);
        const std::regex first(R"(/p/slot1\.profile\.bad-\d{8}-\d{6})");
        EXPECT_TRUE(std::regex_match(tried[0], first)) << tried[0];
        for (std::size_t i = 1; i < tried.size(); ++i)
            EXPECT_EQ(tried[i], tried[0] + "-" + std::to_string(i + 1));
        if (c.wantSuffix != nullptr) {
            EXPECT_EQ(kept, tried[0] + c.wantSuffix);
        } else {
            EXPECT_EQ(kept, "");
            EXPECT_EQ(errno, c.wantErrno);
        }
    }
}

}  // namespace
