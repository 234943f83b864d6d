/*
 * Drives the intro film's screen by direct calls and checks what it shows and how it leaves. The
 * subtitle test builds a small tree by hand and reads visibility back. The skip test fires
 * competing inputs at a screen that was never initialised, and the last test writes a layout and a
 * film into a temporary game folder and updates the screen until the log gives a reason for
 * leaving. Both leaving tests count log lines by their shared prefix, so the log is the evidence
 * that the screen left once.
 */
#include "game/startup/VideoScreen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/files/KPathRules.h"
#include "tests/game/screens/ScreenSupport.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/temp/TempFolder.h"
#include "tests/support/video/DamagedFilms.h"
#include "tests/support/wait/StateWait.h"

namespace {

// A null type adds a plain node that only has a name. The returned pointer is for later checks;
// nothing here deletes it.
OpalAnimation::DisplayObject* Add(OpalAnimation::DisplayObject* parent, const char* name, const char* type)
{
    auto* child = new OpalAnimation::DisplayObject;
    child->SetName(name);
    if (type != nullptr)
        child->AddTypeName(type);
    parent->AddChild(child, true);
    return child;
}

}  // namespace

TEST(VideoScreen, SubtitlesChosenByLanguage)
{
    struct Case {
        const char* language;
        bool en;
        bool de;
        bool fallback;
    };
    // "DE" must find the node named "de", so the match ignores case. "fr" has no node at all,
    // which is what brings up "default".
    const Case cases[] = {{"en", true, false, false}, {"DE", false, true, false}, {"fr", false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        screens_test::TestApp app;
        VideoScreen screen;
        OpalAnimation::DisplayObject* en = Add(&screen, "EN", "Subtitles");
        // Has no Subtitles type itself, but holds "de" one level down, so the search has to go
        // below the screen's direct children.
        OpalAnimation::DisplayObject* text = Add(&screen, "Text", nullptr);
        OpalAnimation::DisplayObject* fallback = Add(text, "default", nullptr);
        OpalAnimation::DisplayObject* de = Add(text, "de", "Subtitles");
        // For "en" this node matches as well as the first one, apart from case, and must still
        // stay hidden.
        OpalAnimation::DisplayObject* again = Add(&screen, "en", "Subtitles");
        // Hidden beforehand, so that seeing it in the "fr" case proves the call turned it on.
        fallback->SetVisible(false);
        screen.FlushPending();
        screen.ChooseSubtitles(c.language);
        EXPECT_EQ(en->IsVisibleInTree(), c.en);
        EXPECT_FALSE(again->IsVisibleInTree());  // only the first match
        EXPECT_EQ(de->IsVisibleInTree(), c.de);
        EXPECT_EQ(fallback->IsVisibleInTree(), c.fallback);
    }
}

// A key, a click and Exit each skip the film; whichever comes first, the
// screen leaves once (a second pop would take the screen below with it).
TEST(VideoScreen, AKeyAClickOrExitSkipsItOnce)
{
    const struct {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*press)(VideoScreen&);
        const char* line;
    } cases[] = {
        {"key", [](VideoScreen& s) { s.KeyDown(32); }, "GAME: intro film: skipped by a key"},
        {"click", [](VideoScreen& s) { s.MouseDown(10, 10, 0, 1); }, "GAME: intro film: skipped by a click"},
        {"Exit", [](VideoScreen& s) { s.OnButtonClickedByName("Exit"); }, "GAME: intro film: skipped by Exit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        screens_test::TestApp app;
        testsupport::LogCapture log;
        VideoScreen screen;
        // The case's own input comes first, then all three kinds follow. For "key" that makes two
        // key presses, a click and Exit, and still one line in the log.
        c.press(screen);
        screen.KeyDown(13);
        screen.MouseDown(0, 0, 0, 1);
        screen.OnButtonClickedByName("Exit");
        EXPECT_EQ(log.count(c.line), 1);
        // Counting the bare prefix also catches a second exit that gives a different reason.
        EXPECT_EQ(log.count("GAME: intro film:"), 1) << log.text();
    }
}

namespace {

// Reads in binary so the film's bytes stay unchanged. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The screen's layout and its film in a game folder of the test's own.
class VideoScreenGameFolder {
public:
    // The old folder is copied into a string before the body replaces it, so the destructor can
    // put it back. That happens before m_folder is destroyed, since members go after the
    // destructor's body.
    VideoScreenGameFolder() : m_previous(KPathRules::getGameFolder().c_str())
    {
        std::filesystem::create_directories(m_folder / "screens/video");
        KPathRules::setGameFolder(m_folder.c_str());
    }
    ~VideoScreenGameFolder() { KPathRules::setGameFolder(m_previous.c_str()); }
    VideoScreenGameFolder(const VideoScreenGameFolder&) = delete;
    VideoScreenGameFolder& operator=(const VideoScreenGameFolder&) = delete;

    // Replaces an existing file. The subfolder must be there already, and the constructor makes
    // only screens/video; a failed write is not reported.
    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(m_folder / name, std::ios::binary | std::ios::trunc) << bytes;
    }
    void Remove(const std::string& name) const { std::filesystem::remove(m_folder / name); }

private:
    TempFolder m_folder{"videoscreen"};
    std::string m_previous;
};

}  // namespace

