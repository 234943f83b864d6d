// The program against bad data, run headless from a game folder of its own:
// a missing or damaged data pack, a pack with one damaged entry the game
// needs (a screen's layout, a window document, a library), a refused level
// file whose window the layout lacks, and a first start without config.xml.
// A run with --frames has nobody to answer a message box: the box's text
// goes to the log and to standard error and the run ends with 1, through its
// clean-up (ProgramRun fails the test on a crash). A player's run shows the
// box; on an X server of the test's own, which the test then ends, the box's
// display goes away while it is up.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/GameFolder.h"
#include "tests/app/OwnDisplay.h"
#include "tests/app/ProgramClicks.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/wait/StateWait.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The processes whose parent is `parent`.
std::vector<pid_t> ChildrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // "pid (command) state ppid ...": the command may hold spaces.
        const std::string stat = apptest::readFile(entry.path().string() + "/stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 1));
        char state = 0;
        pid_t ppid = 0;
        if (rest >> state >> ppid && ppid == parent)
            children.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return children;
}

// Waits until a window without a name besides the root window is shown on
// `display`: the box (the game's window has the game's name). xdotool's own
// wait cannot tell the box from the root window, which has no name either,
// so the search is asked again until the deadline; false when the run
// ended first.
bool WaitForTheBox(const std::string& display, apptest::ProgramRun& run)
{
    const std::string search = "DISPLAY=" + display + " xdotool search --onlyvisible --name '^$' 2> /dev/null";
    const auto until = testsupport::StateDeadline();
    while (std::chrono::steady_clock::now() < until && run.running()) {
        std::FILE* found = popen(search.c_str(), "r");
        if (found == nullptr)
            return false;
        int windows = 0;
        char line[64];
        while (std::fgets(line, sizeof line, found) != nullptr)
            ++windows;
        pclose(found);
        if (windows >= 2)
            return true;
        std::this_thread::sleep_for(100ms);  // between two looks
    }
    return false;
}

// True while the process `pid` runs (a zombie has ended).
bool Runs(pid_t pid)
{
    const std::string stat = apptest::readFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Waits until the run shows its box on `display` and puts the processes
// that show it (the copy of the program) into `box`.
::testing::AssertionResult TheBoxShows(const std::string& display, apptest::ProgramRun& run, std::vector<pid_t>& box)
{
    if (!WaitForTheBox(display, run))
        return ::testing::AssertionFailure() << "no box was shown\n" << run.err();
    box = ChildrenOf(run.pid());
    if (box.empty())
        return ::testing::AssertionFailure() << "the box is shown by a process of its own";
    return ::testing::AssertionSuccess();
}

// Whatever happens in a test, the box processes it found are not left behind.
struct KillStrays {
    std::vector<pid_t>& pids;
    ~KillStrays()
    {
        for (pid_t pid : pids)
            if (Runs(pid))
                kill(pid, SIGKILL);
    }
};

class VeltraBadData : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = std::make_unique<apptest::GameFolder>("baddata", "");
        m_root = m_folder->root();
        fs::create_directories(m_root + "/run");
        fs::permissions(m_root + "/run", fs::perms::owner_all);
    }
    void TearDown() override { m_folder.reset(); }

    // The program on the test's display, or on the display `display` names,
    // with a runtime folder (its single-instance lock) of the test's own.
    apptest::ProgramRun Run(const std::vector<std::string>& args, const std::string& display = "")
    {
        std::map<std::string, std::string> environment{{"XDG_DATA_HOME", m_folder->data()},
                                                       {"XDG_RUNTIME_DIR", m_root + "/run"},
                                                       {"HOME", m_root},
                                                       {"ALSOFT_DRIVERS", "null"},
                                                       {"ASAN_OPTIONS", "detect_leaks=0"}};
        if (!display.empty())
            environment["DISPLAY"] = display;
        return apptest::ProgramRun(m_folder->program(), args, environment, m_root);
    }
    // A pack is a link to the build's: it is removed, never written through.
    void RemovePack(const std::string& pack = "main.pak") const { fs::remove(m_folder->game() + pack); }
    // A new file in the link's place.
    void ReplacePack(const std::string& bytes, const std::string& pack = "main.pak") const
    {
        RemovePack(pack);
        std::ofstream(m_folder->game() + pack, std::ios::binary) << bytes;
    }
    std::string ReadPack(const std::string& pack) const { return apptest::readFile(m_folder->game() + pack); }
    // The run ended after naming the data file `pack` once on standard error,
    // in the unanswered box and in the log, where `cause` says why; with
    // `atOnce` before any screen was entered.
    void ExpectTheFileNamed(apptest::ProgramRun& run, const std::string& pack, const std::string& cause,
                            bool atOnce = true) const
    {
        EXPECT_EQ(run.code(), 1) << "a message box was due";
        const std::string text = "The game's data file " + m_folder->game() + pack +
                                 " is missing or damaged, so the game cannot start. Install the game again.";
        const std::string unanswered = "Veltra: a message box nobody can answer ends the run: ";
        EXPECT_NE(run.err().find("Veltra: " + text), std::string::npos) << run.err();
        EXPECT_NE(run.err().find(unanswered + text), std::string::npos) << run.err();
        EXPECT_EQ(run.err().find(unanswered), run.err().rfind(unanswered)) << "one message: " << run.err();
        EXPECT_EQ(run.err().find("could not be created"), std::string::npos) << run.err();
        const std::string log = apptest::readFile(m_folder->user() + "log.txt");
        EXPECT_NE(log.find(cause), std::string::npos) << log;
        EXPECT_NE(log.find("ERROR: GAME: " + text), std::string::npos) << log;
        EXPECT_EQ(log.find("stopped after"), std::string::npos) << "the run ended at once";
        EXPECT_NE(log.find("End log"), std::string::npos) << "the run ended through its clean-up";
        const std::string shown = atOnce ? "Screen enter:" : "Screen enter: MainMenu";
        EXPECT_EQ(log.find(shown), std::string::npos) << (atOnce ? "no screen was shown" : "no empty menu was shown");
    }
    void ExpectThePackNamed(apptest::ProgramRun& run, const std::string& cause) const
    {
        ExpectTheFileNamed(run, "main.pak", cause);
    }

    std::unique_ptr<apptest::GameFolder> m_folder;
    std::string m_root;
};

