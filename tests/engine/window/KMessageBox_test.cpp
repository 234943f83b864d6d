/*
 * Checks how KSystem::showMessageBox turns a presenter's answer into a result, with a fake
 * presenter that shows nothing. A test puts the answer in g_answer, the fake notes the labels it
 * was given in g_labels, and the result must come back both as the return value and through the
 * listener. The fixture installs the fake before a test and takes it out after it, as the
 * presenter is shared by the whole process.
 */
#include "engine/window/KMessageBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

int g_answer = 0;
std::vector<std::string> g_labels;

int fakeDialog(const char*, const char*, const char* const* labels, int count)
{
    // Copied into strings, so that the labels can be compared after the call has returned.
    g_labels.assign(labels, labels + count);
    return g_answer;
}

struct Listener : KMessageBoxListener {
    // A value no case expects, so a listener that was never called fails the comparison.
    int result = -100;
    void onMessageBoxResult(int r) override { result = r; }
};

class MessageBox : public ::testing::Test {
protected:
    void SetUp() override { KSystem::setMessageBoxPresenter(&fakeDialog); }
    void TearDown() override { KSystem::setMessageBoxPresenter(nullptr); }
};

TEST_F(MessageBox, ResultOfThePressedButton)
{
    struct Case {
        const char* name;
        const char* second;
        const char* third;
        int answer;
        int result;
        size_t buttons;
    };
    // The answer is an index into the buttons shown, the result names the argument: with OK and
    // Later only, answer 1 is Later, whose result stays 2.
    const Case cases[] = {
        {"one button", nullptr, nullptr, 0, 0, 1},
        {"closed without a button", "No", nullptr, -1, 0, 2},
        {"could not be shown", "No", nullptr, -2, -1, 2},
        {"second", "No", nullptr, 1, 1, 2},
        {"third of three", "No", "Later", 2, 2, 3},
        {"third without a second keeps its result", nullptr, "Later", 1, 2, 2},
        {"an answer out of range counts as not shown", nullptr, nullptr, 5, -1, 1},
    };
    for (const Case& c : cases) {
        g_answer = c.answer;
        Listener listener;
        EXPECT_EQ(KSystem::showMessageBox(&listener, "Title", "Text", "OK", c.second, c.third), c.result) << c.name;
        EXPECT_EQ(listener.result, c.result) << c.name;
        EXPECT_EQ(g_labels.size(), c.buttons) << c.name;
        EXPECT_EQ(g_labels[0], "OK") << c.name;
    }
}

TEST_F(MessageBox, WorksWithoutListener)
{
    g_answer = 1;
    EXPECT_EQ(KSystem::showMessageBox(nullptr, nullptr, nullptr, "Yes", "No", nullptr), 1);
}

// A run that nobody watches: no box waits; its text goes to standard
// error (and the log), the box counts as closed and as unanswered.
TEST_F(MessageBox, AnUnattendedRunShowsNoBoxAndCountsIt)
{
    g_answer = 1;
    g_labels.clear();
    // The count runs on for the whole process, so only its growth is compared.
    const int before = KSystem::unansweredMessageBoxes();
    KSystem::setMessageBoxesUnattended("Prog");
    Listener listener;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(KSystem::showMessageBox(&listener, "Title", "The text", "OK", "No", nullptr), 0);
    // An empty title is left out together with its colon.
    EXPECT_EQ(KSystem::showMessageBox(nullptr, "", "Untitled", "OK", nullptr, nullptr), 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Ends the unattended mode, so that the last call below reaches the fake again and returns its
    // answer 1.
    KSystem::setMessageBoxesUnattended(nullptr);
    EXPECT_EQ(err,
              "Prog: a message box nobody can answer ends the run: Title: The text\n"
              "Prog: a message box nobody can answer ends the run: Untitled\n");
    EXPECT_EQ(listener.result, 0);
    EXPECT_TRUE(g_labels.empty()) << "nothing was shown";
    EXPECT_EQ(KSystem::unansweredMessageBoxes(), before + 2);

    EXPECT_EQ(KSystem::showMessageBox(nullptr, "Title", "Text", "OK", "No", nullptr), 1) << "shown again";
    EXPECT_EQ(KSystem::unansweredMessageBoxes(), before + 2);
}

}  // namespace
