/*
 * Checks when a sound mutator plays its sample, when it stays silent and how it is written. The
 * fixture installs a global sound host whose table maps names to sample ids and whose manager
 * records the ids it is asked to play. Playing therefore shows up as an entry in the shared list
 * that the tests read after adding mutators or stepping the object.
 */
#include "sources/opal/Animation/mutators/framework/MutatorPlaySound.h"

#include <gtest/gtest.h>

#include <vector>

#include "sources/opal/sound/SoundHost.h"
#include "sources/opal/sound/SoundNoSound.h"
#include "tests/sources/opal/Animation/mutators/framework/MutatorTimeline.h"
#include "tests/support/opal/TestSoundHost.h"

using namespace OpalAnimation;

namespace {

// The silent manager, noting which samples were asked for.
class NotingSounds : public Opal::SoundManager_NoSound {
public:
    // Records the id instead of making a sound, so tests can compare both which samples played and
    // how often.
    void PlaySample(int id) override { played.push_back(id); }
    std::vector<int> played;
};

class SoundTest : public mutator_test::MutatorTimeline {
protected:
    void SetUp() override
    {
        // The base setup registers the mutators; without it Parse could not create a playSound.
        MutatorTimeline::SetUp();
        host.soundManager = &sounds;
        // "click" is the playable sample; "huge" has an id that must be refused.
        host.samples = {{"click", 3}, {"huge", 300}};
        Opal::SetSoundHost(&host);
        child = new DisplayObject();
        child->SetName("child");
        object.AddChild(child, true);
    }
    // The global host points at a fixture member, so it is unset before that member is destroyed.
    void TearDown() override { Opal::SetSoundHost(nullptr); }

    NotingSounds sounds;
    testsupport::TestSoundHost host;
    DisplayObject* child = nullptr;
};

}  // namespace

TEST_F(SoundTest, PlaysAtStartOrWhenItsDelayIsUsedUpWithoutHoldingTheList)
{
    // A delay of 0.25 is used up exactly in step 1, while 0.6 is passed only in step 3, at 0.75.
    const struct {
        const char* xml;
        int stepOfPlay;  // 0: at start
    } cases[] = {
        {"<playSound name='click'/>", 0},
        {"<playSound name='click' delay='-1'/>", 0},
        {"<playSound name='click' delay='0.25'/>", 1},
        {"<playSound name='click' delay='0.6'/>", 3},
        {"<playSound name='click' delay='child_width' target='child'/>", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        sounds.played.clear();
        journal.clear();
        Add(c.xml);
        AddScripted("beside", {kMutatorRunning});
        int step = 0;
        // The limit of ten steps ends the loop if the sound never plays.
        while (sounds.played.empty() && step < 10) {
            object.Update(kStep);
            ++step;
        }
        EXPECT_EQ(sounds.played, std::vector<int>{3});
        EXPECT_EQ(step, c.stepOfPlay == 0 ? 0 : c.stepOfPlay);
        object.ClearMutators(false);
    }
}

TEST_F(SoundTest, NothingPlaysWithoutLibraryKnownNameValidIdOrTarget)
{
    // Without a library the name cannot be looked up, even though "click" is known.
    object.AddMutator(std::make_unique<MutatorPlaySound>(nullptr, "click", 0.0f), false);
    Add("<playSound name='nobody'/>");
    Add("<playSound name='huge'/>");
    Add("<playSound name='click' target='missing'/>");
    object.Update(kStep);
    EXPECT_TRUE(sounds.played.empty());
    // The same call with a library plays at once, which shows that the silence before came from
    // the inputs and not from the setup.
    object.AddMutator(std::make_unique<MutatorPlaySound>(&library, "click", 0.0f), false);
    EXPECT_EQ(sounds.played, std::vector<int>{3});
}

TEST_F(SoundTest, WrittenWithItsDelayAndTargetOnlyWhenGiven)
{
    EXPECT_NE(Written(*Parse("<playSound name='a'/>")).find("<playSound name=\"a\"/>"), std::string::npos);
    MutatorPlaySound coded(&library, "b", 0.5f);
    EXPECT_NE(Written(coded).find("<playSound name=\"b\" delay=\"0.500000\"/>"), std::string::npos);
    // The attributes come out in a fixed order, whatever their order in the source, and a delay
    // read from a document keeps its text.
    EXPECT_NE(Written(*Parse("<playSound name='a' target='t' delay='x'/>")).find("name=\"a\" delay=\"x\" target=\"t\""),
              std::string::npos);
}
