/*
 * Checks the files that KLog writes: a byte order mark, a start line, stamped messages and an end
 * line. Lines printed while nothing is open wait in a bounded memory buffer and follow the start
 * line once an open succeeds. The cases that inspect a file read it back with readFile() and strip
 * the stamps with messages(); the others match the child's standard error.
 */
#include "engine/system/KLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/temp/TempFolder.h"

// The log is process-wide state that never resets, so every case runs its
// logging in a child process (EXPECT_EXIT) and inspects the files afterwards.
// The parent process itself never logs.

namespace {

// The UTF-8 byte order mark takes three bytes, which is why the tests pass substr(3) to
// messages().
const std::string kBom = "\xEF\xBB\xBF";

// A log file path in a temporary folder, removed when the case ends.
struct TempLog {
    // The path is built from folder, so folder has to stay declared before path.
    explicit TempLog(const char* name) : path(folder / (std::string(name) + ".txt")) {}
    const char* c_str() const { return path.c_str(); }
    operator const std::string&() const { return path; }
    TempFolder folder{"klog"};
    std::string path;
};

// Reads in binary so that sizes and offsets match the bytes on disk. A file that cannot be opened
// yields an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Splits at line feeds and drops the "hh:mm:ss: " stamp after checking it.
std::vector<std::string> messages(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        int h = -1, m = -1, sec = -1, used = 0;
        // %n stores how many characters were consumed: 8 for the time, then a colon and a space,
        // makes 10. If the stamp does not match, %n is never reached and used stays 0.
        std::sscanf(line.c_str(), "%2d:%2d:%2d: %n", &h, &m, &sec, &used);
        EXPECT_TRUE(used == 10 && h >= 0 && h < 24 && m >= 0 && m < 60 && sec >= 0 && sec < 61) << line;
        // A line shorter than a stamp is kept whole, since substr(10) would throw on it.
        out.push_back(line.size() >= 10 ? line.substr(10) : line);
    }
    return out;
}

TEST(KLogTest, EarlyLinesFollowTheFirstLine)
{
    const TempLog path("early");
    EXPECT_EXIT(
        {
            KLog::print("early %d", 1);
            KLog::open("/nonexistent-dir/log.txt", "App", "1.0", false);  // fails: lines stay buffered
            KLog::print("early %s", "two");
            KLog::open(path.c_str(), "App", "1.0", false);
            KLog::print("after");
            std::exit(0);  // the log closes itself at exit
        },
        ::testing::ExitedWithCode(0), "");
    std::string text = readFile(path);
    ASSERT_EQ(text.compare(0, 3, kBom), 0);
    // The start line comes first although two messages were printed before it, and the failed open
    // in between loses neither of them. "End log" appears without a call to close().
    EXPECT_EQ(messages(text.substr(3)),
              (std::vector<std::string>{"Start log: App 1.0", "early 1", "early two", "after", "End log"}));
}

