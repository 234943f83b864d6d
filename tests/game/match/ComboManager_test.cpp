/*
 * Drives ComboManager with registered events and simulated time, and compares the listener calls,
 * recorded as strings, with the expected sequence. Time passes only through Update, so the waits
 * between Register calls decide whether events join one run.
 */
#include "game/match/ComboManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ComboRecorder : public ComboListener {
public:
    void OnCombo(int id, int count, int, int, int required) override
    {
        events.push_back("combo " + std::to_string(id) + " " + std::to_string(count) + "/" + std::to_string(required));
    }
    void OnComboEnd(int id, int count, int, int) override
    {
        events.push_back("end " + std::to_string(id) + " " + std::to_string(count));
    }
    std::vector<std::string> events;
};

// Steps the manager by 0.1 s for `seconds`.
void Wait(ComboManager& m, float seconds)
{
    // The 0.001 margin absorbs float rounding in the summed t, which could otherwise add a step:
    // 1.0 s gives exactly ten updates.
    for (float t = 0.0f; t < seconds - 0.001f; t += 0.1f)
        m.Update(0.1f);
}

}  // namespace

TEST(ComboManager, MatchedSwapsWithinTheWindowCombineAndEndAfterIt)
{
    ComboRecorder rec;
    ComboManager m(&rec);
    for (int i = 0; i < 3; ++i) {
        m.Register(0, i, 1);
        Wait(m, 1.0f);
    }
    EXPECT_EQ(rec.events, (std::vector<std::string>{"combo 0 3/3"}));
    // The loop already waited 1.0 s after the third event, so the run ends within 1.6 s of
    // silence.
    Wait(m, 0.6f);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"combo 0 3/3", "end 0 3"}));
}

TEST(ComboManager, EventsFurtherApartThanTheWindowNeverCombine)
{
    ComboRecorder rec;
    ComboManager m(&rec);
    for (int i = 0; i < 5; ++i) {
        m.Register(0, 0, 0);
        Wait(m, 1.5f);
    }
    EXPECT_TRUE(rec.events.empty());
}

TEST(ComboManager, ARunReportsOnEveryEventFromTheRequiredOne)
{
    ComboRecorder rec;
    ComboManager m(&rec);
    for (int i = 0; i < 6; ++i) {
        m.Register(2, 0, 0);
        Wait(m, 0.5f);
    }
    EXPECT_EQ(rec.events, (std::vector<std::string>{"combo 2 5/5", "combo 2 6/5"}));
    m.Register(7, 0, 0);  // no such rule
    EXPECT_EQ(rec.events.size(), 2u);
}

TEST(ComboManager, NoEventCountsIntoARunBeforeCreationOrAReset)
{
    ComboRecorder rec;
    ComboManager m(&rec);
    m.Register(3, 0, 0);
    m.Register(3, 0, 0);
    m.Reset();
    m.Register(3, 0, 0);
    // Without the reset this would be the third event of rule 3 and report 3/3; instead it counts
    // as the first.
    EXPECT_TRUE(rec.events.empty());
    m.Register(3, 0, 0);
    m.Register(3, 0, 0);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"combo 3 3/3"}));
}