TEST_F(VeltraBadData, AMissingPackIsNamedAndTheRunEnds)
{
    for (const char* pack : {"main.pak", "settings.pak"}) {
        SCOPED_TRACE(pack);
        const std::string bytes = ReadPack(pack);
        RemovePack(pack);
        fs::remove(m_folder->user() + "log.txt");
        apptest::ProgramRun run = Run({"--frames", "3000"});
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.waitEnd(120s));
        ExpectTheFileNamed(run, pack, std::string("ERROR: GAME: ") + pack + " could not be mounted");
        ReplacePack(bytes, pack);
    }
}

// A pack the archive readers still mount (the lenient one takes almost any
// bytes for an archive with few or no entries) lacks what the game needs.
TEST_F(VeltraBadData, ADamagedPackIsNamedAndTheRunEnds)
{
    std::ifstream shipped(m_folder->game() + "main.pak", std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
    ASSERT_GT(whole.size(), 200000u);
    std::string garbage(20000, '\0');
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>((i * 7919u + 13u) % 251u);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut to its first 100000 bytes", whole.substr(0, 100000)},
        {"cut before its directory", whole.substr(0, whole.size() - 100)},
        {"garbage bytes", garbage},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplacePack(c.bytes);
        fs::remove(m_folder->user() + "log.txt");
        apptest::ProgramRun run = Run({"--frames", "3000"});
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.waitEnd(120s));
        const bool mounted =
            apptest::readFile(m_folder->user() + "log.txt").find("could not be mounted") == std::string::npos;
        ExpectThePackNamed(run, mounted ? "ERROR: GAME: main.pak is damaged: its entry language/language_en.xml "
                                          "cannot be read"
                                        : "ERROR: GAME: main.pak could not be mounted");
    }
}

