// The content's skeletal library, read as the game reads it: the main
// library imports the leaves of the "Plant" transition and their sounds.

#include <gtest/gtest.h>

#include <string>

#include "engine/files/KPathRules.h"
#include "platform/skeletal/SkelData.h"
#include "sources/opal/Animation/spine/SpineMovie.h"
#include "sources/opal/sound/SoundNoSound.h"
#include "tests/sources/opal/Animation/spine/SpineTestWorld.h"
#include "tests/support/opal/TestSoundHost.h"

namespace {

// Plays the two leaf movies out of the real content folder, so it checks shipped data along with
// the reader. Set-up points the path rules at that folder and installs a sound host before the
// test opens the repository. The movies and the samples are then both asked of the one loaded
// library, and the log is searched last.
class SkeletalContentTest : public spine_test::SpineWorld {
protected:
    void SetUp() override
    {
        SpineWorld::SetUp();
        const std::string content = std::string(VELTRA_SOURCE_DIR).append("/content");
        // Set after the base set-up, so that nothing done there can override this folder.
        KPathRules::setGameFolder(content.c_str());
        host.soundManager = &sounds;
        host.musicManager = &music;
        Opal::SetSoundHost(&host);
    }
    void TearDown() override
    {
        // The library goes while the sound host is still installed. The host pointer is cleared
        // before the members it points at are destroyed.
        library.reset();
        Opal::SetSoundHost(nullptr);
        SpineWorld::TearDown();
    }

    Opal::SoundManager_NoSound sounds;
    Opal::MusicManager_NoSound music;
    testsupport::TestSoundHost host;
};

TEST_F(SkeletalContentTest, TheMainLibraryHoldsBothLeafMoviesWithTheirScenesAndSounds)
{
    ASSERT_TRUE(library->OpenRepository("properties/resources"));
    library->Load(true);
    for (const char* name : {"Fadder1", "Fadder2"}) {
        SCOPED_TRACE(name);
        // The cast gives null both for an unknown name and for an object of another type, so the
        // next check covers both.
        auto* movie = dynamic_cast<OpalAnimation::SpineMovie*>(library->GetDisplayObject(name));
        ASSERT_NE(nullptr, movie);
        ASSERT_NE(nullptr, movie->GetSkeleton());
        EXPECT_EQ("skeletal/leaves.atlas", movie->GetAtlasPath());
        EXPECT_FLOAT_EQ(1024.0f, movie->GetWidth());
        EXPECT_FLOAT_EQ(768.0f, movie->GetHeight());
        EXPECT_NE(nullptr, movie->GetSkeletonData()->findAnimation("TransitionIn"));
        EXPECT_NE(nullptr, movie->GetSkeletonData()->findAnimation("TransitionOut"));
        ASSERT_TRUE(movie->GotoAndPlay("TransitionOut", 0.0f, 0));
        movie->OnUpdate(0.5f);
        Render(*movie);
        EXPECT_EQ(1u, device.draws.size());  // every leaf from one page, one blend mode
    }
    // Zero is a valid sample index; only a negative one means the name was not found.
    EXPECT_GE(library->GetSample("UI_LEAVES_APPEAR"), 0);
    EXPECT_GE(library->GetSample("UI_LEAVES_OUT"), 0);
    EXPECT_FALSE(log.contains("SpineMovie"));  // nothing of the movies failed
    EXPECT_FALSE(log.contains("skeletal/"));
}

}  // namespace
