// The intro film as a new player meets it, run headless: the first start of
// a player shows the film after the maker's logo; a key or a click skips it
// to the loader and the menu; a later start of the same player goes from the
// logo straight to the loader. Keys and clicks are xdotool's; the log says
// which screens came and how the film left. A film that cannot be played, or
// a layout that cannot be read, goes on to the loader by itself; those runs
// use a copy of the data pack with the film or its layout damaged.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/GameFolder.h"
#include "tests/app/ProgramClicks.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/video/DamagedFilms.h"

namespace {

namespace fs = std::filesystem;

class IntroFilm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Developer mode lets the loader leave by itself.
        m_folder = std::make_unique<apptest::GameFolder>("film", "<config developer=\"true\"/>\n");
        m_root = m_folder->root();
        m_user = m_folder->user();
    }
    void TearDown() override { m_folder.reset(); }

    apptest::ProgramRun Run()
    {
        fs::remove(m_user + "log.txt");
        return apptest::ProgramRun(m_root + "/game/veltra", {},
                                   {{"XDG_DATA_HOME", m_root + "/data"}, {"ALSOFT_DRIVERS", "null"}}, m_root);
    }
    bool WaitForLog(const std::string& text, int seconds) const
    {
        return apptest::waitForText(m_user + "log.txt", text, std::chrono::seconds(seconds));
    }
    std::string Log() const { return apptest::readFile(m_user + "log.txt"); }
    // Closes the program as a player does (it saves on the way out).
    static void Close(apptest::ProgramRun& run)
    {
        run.signal(SIGTERM);
        ASSERT_TRUE(run.waitEnd(std::chrono::seconds(60))) << run.err();
        ASSERT_EQ(run.code(), 0) << run.err();
        EXPECT_EQ(run.err().find("Sanitizer"), std::string::npos) << run.err();
        EXPECT_EQ(run.err().find("runtime error"), std::string::npos) << run.err();
    }
    // Puts a copy of the build's main pack in the game folder with the
    // entry's bytes replaced, or without the entry when there are none
    // (Python's zip module writes it). The folder's pack is a link to the
    // build's: it is replaced, never written through.
    bool RepackMain(const std::string& entry, const std::optional<std::string>& bytes) const
    {
        const fs::path build = fs::path(VELTRA_PROGRAM).parent_path();
        const std::string pack = m_root + "/game/main.pak";
        const std::string replacement = m_root + "/entry.bin";
        fs::remove(pack);
        if (bytes)
            std::ofstream(replacement, std::ios::binary | std::ios::trunc) << *bytes;
        const std::string script =
            "import sys, zipfile\n"
            "source, target, name = sys.argv[1:4]\n"
            "new = open(sys.argv[4], 'rb').read() if len(sys.argv) > 4 else None\n"
            "with zipfile.ZipFile(source) as old, zipfile.ZipFile(target, 'w', zipfile.ZIP_DEFLATED) as out:\n"
            "    for info in old.infolist():\n"
            "        if info.filename != name:\n"
            "            out.writestr(info, old.read(info))\n"
            "        elif new is not None:\n"
            "            out.writestr(info, new)\n";
        std::ofstream(m_root + "/repack.py") << script;
        const std::string command = "python3 '" + m_root + "/repack.py' '" + (build / "main.pak").string() + "' '" +
                                    pack + "' '" + entry + "'" + (bytes ? " '" + replacement + "'" : "");
        return system(command.c_str()) == 0;
    }

    std::unique_ptr<apptest::GameFolder> m_folder;
    std::string m_root, m_user;
};

}  // namespace