// The pack with bytes of one entry's packed data zeroed: the entry is still
// listed, but reading it fails its check.
std::string WithDamagedEntry(const std::string& pack, const std::string& entry)
{
    auto number = [&pack](std::size_t at, int bytes) {
        std::size_t value = 0;
        for (int i = bytes - 1; i >= 0; --i)
            value = value * 256 + static_cast<unsigned char>(pack[at + static_cast<std::size_t>(i)]);
        return value;
    };
    const std::string header("PK\3\4", 4);
    for (std::size_t at = pack.find(header); at != std::string::npos; at = pack.find(header, at + 4)) {
        const std::size_t nameLength = number(at + 26, 2);
        if (pack.compare(at + 30, nameLength, entry) != 0)
            continue;
        const std::size_t data = at + 30 + nameLength + number(at + 28, 2);
        const std::size_t packed = number(at + 18, 4);
        if (packed < 64)
            return "";
        std::string damaged = pack;
        std::fill(damaged.begin() + static_cast<long>(data + packed / 3),
                  damaged.begin() + static_cast<long>(data + packed / 3 + 32), '\0');
        return damaged != pack ? damaged : "";
    }
    return "";
}

// Each entry is one the game cannot do without: the start's libraries read
// it (a library), or the main menu's layout does (the layout itself and a
// window document it imports), on a worker after the loader has run.
TEST_F(VeltraBadData, ADamagedEntryTheGameNeedsIsNamedAsItsPackAndTheRunEnds)
{
    // In developer mode the loader leaves for the menu on its own.
    m_folder->WriteConfig("<config developer=\"true\"/>\n");
    const std::string whole = ReadPack("main.pak");
    const struct {
        const char* entry;
        bool atStart;
    } cases[] = {
        {"effects/effects.xml", true},
        {"screens/mainmenu/layout.xml", false},
        {"screens/windows/store_windows.xml", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const std::string damaged = WithDamagedEntry(whole, c.entry);
        ASSERT_FALSE(damaged.empty()) << "no entry " << c.entry;
        ReplacePack(damaged);
        fs::remove(m_folder->user() + "log.txt");
        apptest::ProgramRun run = Run({"--menu-frames", "100"});
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.waitEnd(300s));
        ExpectTheFileNamed(run, "main.pak", std::string("ERROR: OPAL: the data file ") + c.entry + " is damaged",
                           c.atStart);
        if (!c.atStart) {
            EXPECT_NE(apptest::readFile(m_folder->user() + "log.txt").find("Screen enter: Loader"), std::string::npos)
                << "the damage came to light after the start";
        }
    }
}

// The intro film is not needed: with its layout damaged the film screen
// moves on by itself, and the game goes on to its menu.
TEST_F(VeltraBadData, ADamagedFilmLayoutLeavesOnlyTheFilmOut)
{
    m_folder->WriteConfig("<config developer=\"true\"/>\n");
    const std::string damaged = WithDamagedEntry(ReadPack("main.pak"), "screens/video/layout.xml");
    ASSERT_FALSE(damaged.empty());
    ReplacePack(damaged);
    apptest::ProgramRun run = Run(apptest::kUnattended);
    ASSERT_TRUE(run.started());
    const apptest::ProgramLog program(m_folder->user() + "log.txt");
    ASSERT_TRUE(program.WaitFor(apptest::ScreenReady("MainMenu"), 0, 240s)) << program.Text();
    run.signal(SIGTERM);
    ASSERT_TRUE(run.waitEnd(testsupport::kStateWait)) << run.err();
    EXPECT_EQ(run.code(), 0) << run.err();
    const std::string log = program.Text();
    for (const char* line : {"ERROR: OPAL: the data file screens/video/layout.xml is damaged",
                             "GAME: intro film: its layout could not be read", "End log"}) {
        SCOPED_TRACE(line);
        EXPECT_NE(log.find(line), std::string::npos) << log;
    }
    EXPECT_EQ(log.find("ERROR: GAME: The game's data file"), std::string::npos) << log;
}

