/*
 * Checks how KSystem takes apart kernel releases, os-release files and locale names, and how it
 * words the running system. The three parsers work on text passed in, so tables of fixed input
 * cover them on whatever machine runs the test. The last test reads the real kernel version and
 * uses its numbers to check the summary and version texts.
 */
#include "engine/os/KSystem.h"
#include "engine/os/OsText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(OsText, KernelRelease)
{
    struct Case {
        const char* release;
        bool ok;
        unsigned major, minor, build;
    };
    // Up to three numbers are read from the start, and parts that are absent or not numeric become
    // 0, as in 6.x. A fourth number or a suffix is ignored. A number too large for unsigned stops
    // at 0xFFFFFFFF and the next part is still read. Text that does not start with a digit is
    // refused.
    const Case cases[] = {
        {"6.1.0-18-amd64", true, 6, 1, 0},
        {"6.18.44-fc-v1607", true, 6, 18, 44},
        {"5.15.153.1-microsoft-standard-WSL2", true, 5, 15, 153},
        {"4.19", true, 4, 19, 0},
        {"6", true, 6, 0, 0},
        {"6.x", true, 6, 0, 0},
        {"99999999999999999999.1", true, 0xFFFFFFFFu, 1, 0},
        {"", false, 0, 0, 0},
        {"linux-6.1", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        // No expected value is 7, so an output the parser failed to write is noticed.
        unsigned v[3] = {7, 7, 7};
        EXPECT_EQ(KSystem::parseKernelRelease(c.release, &v[0], &v[1], &v[2]), c.ok);
        if (c.ok) {
            EXPECT_EQ(v[0], c.major);
            EXPECT_EQ(v[1], c.minor);
            EXPECT_EQ(v[2], c.build);
        }
    }
}

// Besides plain lines, the sample holds a comment, an indented key with spaces around the equals
// sign, both kinds of quotes, backslash escapes, an empty value, a repeated key and a line without
// an equals sign.
constexpr const char* kOsRelease = R"OS(# sample os-release
PRETTY_NAME="Debian GNU/Linux 12 (bookworm)"
NAME="Debian GNU/Linux"
VERSION_ID="12"
  VERSION = '12 (bookworm)'
ID=debian
QUOTED="say \"hi\" \\ \$HOME"
EMPTY=
ID=debian-again
NOEQUALS
)OS";

TEST(OsText, OsReleaseValues)
{
    struct Case {
        const char* key;
        const char* value;
    };
    // The last of several equal keys wins, so ID gives debian-again. A key must match whole:
    // PRETTY does not find PRETTY_NAME. An absent key and an empty value both give empty text, so
    // callers cannot tell them apart.
    const Case cases[] = {
        {"PRETTY_NAME", "Debian GNU/Linux 12 (bookworm)"},
        {"NAME", "Debian GNU/Linux"},
        {"VERSION", "12 (bookworm)"},
        {"QUOTED", "say \"hi\" \\ $HOME"},
        {"EMPTY", ""},
        {"ID", "debian-again"},
        {"MISSING", ""},
        {"NOEQUALS", ""},
        {"PRETTY", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(std::string(KSystem::parseOsReleaseValue(kOsRelease, c.key)), c.value);
    }
    EXPECT_EQ(std::string(KSystem::parseOsReleaseValue("ID=x", "ID")), "x");  // no final newline
}

TEST(OsText, LocaleNames)
{
    struct Case {
        const char* name;
        bool ok;
        const char* language;
        const char* country;
    };
    // The language ends at an underscore or hyphen and the country at a dot or at sign; both come
    // back in lower case. A country may be digits, as in es_419. A name without a usable language
    // is refused, including the nine letters of abcdefghi.
    const Case cases[] = {
        {"de_AT.UTF-8", true, "de", "at"},
        {"pt-BR", true, "pt", "br"},
        {"sr_RS@latin", true, "sr", "rs"},
        {"fr", true, "fr", ""},
        {"es_419", true, "es", "419"},
        {"C", true, "en", "us"},
        {"C.UTF-8", true, "en", "us"},
        {"POSIX", true, "en", "us"},
        {"EN_gb", true, "en", "gb"},
        {"de_Germany123", true, "de", ""},  // country too long: dropped
        {"", false, "", ""},
        {"_US", false, "", ""},
        {"1234", false, "", ""},
        {"abcdefghi_US", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The placeholders prove that the outputs are overwritten: for fr the country must change
        // from ? to empty.
        KString language = "?", country = "?";
        EXPECT_EQ(KSystem::parseLocaleName(c.name, &language, &country), c.ok);
        if (c.ok) {
            EXPECT_EQ(std::string(language), c.language);
            EXPECT_EQ(std::string(country), c.country);
        }
    }
}

TEST(OsText, SystemTexts)
{
    unsigned major = 0, minor = 0, build = 0;
    ASSERT_TRUE(KSystem::getKernelVersion(&major, &minor, &build));
    EXPECT_GE(major, 3u);
    std::string summary = KSystem::getOsSummaryText();
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(summary.rfind("Linux " + std::to_string(major) + "." + std::to_string(minor) + " (", 0), 0u) << summary;
    EXPECT_EQ(summary.back(), ')');
    // The version text ends with a space, so release 6.1.0 gives "6.1.0 " here.
    EXPECT_EQ(std::string(KSystem::getOsVersionText()),
              std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build) + " ");
    EXPECT_FALSE(KSystem::getOsName().empty());
    EXPECT_STREQ(KSystem::getPlatformName(), "linux");
    EXPECT_EQ(KSystem::getDeviceSizeClass(), 3);
    EXPECT_GE(KSystem::getCpuCount(), 1);
}

}  // namespace
