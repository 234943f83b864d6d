/*
 * Checks the life of a movie control and of the subtitles tied to it. A movie read from a layout
 * is not started until its first Update, which opens the video; it then runs on real time until it
 * ends, is paused or is taken out of the tree. Tests that need playback to progress therefore loop
 * through UpdateUntil instead of counting steps, while subtitles without a movie are driven by the
 * seconds passed to Update.
 */
#include "game/controls/VideoMovie.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "sources/opal/video/OpalVideo.h"
#include "tests/game/controls/ControlsTestSupport.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/temp/TempFolder.h"
#include "tests/support/video/DamagedFilms.h"
#include "tests/support/wait/StateWait.h"

namespace {

std::string Fixture(const char* name)
{
    return std::string(VELTRA_FIXTURES) + "/video/" + name;
}

// Updates until `done` holds, for at most the state wait of real time (the
// player runs on the wall clock).
template <class Step, class Done>
bool UpdateUntil(Step step, Done done)
{
    const auto limit = testsupport::StateDeadline();
    // The condition is tested before the time limit, so a state reached by the last step still
    // counts as success.
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class VideoMovieTest : public controls_test::GameControlsTest {};

}  // namespace

// Each row gives the files that exist and the one that must win; a lambda stands in for the disk.
// With language de, intro_lang.ogg is followed by intro_lang_de.ogg, then intro_lang_en.ogg; with
// nothing found the result is empty.
TEST_F(VideoMovieTest, TheLanguageTrackIsTheWrittenPathThenTheLocalisedThenTheEnglishOne)
{
    struct Case {
        const char* language;
        std::set<std::string> files;
        const char* chosen;
    };
    const Case cases[] = {
        {"de", {"video/intro_lang.ogg", "video/intro_lang_de.ogg"}, "video/intro_lang.ogg"},
        {"de", {"video/intro_lang_de.ogg", "video/intro_lang_en.ogg"}, "video/intro_lang_de.ogg"},
        {"de", {"video/intro_lang_en.ogg"}, "video/intro_lang_en.ogg"},
        {"", {"video/intro_lang_en.ogg"}, "video/intro_lang_en.ogg"},
        {"fr", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " -> " + c.chosen);
        const KString chosen = ChooseLanguageTrack(
            "video/intro_lang.ogg", c.language, [&](const KString& path) { return c.files.count(path.c_str()) != 0; });
        EXPECT_EQ(chosen, c.chosen);
    }
    // An empty path stays empty even when the lookup accepts everything, so no suffix is added to
    // nothing.
    EXPECT_EQ(ChooseLanguageTrack("", "de", [](const KString&) { return true; }), "");
}

TEST_F(VideoMovieTest, AMoviePlaysToItsEndAndAClonePlaysOnItsOwnPlayer)
{
    auto movie = Read<VideoMovie>("<VideoMovie name='Video' video='" + Fixture("flat.ogv") + "' video_resize='true'/>");
    ASSERT_NE(movie, nullptr);
    movie->InitAll();
    EXPECT_FALSE(movie->IsFinished());
    movie->Update(0.01f);
    EXPECT_TRUE(movie->IsStarted());
    EXPECT_TRUE(movie->IsOpen());
    EXPECT_FALSE(movie->IsFinished());
    EXPECT_EQ(movie->GetPlayer()->GetWidth(), 64);

    // The copy is taken while the original is playing, which shows that neither the player nor the
    // started state is carried over.
    std::unique_ptr<OpalAnimation::DisplayObject> copy = movie->Clone(true);
    auto* clone = dynamic_cast<VideoMovie*>(copy.get());
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone->GetPlayer(), nullptr) << "a clone has a player of its own";
    EXPECT_NE(clone->GetPlayer(), movie->GetPlayer());
    EXPECT_FALSE(clone->IsStarted());
    clone->InitAll();

    ASSERT_TRUE(UpdateUntil([&] { movie->Update(0.01f); }, [&] { return movie->IsFinished(); }));
    EXPECT_EQ(RenderDraws(*movie), 0u) << "an ended video draws nothing";
    // The original has already ended here, so a clone sharing its position would be finished at
    // once.
    clone->Update(0.01f);
    EXPECT_FALSE(clone->IsFinished()) << "the clone starts from the beginning";
    ASSERT_TRUE(UpdateUntil([&] { clone->Update(0.01f); }, [&] { return clone->IsFinished(); }));
}

