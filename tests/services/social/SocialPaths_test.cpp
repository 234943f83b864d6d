/*
 * Checks the rule for ids and the database paths built from them. Each builder puts its ids
 * between fixed segments; an id that breaks the rule gives an empty path and a log line, so a
 * slash or dots inside an id cannot lead to another record.
 */
#include "services/social/SocialPaths.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/log/LogCapture.h"

namespace {

TEST(SocialPaths, AnIdIsOnePathSegmentOfSafeCharacters)
{
    // The ids are std::string so that the one with a zero byte keeps all three of its bytes. The
    // longest valid id has 128 characters.
    const struct {
        std::string id;
        bool valid;
    } cases[] = {
        {"u1", true},
        {"A-b_c:9", true},
        {std::string(128, 'x'), true},
        {std::string(129, 'x'), false},
        {"", false},
        {"a/b", false},
        {"..", false},
        {"{message}", false},
        {"a b", false},
        {"a\\b", false},
        {std::string("a\0b", 3), false},
        {"\xC3\xA9", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(SocialPaths::IsValidId(c.id), c.valid);
    }
}

TEST(SocialPaths, PathsJoinValidIdsAndRefuseOthersWithALogLine)
{
    testsupport::LogCapture log;
    EXPECT_EQ(SocialPaths::UserInbox("u1"), "users/u1/inbox");
    EXPECT_EQ(SocialPaths::UserInboxMessage("u1", "m:2"), "users/u1/inbox/m:2");
    EXPECT_EQ(SocialPaths::UserProfile("u1"), "users/u1/profile");
    EXPECT_EQ(SocialPaths::UserSessionId("u1"), "users/u1/session/id");
    EXPECT_EQ(SocialPaths::SocialLookup("f9"), "fb_lookup/f9");
    EXPECT_EQ(SocialPaths::UserInboxMessage("{message}", "x"), "");
    EXPECT_EQ(SocialPaths::UserInbox("u1/../u2"), "");
    EXPECT_EQ(SocialPaths::UserInboxMessage("u1", "a/b"), "");
    // Three of the calls above were refused, with one line each; the five valid ones add none.
    EXPECT_EQ(log.count("Social: refused the"), 3);
}

}  // namespace
