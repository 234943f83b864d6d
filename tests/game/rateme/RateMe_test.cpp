/*
 * Drives the RateMe singleton through posted events and checks the prompts, the saved counts and
 * the page it opens. Rules and state are files in a temporary folder, and the install age and page
 * opener are replaced by hooks on globals. Tests that write rules do so before the first Rate()
 * call; destroying the instance stands for the end of a run, after which only the state file
 * carries the counts on.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "game/rateme/RateMe.h"
#include "sources/opal/shell/UpdateFrameScope.h"
#include "sources/opal/properties/PropertiesParser.h"
#include "tests/support/log/LogCapture.h"
#include "tests/support/temp/TempFolder.h"

namespace {

// The hooks capture nothing and work on these globals, so SetUp has to reset them for each test.
int g_days = 0;
std::vector<std::string> g_opened;
bool g_openerWorks = true;

class RateMeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_days = 0;
        g_opened.clear();
        g_openerWorks = true;
        RateMe::SetFilePaths(rules, state);
        RateMe::SetDaysInstalledSource([] { return g_days; });
        RateMe::SetPageOpener([](const char* address) {
            g_opened.push_back(address);
            return g_openerWorks;
        });
    }
    void TearDown() override
    {
        // The instance goes first, while the fixture its prompt callback points to and the
        // temporary folder still exist.
        RateMe::DestroyInstance();
        RateMe::SetFilePaths("", "");
        RateMe::SetDaysInstalledSource(nullptr);
        RateMe::SetPageOpener(nullptr);
    }

    // The unnamed stream closes at the end of the statement, so the rules are on disk before the
    // next call.
    void WriteRules(const std::string& json) { std::ofstream(rules) << json; }
    // Fetched anew each time, because a reference kept across DestroyInstance would dangle.
    RateMe& Rate() { return *RateMe::GetInstance(); }
    // Counts the prompts of the current screen.
    void CountPrompts()
    {
        // The callback belongs to the current instance; after DestroyInstance it must be set
        // again.
        Rate().SetPromptCallback([this] { ++prompts; });
    }
    // The saved state file's integer.
    int Saved(const char* key)
    {
        Opal::Properties saved;
        Opal::PropertiesParser parser(&saved);
        // An absent key gives 0 and an unreadable file -999, so a file that was never written
        // cannot pass for a count of zero.
        return parser.ParsePropertiesFile(state) ? saved.GetIntegerOr(key, 0) : -999;
    }

    // Members are initialised in this order, and both paths are built from temp, so it has to stay
    // first.
    TempFolder temp{"rateme"};
    std::string rules = temp / "rules.json";
    std::string state = temp / "rateme.json";
    int prompts = 0;
};

// A once-per-run event counts once per run, however often it is posted.
TEST_F(RateMeTest, GameStartCountsOncePerRun)
{
    // GameStart is not listed here and still counts once, TownEnter does so through this rule, and
    // GameTargetComplete counts every post.
    WriteRules(R"({"once": {"set": ["TownEnter"]}})");
    for (int i = 0; i < 3; ++i) {
        Rate().PostEvent("GameStart");
        Rate().PostEvent("townenter");
        Rate().PostEvent("GameTargetComplete");
    }
    EXPECT_EQ(Rate().GetStateValue("GameStart"), 1);
    EXPECT_EQ(Rate().GetStateValue("TownEnter"), 1);
    EXPECT_EQ(Rate().GetStateValue("GameTargetComplete"), 3);
    RateMe::DestroyInstance();
    Rate().PostEvent("GameStart");
    EXPECT_EQ(Rate().GetStateValue("GameStart"), 2) << "a new run counts it again";
    EXPECT_EQ(Saved("GameStart"), 2);
    EXPECT_EQ(Saved("GameTargetComplete"), 3);
}

// A trigger fires when its value lies within 0.01 of 1.
TEST_F(RateMeTest, TriggersFireNearOne)
{
    // The state file is fresh for each case, so the one post makes Event 1 before the triggers are
    // tried. A value of 2 does not fire although it is not zero, 1.009 is 0.009 away and fires,
    // 1.02 is 0.02 away and does not. An unknown name counts as 0, so "Unknown + 1" gives 1.
    const struct {
        const char* formula;
        bool fires;
    } cases[] = {
        {"0.995", true},
        {"1.02", false},
        {"2", false},
        {"", false},
        {"1", true},
        {"1.009", true},
        {"0", false},
        {"Event", true},
        {"Event >= 2", false},
        {"event == 1 && HasInternet", true},
        {"DaysInstalled", false},
        {"Unknown + 1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        WriteRules(std::string(R"({"triggers": [")") + c.formula + R"("]})");
        prompts = 0;
        CountPrompts();
        Rate().PostEvent("Event");
        EXPECT_EQ(prompts, c.fires ? 1 : 0);
        RateMe::DestroyInstance();
        // Without this the next case would load Event as 1 and raise it to 2, and the formula
        // "Event" would no longer fire.
        std::remove(state.c_str());
    }
}

TEST_F(RateMeTest, DaysInstalledComesFromTheInstallDay)
{
    WriteRules(R"({"triggers": ["DaysInstalled >= 3"]})");
    CountPrompts();
    g_days = 2;
    Rate().PostEvent("Event");
    EXPECT_EQ(prompts, 0);
    // The same instance sees the new day, so the source is asked again after the first post.
    g_days = 3;
    Rate().PostEvent("Event");
    EXPECT_EQ(prompts, 1);
}

// Only the first true trigger fires, once.
TEST_F(RateMeTest, OnlyTheFirstTrueTriggerFires)
{
    // The first formula is false and the other two are both true at this post, so a second prompt
    // would show that the search went on.
    WriteRules(R"({"triggers": ["0", "Event == 1", "1"]})");
    CountPrompts();
    Rate().PostEvent("Event");
    EXPECT_EQ(prompts, 1);
}

// Rated or refused for good: no prompt ever, but events still count.
TEST_F(RateMeTest, AnAnswerStopsThePrompts)
{
    WriteRules(R"({"triggers": ["1"]})");
    CountPrompts();
    Rate().SetAppRated();
    Rate().PostEvent("GameStart");
    Rate().PostEvent("Event");
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(Saved("AppRated"), 1);
    EXPECT_EQ(Saved("Event"), 1);
    RateMe::DestroyInstance();
    // Removes the saved AppRated, so that in the second half NeverRate alone has to hold the
    // prompts back.
    std::remove(state.c_str());

    CountPrompts();
    Rate().SetNeverRate();
    Rate().PostEvent("Event");
    EXPECT_EQ(prompts, 0);
    EXPECT_EQ(Saved("NeverRate"), 1);

    Rate().Later();
    Rate().Later();
    EXPECT_EQ(Saved("LaterCount"), 2);
}

// A trigger without a screen to prompt leaves "RatePending" in the saved
// state; a later firing with a callback removes it.
TEST_F(RateMeTest, ATriggerWithoutAPromptLeavesItPending)
{
    // In the first run Event becomes 1 with no callback set, which saves RatePending. In the
    // second run Event is still 1 from the file, so both triggers hold when "Other" is posted, yet
    // only one prompt comes.
    WriteRules(R"({"triggers": ["RatePending == 1", "Event == 1"]})");
    Rate().PostEvent("Event");
    EXPECT_EQ(Saved("RatePending"), 1);
    RateMe::DestroyInstance();
    CountPrompts();
    Rate().PostEvent("Other");
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(Rate().GetStateValue("RatePending"), 0);
    // GetStateValue gives 0 for a missing entry too, so only the file itself shows that the entry
    // is gone.
    Opal::Properties saved;
    Opal::PropertiesParser parser(&saved);
    ASSERT_TRUE(parser.ParsePropertiesFile(state));
    EXPECT_EQ(saved.Integers().count("RatePending"), 0u) << "the entry is removed, not set to 0";
}

// The page: the first http(s) address under "linux", else under "default",
// else our own page; nothing else is ever opened.
TEST_F(RateMeTest, TheRatePageIsAWebAddressKeyedByThePlatform)
{
    const struct {
        const char* name;
        const char* rules;
        const char* page;
    } cases[] = {
        {"list", R"({"linux": ["file:///etc/passwd", "javascript:x", "https://a.example/r", "http://b"]})",
         "https://a.example/r"},
        {"one address", R"({"linux": "http://c.example/"})", "http://c.example/"},
        {"other platforms only", R"({"windows": ["https://w.example"], "default": "https://d.example"})",
         "https://d.example"},
        {"nothing usable", R"({"linux": ["ftp://x", "-n https://y"], "default": "xdg-open"})",
         RateMe::kDefaultRatePage},
        {"no rules", "not json", RateMe::kDefaultRatePage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRules(c.rules);
        g_opened.clear();
        EXPECT_EQ(std::string(Rate().GetRatePageAddress()), c.page);
        EXPECT_TRUE(Rate().OpenRatePage());
        ASSERT_EQ(g_opened.size(), 1u);
        EXPECT_EQ(g_opened[0], c.page);
        RateMe::DestroyInstance();
    }
    testsupport::LogCapture log;
    // The rules of the last case are still in place, so the default page is the one that fails to
    // open.
    g_openerWorks = false;
    EXPECT_FALSE(Rate().OpenRatePage());
    EXPECT_TRUE(log.contains("did not open"));
}

// A state file that does not read is kept aside and the counts start again.
TEST_F(RateMeTest, ADamagedStateFileIsKeptAside)
{
    WriteRules("{}");
    // The JSON stops after the comma. The readable 4 is not rescued: the next GameStart counts
    // from 0 to 1.
    std::ofstream(state) << "{ \"GameStart\": 4,";
    testsupport::LogCapture log;
    Rate().PostEvent("GameStart");
    EXPECT_EQ(Rate().GetStateValue("GameStart"), 1);
    EXPECT_TRUE(log.contains("does not read"));
    int kept = 0;
    if (DIR* d = opendir(temp.c_str())) {
        while (dirent* e = readdir(d))
            kept += std::string(e->d_name).rfind("rateme.json.bad-", 0) == 0;
        closedir(d);
    }
    EXPECT_EQ(kept, 1);
}

// Our shipped rules: a player who completed five targets on a later day is
// asked, and the page is ours.
TEST_F(RateMeTest, TheShippedRulesAskAfterFiveTargetsOnALaterDay)
{
    // Replaces the path from SetUp and must come before CountPrompts, which creates the instance.
    RateMe::SetFilePaths(std::string(VELTRA_SOURCE_DIR) + "/content/properties/rateme.json", state);
    CountPrompts();
    g_days = 1;
    for (int i = 0; i < 4; ++i)
        Rate().PostEvent("GameTargetComplete");
    EXPECT_EQ(prompts, 0);
    Rate().PostEvent("GameTargetComplete");
    EXPECT_EQ(prompts, 1);
    // The sixth target still meets five or more on the same day, so it is the answer "later" that
    // holds the prompt back.
    Rate().Later();
    Rate().PostEvent("GameTargetComplete");
    EXPECT_EQ(prompts, 1) << "asked again only later";
    EXPECT_EQ(std::string(Rate().GetRatePageAddress()), "https://example.com/veltra/rate");
}

}  // namespace

// Another thread reaching the prompt while a frame's update runs is caught;
// between frames any thread may.
TEST_F(RateMeTest, UseFromAnotherThreadWhileAFrameRunsIsCaught)
{
#if !defined(VELTRA_ASSERTS)
    GTEST_SKIP() << "checks are compiled out of this build";
#else
    // This style runs the binary again for the death test instead of going on in a forked copy,
    // which suits a statement that starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The scope outlives the join, so the other thread's call falls inside the frame. The abort
    // ends only the child process.
    EXPECT_DEATH(
        {
            const Opal::UpdateFrameScope frame;
            std::thread([] { (void)RateMe::GetInstance(); }).join();
        },
        "ASSERTION FAILED: the rating prompt is used on the update thread only");
    // No frame scope is open in this process, so the same use passes; the join finishes the post
    // before the count is read.
    std::thread([this] { Rate().PostEvent("GameStart"); }).join();
    EXPECT_EQ(Rate().GetStateValue("GameStart"), 1);
#endif
}