// A film that cannot be played, or a layout that cannot be read, sends the
// screen on by itself at once, and the log says why; a good film leaves
// when it has ended. A cut layout has no Skip either, so nothing else would.
TEST(VideoScreen, AFilmThatCannotPlayOrALayoutThatCannotBeReadLeavesByItself)
{
    const std::string layout =
        "<Stage><VideoMovie name='Video' video='screens/video/film.ogv'/>"
        "<Button name='Exit' size='130,44'/></Stage>";
    const std::string good = ReadAll(std::string(VELTRA_FIXTURES) + "/video/flat.ogv");
    struct Case {
        std::string name;
        std::string layout;
        // When empty, no film file is written, and the layout then names a film that is not there.
        std::optional<std::string> film;
        std::vector<std::string> lines;
    };
    std::vector<Case> cases;
    for (const testsupport::DamagedFilm& film : testsupport::UnplayableFilms(good))
        cases.push_back({film.name, layout, film.bytes, {film.line, "GAME: intro film: the film could not be played"}});
    // The layout has 107 characters, so the first 53 are kept. They end inside the video
    // attribute, right after "screens/video/", which leaves an unfinished tag and no Exit button.
    cases.push_back({"layout cut short",
                     layout.substr(0, layout.size() / 2),
                     good,
                     {"Opening screens/video/layout", "GAME: intro film: its layout could not be read"}});
    cases.push_back({"good film", layout, good, {"GAME: intro film: the film has ended"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screens_test::TestApp app;
        VideoScreenGameFolder game;
        game.Write("screens/video/layout.xml", c.layout);
        if (c.film)
            game.Write("screens/video/film.ogv", *c.film);
        // Starts before OnInit, so that lines logged while the layout and film are opened are
        // caught too.
        testsupport::LogCapture log;
        // Declared after the folder and the log, so it is destroyed before both.
        VideoScreen screen;
        screen.OnInit();
        // Running out of time is no failure by itself: the loop just ends, and the checks below
        // fail with the log's text. Each round gives the screen 10 ms of its own time and sleeps 5
        // ms.
        const auto deadline = testsupport::StateDeadline();
        while (!log.contains("GAME: intro film:") && std::chrono::steady_clock::now() < deadline) {
            screen.Update(0.01f);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        for (const std::string& line : c.lines)
            EXPECT_TRUE(log.contains(line)) << line << "\n" << log.text();
        // Once, however many updates follow.
        for (int i = 0; i < 3; ++i)
            screen.Update(0.01f);
        EXPECT_EQ(log.count("GAME: intro film:"), 1) << log.text();
        screen.OnCleanup();
    }
}