TEST(KLogTest, StartupBufferKeepsOnly8192Bytes)
{
    const TempLog path("cut");
    // A hundred such lines make 11100 bytes, well over the 8192 that the buffer keeps.
    const std::string body(100, 'm');  // each early line: 10 + 100 + 1 = 111 bytes
    EXPECT_EXIT(
        {
            for (int i = 0; i < 100; ++i)
                KLog::print("%s", body.c_str());
            KLog::open(path.c_str(), "App", "2", false);
            KLog::print("late line");
            KLog::close();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    std::string text = readFile(path);
    std::size_t start = text.find('\n') + 1;  // end of "Start log" line
    std::size_t late = text.find("late line");
    ASSERT_NE(late, std::string::npos);
    // late points at the message text, and its stamp occupies the 10 bytes before it. Leaving
    // those out makes early exactly the buffered part.
    std::string early = text.substr(start, late - 10 - start);
    EXPECT_EQ(early.size(), 8192u);
    // 73 whole lines, then 89 bytes of the 74th, cut without its line feed:
    // its stamp (the clock may have moved on since the first) and 79 bodies.
    EXPECT_EQ(std::count(early.begin(), early.end(), '\n'), 73);
    const std::string cut = early.substr(73 * 111);
    ASSERT_EQ(cut.size(), 89u);
    EXPECT_EQ(messages(cut), std::vector<std::string>{std::string(79, 'm')});
    EXPECT_EQ(cut.substr(10), std::string(79, 'm'));
    // The time of the end line cannot be predicted, so its stamp is copied from the file: "End
    // log" with its line feed is 8 bytes, and the stamp before it brings that to 18.
    EXPECT_EQ(text.substr(late), "late line\n" + text.substr(text.size() - 18, 10) + "End log\n");
}

TEST(KLogTest, LongMessagesAreCutAt2046BytesOnACharacterBoundary)
{
    const TempLog path("long");
    // The single leading byte shifts the two-byte characters so that the limit falls inside one. 1
    // + 1022 * 2 = 2045 bytes hold whole characters, and byte 2046 would be the first half of the
    // next.
    std::string accented = "a";
    for (int i = 0; i < 1500; ++i)
        accented += "\xC3\xA9";
    EXPECT_EXIT(
        {
            KLog::open(path.c_str(), "App", "3", false);
            KLog::print("%s", std::string(3000, 'x').c_str());
            KLog::print("%s", accented.c_str());
            KLog::print("%s", std::string(2046, 'y').c_str());
            KLog::close();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    std::vector<std::string> m = messages(readFile(path).substr(3));
    // The start line, three messages and the end line: the overlong messages are cut, not
    // continued on further lines.
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ(m[1], std::string(2046, 'x'));
    EXPECT_EQ(m[2], accented.substr(0, 2045));  // the split 'é' is dropped whole
    // A message of exactly the limit passes uncut.
    EXPECT_EQ(m[3], std::string(2046, 'y'));
    EXPECT_EQ(m[4], "End log");
}

TEST(KLogTest, ReopeningEndsTheFirstFile)
{
    const TempLog first("first"), second("second");
    EXPECT_EXIT(
        {
            KLog::open(first.c_str(), "App", "4", false);
            KLog::print("one");
            KLog::open(second.c_str(), "App", "5", false);
            KLog::print("two");
            KLog::close();
            KLog::close();  // harmless when nothing is open
            KLog::print("after close is kept in memory");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // Opening a second file while the first is open finishes the first with its own end line.
    EXPECT_EQ(messages(readFile(first).substr(3)), (std::vector<std::string>{"Start log: App 4", "one", "End log"}));
    std::string text = readFile(second);
    EXPECT_EQ(text.compare(0, 3, kBom), 0);
    // The message printed after close() must not show up here, nor does the second close() add
    // another end line.
    EXPECT_EQ(messages(text.substr(3)), (std::vector<std::string>{"Start log: App 5", "two", "End log"}));
}

TEST(KLogTest, ConsoleFlagEchoesToStderr)
{
    // The expected text shows that the flag also covers a line buffered before the open, and that
    // the start line is echoed without a stamp. The pattern is not anchored, so further output
    // after it would still match.
    const TempLog path("console");
    EXPECT_EXIT(
        {
            KLog::print("before open");
            KLog::open(path.c_str(), "App", "6", true);
            KLog::print("echoed %d", 6);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "Start log: App 6\n[0-9:]+ before open\n[0-9:]+ echoed 6\n");
}

// A full disk: the file opens, but no write reaches it. Standard error
// hears of it once, whatever is logged after.
TEST(KLogTest, AFileThatTakesNoLineIsReportedOnceOnStderr)
{
    // /dev/full is a Linux device that opens normally and fails writes with "No space left on
    // device". The pattern is anchored at both ends, so a second report or any other output on
    // standard error would fail the case.
    EXPECT_EXIT(
        {
            KLog::print("before open");
            KLog::open("/dev/full", "App", "8", false);
            for (int i = 0; i < 5; ++i)
                KLog::print("line %d", i);
            KLog::close();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "^App: the log is not written \\(cannot write /dev/full: No space left on device\\)\n$");
}

TEST(KLogTest, LinesFromManyThreadsNeverMix)
{
    const TempLog path("threads");
    EXPECT_EXIT(
        {
            KLog::open(path.c_str(), "App", "7", false);
            std::vector<std::thread> threads;
            for (int t = 0; t < 8; ++t)
                threads.emplace_back([t] {
                    // Each thread fills its lines with its own letter, 'a' for thread 0 up to 'h'
                    // for thread 7, so a piece from another thread would be visible.
                    for (int i = 0; i < 200; ++i)
                        KLog::print("thread %d line %03d %s", t, i,
                                    std::string(50, static_cast<char>('a' + t)).c_str());
                });
            for (std::thread& th : threads)
                th.join();
            KLog::close();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    std::vector<std::string> m = messages(readFile(path).substr(3));
    // 8 threads with 200 lines each, plus the start and end lines, make 1602.
    ASSERT_EQ(m.size(), 8u * 200u + 2u);
    // Skips the first and last entries, which are the start and end lines. The order between
    // threads is left open; only the content of a line is checked.
    for (std::size_t i = 1; i + 1 < m.size(); ++i) {
        int t = -1, line = -1, used = 0;
        // used becomes the offset of the letters. It stays 0 unless the whole prefix matched,
        // which the next check relies on.
        std::sscanf(m[i].c_str(), "thread %d line %d %n", &t, &line, &used);
        ASSERT_TRUE(t >= 0 && t < 8 && used > 0) << m[i];
        EXPECT_EQ(m[i].substr(static_cast<std::size_t>(used)), std::string(50, static_cast<char>('a' + t))) << m[i];
    }
}

}  // namespace