TEST_F(IntroFilm, AKeyOrAClickSkipsItOnTheFirstStartAndLaterStartsGoWithoutIt)
{
    if (!apptest::HasXdotool())
        GTEST_SKIP() << "xdotool is not installed: nothing can press a key";
    const struct {
        const char* what;
        std::string actions;
        const char* line;
    } cases[] = {
        // A key goes to the window under the pointer (no window manager
        // gives the focus).
        {"key", "mousemove --window %1 512 384 key space", "GAME: intro film: skipped by a key"},
        {"click", "mousemove --window %1 400 300 mousedown 1 sleep 0.1 mouseup 1",
         "GAME: intro film: skipped by a click"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(m_root + "/data");
        fs::create_directories(m_user);
        {
            apptest::ProgramRun run = Run();
            // A press during the screen's fade in is not taken; the film
            // lasts 4 s from the screen's start, and a skip must come
            // before it ends.
            ASSERT_TRUE(WaitForLog(apptest::ScreenReady("Video"), 120)) << Log();
            ASSERT_TRUE(apptest::Xdotool(c.actions));
            ASSERT_TRUE(WaitForLog(c.line, 60)) << Log();
            ASSERT_TRUE(WaitForLog("Screen enter: MainMenu", 120)) << Log();
            Close(run);
            const std::string log = Log();
            EXPECT_LT(log.find("Screen enter: Dovang"), log.find("Screen enter: Video"));
            EXPECT_LT(log.find("Screen enter: Video"), log.find("Screen enter: Loader"));
            EXPECT_EQ(log.find("GAME: intro film: the film has ended"), std::string::npos) << log;
        }
        {
            apptest::ProgramRun run = Run();
            ASSERT_TRUE(WaitForLog("Screen enter: MainMenu", 120)) << Log();
            Close(run);
            const std::string log = Log();
            EXPECT_NE(log.find("Screen enter: Loader"), std::string::npos) << log;
            EXPECT_EQ(log.find("Screen enter: Video"), std::string::npos) << "the film shows once per player";
        }
    }
}

// Left alone, the film plays to its end and the loader follows.
TEST_F(IntroFilm, PlaysToItsEndWhenNotSkipped)
{
    apptest::ProgramRun run = Run();
    ASSERT_TRUE(WaitForLog("GAME: intro film: the film has ended", 120)) << Log();
    ASSERT_TRUE(WaitForLog("Screen enter: Loader", 60)) << Log();
    Close(run);
}

// A first start whose film cannot be played, or whose film layout cannot be
// read (a cut one has no Skip either), goes on to the loader by itself, and
// the log says why; a film whose sound header is bent plays without sound,
// and the log says that too. The films are the game's own, damaged.
TEST_F(IntroFilm, AFilmThatCannotPlayGoesOnToTheLoaderByItself)
{
    if (system("command -v python3 > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not installed: the pack cannot be copied with a damaged entry";
    const std::string film = "screens/video/intro.ogv";
    const std::string layout = "screens/video/layout.xml";
    const std::string good = apptest::readFile(std::string(VELTRA_SOURCE_DIR) + "/content/" + film);
    const std::string goodLayout = apptest::readFile(std::string(VELTRA_SOURCE_DIR) + "/content/" + layout);
    ASSERT_FALSE(good.empty());
    ASSERT_FALSE(goodLayout.empty());
    struct Case {
        std::string name;
        std::string entry;
        std::optional<std::string> bytes;
        std::vector<std::string> lines;  // in this order
    };
    std::vector<Case> cases;
    // Why each film is refused is the player's own log line (its tests read
    // those); here the film object's line and the screen's are read.
    for (const testsupport::DamagedFilm& damaged : testsupport::UnplayableFilms(good))
        cases.push_back({damaged.name,
                         film,
                         damaged.bytes,
                         {"Screen enter: Video", "Opal::OpalMovie::OpenFile: Error opening video file: " + film,
                          "GAME: intro film: the film could not be played", "Screen enter: Loader"}});
    cases.push_back({"layout cut short",
                     layout,
                     goodLayout.substr(0, goodLayout.size() / 2),
                     {"Screen enter: Video", "Opening screens/video/layout",
                      "GAME: intro film: its layout could not be read", "Screen enter: Loader"}});
    cases.push_back({"bent sound header",
                     film,
                     testsupport::BentSoundFilm(good),
                     {"Screen enter: Video", testsupport::kBentSoundLine, "GAME: intro film: the film has ended",
                      "Screen enter: Loader"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(RepackMain(c.entry, c.bytes));
        fs::remove_all(m_root + "/data");
        fs::create_directories(m_user);
        apptest::ProgramRun run = Run();
        // Unplayable, the film would have kept the screen until a skip.
        ASSERT_TRUE(WaitForLog("Screen enter: Loader", 120)) << Log();
        ASSERT_TRUE(WaitForLog("Screen enter: MainMenu", 120)) << Log();
        Close(run);
        const std::string log = Log();
        std::size_t at = 0;
        for (const std::string& line : c.lines) {
            const std::size_t found = log.find(line, at);
            EXPECT_NE(found, std::string::npos) << line << " (in order)\n" << log;
            if (found != std::string::npos)
                at = found;
        }
    }
}