// The pack with one entry's text replaced (the zip tool rewrites a copy of
// it in the test's folder); "" when that fails.
std::string WithEntryText(const std::string& root, const std::string& pack, const std::string& entry,
                          const std::string& text)
{
    const std::string work = root + "/rewrite";
    fs::remove_all(work);
    fs::create_directories(fs::path(work + "/entries/" + entry).parent_path());
    std::ofstream(work + "/pack.zip", std::ios::binary) << pack;
    std::ofstream(work + "/entries/" + entry, std::ios::binary) << text;
    const std::string command = "cd '" + work + "/entries' && zip -q ../pack.zip '" + entry + "'";
    if (std::system(command.c_str()) != 0)
        return "";
    return apptest::readFile(work + "/pack.zip");
}

// The text with its first `from` replaced by `to`; "" when it has none.
std::string Replaced(const std::string& text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    return at == std::string::npos ? "" : text.substr(0, at) + to + text.substr(at + from.size());
}

// A price below 0 would pay the player for a purchase, a coin pack of the
// largest int could be paid to no player who holds anything, and a coin pack
// or a town's tool count the reader cannot read, or past the int range,
// states nothing to give: the town's price elements, the store's coin price
// and the coin packs are left out, each with a line naming its document and
// entry and quoting it as written, and the game goes on to its menu.
TEST_F(VeltraBadData, ADamagedPriceOrGivenAmountIsNamedAndLeftOut)
{
    const struct {
        const char* pack;
        const char* entry;
        const char* from;
        const char* to;
        const char* line;
    } cases[] = {
        {"main.pak", "screens/town/prices.xml", R"(<building id="1" stage="1" stars="1" bonusCoins="20"/>)",
         R"(<building id="1" stage="1" stars="-3" bonusCoins="20"/>)",
         "prices.xml, TownPrice01, building 1 stage 1 (stars -3, coins 20, tool count 1): stars below 0; the entry "
         "is left out"},
        {"settings.pak", "properties/store.xml", R"(<Integer id="Continue_Price1" value="100"/>)",
         R"(<Integer id="Continue_Price1" value="-100"/>)",
         "ERROR: properties/store: the coin amount 'Continue_Price1' is -100, below 0; the entry is left out"},
        {"settings.pak", "properties/store.xml", R"(<Integer id="CoinsPack1" value="500"/>)",
         R"(<Integer id="CoinsPack1" value="2147483647"/>)",
         "ERROR: properties/store: the coin amount 'CoinsPack1' is 2147483647, the largest count or past it; the "
         "entry is left out"},
        {"settings.pak", "properties/store.xml", R"(<Integer id="CoinsPack2" value="1200"/>)",
         R"(<Integer id="CoinsPack2" value="1e9"/>)",
         "ERROR: properties/store: the integer 'CoinsPack2' is 1e9, which the reader cannot read; the entry is "
         "left out"},
        {"settings.pak", "properties/store.xml", R"(<Integer id="CoinsPack3" value="2600"/>)",
         R"(<Integer id="CoinsPack3" value=""/>)",
         "ERROR: properties/store: the integer 'CoinsPack3' has no value; the entry is left out"},
        {"settings.pak", "properties/store.xml", R"(<Integer id="Continue_Moves1" value="5"/>)",
         R"(<Integer id="Continue_Moves1" value="5x"/>)",
         "ERROR: properties/store: the integer 'Continue_Moves1' is 5x, which the reader cannot read; the entry is "
         "left out"},
        {"main.pak", "screens/town/prices.xml", R"(<building id="2" stage="1" stars="1" bonusCoins="20"/>)",
         R"(<building id="2" stage="1" stars="abc" bonusCoins="20"/>)",
         "prices.xml, TownPrice01, building 2 stage 1 (stars abc, coins 20, tool count 1): stars the reader cannot "
         "read; the entry is left out"},
        {"main.pak", "screens/town/prices.xml", R"(bonusTool="BonusHammer;2"/>)",
         R"(bonusTool="BonusHammer;99999999999"/>)",
         "prices.xml, TownPrice01, building 1 stage 2 (stars 2, coins 30, tool count 99999999999): a tool count past "
         "the largest count; the entry is left out"},
    };
    // An entry damaged twice keeps both changes.
    std::map<std::string, std::string> damaged;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string pack = ReadPack(c.pack);
        if (damaged.count(c.entry) == 0)
            damaged[c.entry] = apptest::readFile(VELTRA_SOURCE_DIR "/content/" + std::string(c.entry));
        damaged[c.entry] = Replaced(damaged[c.entry], c.from, c.to);
        ASSERT_FALSE(damaged[c.entry].empty()) << "the shipped " << c.entry << " holds no " << c.from;
        const std::string rewritten = WithEntryText(m_root, pack, c.entry, damaged[c.entry]);
        ASSERT_FALSE(rewritten.empty()) << "the zip tool did not rewrite " << c.pack;
        ReplacePack(rewritten, c.pack);
    }
    // The user's music volume in text the reader cannot read: the default
    // (70, from the pack's settings) is used and saved back, never 0.
    const std::string settings = m_folder->user() + "settings.xml";
    std::ofstream(settings) << R"(<Properties><Integer id="MusicVolume" value="7O"/></Properties>)";
    apptest::ProgramRun run = Run(apptest::kUnattendedToTheMenu);
    ASSERT_TRUE(run.started());
    const apptest::ProgramLog program(m_folder->user() + "log.txt");
    ASSERT_TRUE(program.WaitFor(apptest::ScreenReady("MainMenu"), 0, 240s)) << program.Text();
    run.signal(SIGTERM);
    ASSERT_TRUE(run.waitEnd(testsupport::kStateWait)) << run.err();
    EXPECT_EQ(run.code(), 0) << run.err();
    const std::string log = program.Text();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
    }
    EXPECT_NE(log.find("settings.xml: the integer 'MusicVolume' is 7O, which the reader cannot read; the entry is "
                       "left out"),
              std::string::npos)
        << log;
    EXPECT_NE(apptest::readFile(settings).find(R"(<Integer id="MusicVolume">70</Integer>)"), std::string::npos)
        << apptest::readFile(settings);
    EXPECT_EQ(log.find("ERROR: GAME: The game's data file"), std::string::npos) << log;
}

