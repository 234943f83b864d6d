/*
 * Checks how the gameplay music list picks, keeps and advances its track. A recording music
 * manager, installed through a test sound host, notes each play and fade in order, and the test
 * compares that log with the list's index and stream. The list is a singleton that outlives a
 * test, so the fixture resets it before and after.
 */
#include "game/gameplay/GameplayMusicList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sources/opal/sound/SoundNoSound.h"
#include "tests/support/opal/TestSoundHost.h"

namespace {

// Remembers a single playing stream, with -1 for silence; a test ends a track by setting playing
// to -1.
class RecordingMusic : public Opal::MusicManager_NoSound {
public:
    void PlayMusic(int id, bool, float) override
    {
        calls.push_back("play " + std::to_string(id));
        playing = id;
    }
    void FadeOutAll(float, bool) override
    {
        calls.push_back("fade all");
        playing = -1;
    }
    bool IsPlaying(int id) override { return id == playing; }
    std::vector<std::string> calls;
    int playing = -1;
};

class MusicListTest : public testing::Test {
protected:
    void SetUp() override
    {
        list.Reset();
        host.musicManager = &music;
        host.streams = {{"GAMEPLAY1", 11}, {"GAMEPLAY2", 12}, {"AMBIENT", 13}};
        Opal::SetSoundHost(&host);
    }
    void TearDown() override
    {
        // The host is a member of the fixture, so the global pointer to it must go before the
        // fixture does.
        Opal::SetSoundHost(nullptr);
        list.Reset();
    }
    testsupport::TestSoundHost host;
    RecordingMusic music;
    GameplayMusicList& list = GameplayMusicList::Get();
};

}  // namespace

TEST_F(MusicListTest, TheLevelNumberChoosesTheFirstTrackAndTheOthersFollow)
{
    // Level 7 plays from index 6 modulo 6, level 9 from 2.
    list.Play(7 - 1);
    EXPECT_EQ(list.GetIndex(), 0);
    EXPECT_STREQ(list.GetTrackName(list.GetIndex()), "GAMEPLAY1");
    EXPECT_EQ(list.GetStream(), 11);
    list.Play(9 - 1);
    EXPECT_EQ(list.GetIndex(), 2);
    EXPECT_EQ(list.GetStream(), 13);
    EXPECT_EQ(music.calls, (std::vector<std::string>{"fade all", "play 11", "fade all", "play 13"}));

    // The same track goes on; an ended one is followed by the next.
    music.calls.clear();
    list.Play(2);
    EXPECT_TRUE(music.calls.empty());
    list.Advance();
    EXPECT_TRUE(music.calls.empty()) << "still playing";
    music.playing = -1;
    list.Advance();
    EXPECT_EQ(list.GetIndex(), 3);
    EXPECT_EQ(list.GetStream(), 11);

    // Stopped: every entry starts its track afresh.
    list.Stop();
    EXPECT_EQ(list.GetStream(), -1);
    music.calls.clear();
    // The same track as before, yet after Stop it is faded and played anew.
    list.Play(3);
    EXPECT_EQ(music.calls, (std::vector<std::string>{"fade all", "play 11"}));
}