// A movie whose video cannot be played, or that names none, is finished at
// its first update, with the reason in the log: nothing waits for a film
// that never comes. Before that update it is not finished.
TEST_F(VideoMovieTest, AVideoThatCannotBePlayedIsFinishedAtTheFirstUpdate)
{
    TempFolder folder("movie");
    std::ifstream in(Fixture("flat.ogv"), std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), {});
    std::vector<testsupport::DamagedFilm> films = testsupport::UnplayableFilms(good);
    films.push_back({"no video named", std::nullopt, ""});
    for (std::size_t i = 0; i < films.size(); ++i) {
        const testsupport::DamagedFilm& film = films[i];
        SCOPED_TRACE(film.name);
        const std::string path = folder / ("film" + std::to_string(i) + ".ogv");
        if (film.bytes)
            std::ofstream(path, std::ios::binary) << *film.bytes;
        // An empty line marks the entry that names no video; for it the attribute is left out.
        const std::string video = *film.line != '\0' ? " video='" + path + "'" : "";
        // Capture starts before the layout is read, so messages from reading, init and the first
        // update are caught alike.
        testsupport::LogCapture log;
        auto movie = Read<VideoMovie>("<VideoMovie name='Video'" + video + "/>");
        ASSERT_NE(movie, nullptr);
        movie->InitAll();
        EXPECT_FALSE(movie->IsFinished());
        movie->Update(0.01f);
        EXPECT_TRUE(movie->IsStarted());
        EXPECT_FALSE(movie->IsOpen());
        EXPECT_TRUE(movie->IsFinished());
        EXPECT_TRUE(log.contains(film.line)) << log.text();
        EXPECT_EQ(RenderDraws(*movie), 0u);
    }
}

TEST_F(VideoMovieTest, PausingFreezesThePictureAndRemovalClosesIt)
{
    auto parent = Read("<DisplayObject><VideoMovie name='Video' video='" + Fixture("long.ogv") + "'/></DisplayObject>");
    ASSERT_NE(parent, nullptr);
    parent->InitAll();
    auto* movie = dynamic_cast<VideoMovie*>(parent->FindChild("Video"));
    ASSERT_NE(movie, nullptr);
    movie->Update(0.01f);
    // Playback must be under way first, or a clock stuck at 0 would pass for a paused one.
    ASSERT_TRUE(UpdateUntil([&] { movie->Update(0.01f); }, [&] { return movie->GetTime() > 0.05f; }));
    movie->SetPaused(true);
    const float frozen = movie->GetTime();
    // Real time passes here and game time in the Update below; the paused clock must follow
    // neither.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    movie->Update(0.05f);
    EXPECT_FLOAT_EQ(movie->GetTime(), frozen);
    EXPECT_TRUE(movie->IsPaused());
    movie->SetPaused(false);

    auto holder = Read("<DisplayObject/>");
    holder->AddChild(std::move(parent));
    OpalAnimation::DisplayObject* inner = holder->GetChildAt(0);
    // RemoveChild detaches the subtree without deleting it, so movie, which lives inside, can
    // still be asked before the delete.
    holder->RemoveChild(inner);
    EXPECT_FALSE(movie->IsStarted()) << "an ancestor taken out closes the video";
    delete inner;
}

TEST_F(VideoMovieTest, SubtitlesShowOneDueLinePerFrameInDocumentOrder)
{
    auto text = Read<Subtitles>(
        "<Subtitles name='en' text='-'><SubtitleList>"
        "<Subtitle time='0' text='first'/><Subtitle time='0.05' text='second'/>"
        "<Subtitle text='untimed'/><Subtitle time='-1' text='negative'/>"
        "<Subtitle time='0.5' text='third'/><Subtitle time='0.6' text=''/>"
        "</SubtitleList></Subtitles>");
    ASSERT_NE(text, nullptr);
    // Four of the six entries are kept: the one without a time and the one at -1 are dropped.
    ASSERT_EQ(text->GetLines().size(), 4u);
    text->InitAll();
    EXPECT_EQ(text->GetMovie(), nullptr);
    text->Update(0.0f);
    EXPECT_EQ(text->GetText(), "-") << "a line at 0 waits for a clock past 0";
    // The clock is now 0.1, past both 0 and 0.05, yet one Update shows one line; the second has to
    // wait for the next call, even though that adds no time.
    text->Update(0.1f);
    EXPECT_EQ(text->GetText(), "first");
    text->Update(0.0f);
    EXPECT_EQ(text->GetText(), "second") << "the second due line in the next frame";
    text->Update(0.5f);
    EXPECT_EQ(text->GetText(), "third");
    text->Update(0.1f);
    EXPECT_EQ(text->GetText(), "") << "an empty line clears the text";

    std::unique_ptr<OpalAnimation::DisplayObject> copy = text->Clone(true);
    auto* clone = dynamic_cast<Subtitles*>(copy.get());
    ASSERT_NE(clone, nullptr);
    clone->InitAll();
    clone->Update(0.1f);
    EXPECT_EQ(clone->GetText(), "first") << "Init starts the lines again";
}

// The subtitles sit inside Text, one level below the movie, so the name must be resolved from the
// screen and not among siblings. The movie names no video, as InitAll alone makes the link.
TEST_F(VideoMovieTest, SubtitlesFollowTheNamedMovieUnderTheScreen)
{
    auto screen = Read(
        "<DisplayObject name='_screen'><VideoMovie name='Video'/>"
        "<DisplayObject name='Text'><Subtitles name='en' video='Video'/></DisplayObject>"
        "</DisplayObject>");
    ASSERT_NE(screen, nullptr);
    screen->InitAll();
    auto* text = dynamic_cast<Subtitles*>(screen->FindChild("Text/en"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetMovie(), screen->FindChild("Video"));
}