// The text with the element that begins with `start` taken out, through the
// first `end` after it; "" when it has none.
std::string WithoutElement(const std::string& text, const std::string& start, const std::string& end)
{
    const std::size_t from = text.find(start);
    const std::size_t to = from == std::string::npos ? from : text.find(end, from);
    return to == std::string::npos ? "" : text.substr(0, from) + text.substr(to + end.size());
}

// Level 1's file is refused and the gameplay layout lacks the window that
// says so: the gameplay screen's first tick, in the update pass on the game
// thread, asks the program for its message box. The unattended run reports
// the box without touching the window and ends with 1 through its clean-up,
// in full screen as windowed. (In full screen the request switched the
// window out of full screen from the game thread, which the window's thread
// rule forbids: the sanitizer build stopped there.)
TEST_F(VeltraBadData, ARefusedLevelsBoxFromTheGameThreadEndsTheUnattendedRunInFullScreenAsWindowed)
{
    m_folder->WriteConfig("<config cheat_keys=\"true\" start_screen=\"Gameplay\"/>\n");
    const std::string windows = "screens/windows/level_windows.xml";
    const std::string withoutDialog = WithoutElement(apptest::readFile(VELTRA_SOURCE_DIR "/content/" + windows),
                                                     "<DialogData export=\"WindowLevelDamaged\"", "</DialogData>");
    ASSERT_FALSE(withoutDialog.empty()) << "the shipped " << windows << " holds no WindowLevelDamaged";
    const std::string rewritten = WithEntryText(m_root, ReadPack("main.pak"), windows, withoutDialog);
    ASSERT_FALSE(rewritten.empty()) << "the zip tool did not rewrite main.pak";
    ReplacePack(rewritten);
    // The user-data copy of a level takes the shipped one's place; this one's
    // first marker is gone.
    std::string level = apptest::readFile(VELTRA_SOURCE_DIR "/content/levels/0001.lvl");
    ASSERT_GT(level.size(), 32u);
    level[0] = '\0';
    fs::create_directories(m_folder->user() + "levels");
    std::ofstream(m_folder->user() + "levels/0001.lvl", std::ios::binary) << level;

    const std::string text = "The file of level 1 is damaged or missing. Install the game again to play it.";
    const std::string unanswered = "Veltra: a message box nobody can answer ends the run: ";
    const struct {
        const char* mode;
        bool windowed;
        const char* created;
    } cases[] = {
        {"full screen", false, "KWindow32: switched to fullscreen mode"},
        {"windowed", true, "game window (windowed mode)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        std::ofstream(m_folder->user() + "settings.xml")
            << "<Properties><Boolean id=\"IsWindowed\" value=\"" << (c.windowed ? "true" : "false")
            << "\"/><Boolean id=\"UseGameThread\" value=\"true\"/></Properties>";
        fs::remove(m_folder->user() + "log.txt");
        apptest::ProgramRun run = Run(apptest::kUnattended);
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.waitEnd(240s)) << "the run did not end\n" << apptest::readFile(m_folder->user() + "log.txt");
        EXPECT_EQ(run.code(), 1) << "a message box was due\n" << run.err();
        EXPECT_NE(run.err().find(unanswered + text), std::string::npos) << run.err();
        EXPECT_EQ(run.err().find(unanswered), run.err().rfind(unanswered)) << "one message: " << run.err();
        const std::string log = apptest::readFile(m_folder->user() + "log.txt");
        for (const std::string& line :
             {std::string(c.created), std::string("GAME: level 1 cannot start: its file is missing or refused"),
              std::string("GAME: level 1: the player is told by a message box"),
              "ERROR: a message box nobody can answer in this run ends it: " + text, std::string("End log")}) {
            SCOPED_TRACE(line);
            EXPECT_NE(log.find(line), std::string::npos) << log;
        }
        EXPECT_EQ(log.find("KWindow32: toggling to windowed mode"), std::string::npos)
            << "a box nobody answers leaves the window as it is\n"
            << log;
    }
}

// A player's run (no frame limit) shows the box in a window of its own,
// from a copy of the program that the window system's library forks. When
// the display goes away while the box is up, the copy leaves, the box
// counts as not shown, and the program, which can show nothing more, says
// so, closes its log and ends with 1. (The copy ran the program's exit
// handlers and static destructors, which wait for worker threads that only
// the program has: it never ended, nor did the program waiting for it; and
// the program itself, once past the box, aborted in the same clean-up.)
TEST_F(VeltraBadData, ABoxWhoseDisplayGoesAwayEndsTheRun)
{
    if (!apptest::HasXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    ReplacePack("");
    apptest::OwnDisplay display(m_root);
    ASSERT_FALSE(display.name().empty()) << apptest::readFile(m_root + "/xvfb.txt");
    apptest::ProgramRun run = Run({}, display.name());
    ASSERT_TRUE(run.started());
    std::vector<pid_t> box;
    const KillStrays strays{box};
    ASSERT_TRUE(TheBoxShows(display.name(), run, box));
    ASSERT_TRUE(display.End());
    ASSERT_TRUE(run.waitEnd(testsupport::kStateWait)) << "the run did not end when its display went away";
    EXPECT_EQ(run.code(), 1) << run.err();
    const std::string log = apptest::readFile(m_folder->user() + "log.txt");
    EXPECT_NE(log.find("ERROR: GAME: The game's data file"), std::string::npos) << log;
    EXPECT_NE(log.find("ERROR: the connection to the display (DISPLAY is '" + display.name() + "') was lost"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("End log"), std::string::npos) << "the run closed its log\n" << log;
    for (pid_t pid : box)
        EXPECT_FALSE(Runs(pid)) << "process " << pid << " of the box is left";
}

// The whole run: the start up to the menu taking input, and the end.
TEST_F(VeltraBadData, AFirstStartWithoutConfigLogsNoError)
{
    ASSERT_FALSE(fs::exists(m_folder->game() + "config.xml"));
    apptest::ProgramRun run = Run(apptest::kUnattendedToTheMenu);
    ASSERT_TRUE(run.started());
    const apptest::ProgramLog program(m_folder->user() + "log.txt");
    ASSERT_TRUE(program.WaitFor(apptest::ScreenReady("MainMenu"), 0, 240s)) << program.Text();
    run.signal(SIGTERM);
    ASSERT_TRUE(run.waitEnd(testsupport::kStateWait)) << run.err();
    EXPECT_EQ(run.code(), 0) << run.err();
    const std::string log = program.Text();
    EXPECT_NE(log.find("no config.xml"), std::string::npos) << log;
    EXPECT_NE(log.find("End log"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

// A stop signal while the box is up (a service manager stopping the game, a
// session ending, Ctrl+C in a terminal) ends the box, and the program goes
// on as after a closed box: it ends with 1 through its clean-up. A signal to
// the box's own process ends the box alone. (The box's copy of the program
// kept the program's handlers, which only note a stop for a main loop the
// copy never runs: the box stayed, and so did the program waiting for it.)
TEST_F(VeltraBadData, AStopSignalWhileTheBoxIsUpEndsTheBoxAndTheRun)
{
    if (!apptest::HasXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    ReplacePack("");
    apptest::OwnDisplay display(m_root);
    ASSERT_FALSE(display.name().empty()) << apptest::readFile(m_root + "/xvfb.txt");
    const struct {
        const char* what;
        int number;
        bool toProgram;
        bool toBox;
    } cases[] = {
        {"SIGTERM to the program", SIGTERM, true, false},
        {"SIGINT to the program", SIGINT, true, false},
        {"SIGTERM to the program and its box", SIGTERM, true, true},
        {"SIGTERM to the box", SIGTERM, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(m_folder->user() + "log.txt");
        apptest::ProgramRun run = Run({}, display.name());
        ASSERT_TRUE(run.started());
        std::vector<pid_t> box;
        const KillStrays strays{box};
        ASSERT_TRUE(TheBoxShows(display.name(), run, box));
        // The program's signal first: it is noted before the box can end.
        if (c.toProgram)
            run.signal(c.number);
        if (c.toBox) {
            for (pid_t pid : box)
                kill(pid, c.number);
        }
        ASSERT_TRUE(run.waitEnd(testsupport::kStateWait)) << "the run did not end on the signal";
        EXPECT_EQ(run.code(), 1) << run.err();
        const std::string log = apptest::readFile(m_folder->user() + "log.txt");
        EXPECT_NE(log.find("ERROR: GAME: The game's data file"), std::string::npos) << log;
        EXPECT_EQ(log.find("System: signal " + std::to_string(c.number) +
                           " asks the program to stop: the message box ends unanswered") != std::string::npos,
                  c.toProgram)
            << log;
        EXPECT_NE(log.find("End log"), std::string::npos) << "the run closed its log\n" << log;
        for (pid_t pid : box)
            EXPECT_FALSE(Runs(pid)) << "process " << pid << " of the box is left";
    }
}

// A program killed (or crashed) while the box is up takes the box with it,
// and the next start with the same folders is the first instance again: it
// names the damaged pack. (The box's copy of the program stayed up, and it
// held the single-instance lock it was forked with: every later start took
// itself for a second one and quit at once, without a window or a log line.)
TEST_F(VeltraBadData, AProgramKilledWhileTheBoxIsUpLeavesNoBoxAndBlocksNoLaterStart)
{
    if (!apptest::HasXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    ReplacePack("");
    apptest::OwnDisplay display(m_root);
    ASSERT_FALSE(display.name().empty()) << apptest::readFile(m_root + "/xvfb.txt");
    apptest::ProgramRun run = Run({}, display.name());
    ASSERT_TRUE(run.started());
    std::vector<pid_t> box;
    const KillStrays strays{box};
    ASSERT_TRUE(TheBoxShows(display.name(), run, box));
    ASSERT_TRUE(run.killAndReap(testsupport::kStateWait));
    for (pid_t pid : box)
        EXPECT_TRUE(testsupport::PollUntil([pid] { return !Runs(pid); })) << "process " << pid << " of the box is left";

    fs::remove(m_folder->user() + "log.txt");
    apptest::ProgramRun next = Run({"--frames", "3000"});
    ASSERT_TRUE(next.started());
    ASSERT_TRUE(next.waitEnd(120s));
    EXPECT_EQ(next.err().find("is running already"), std::string::npos) << next.err();
    EXPECT_EQ(next.code(), 1) << "a message box was due\n" << next.err();
    EXPECT_NE(apptest::readFile(m_folder->user() + "log.txt").find("ERROR: GAME: The game's data file"),
              std::string::npos)
        << "the next start names the pack in its log";
}

}  // namespace
