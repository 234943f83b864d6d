/*
 * Sets up and takes down the process-wide audio state around each test. SetUp runs the base
 * fixture first because write() needs its folder, and tests may then change m_host or the device
 * switch to provoke failures.
 */
#pragma once

// A game folder holding small sound files, the null audio device and a test
// shell with a window: what every sound-manager test starts from.

#include <string>

#include "platform/audio/KAudio.h"
#include "tests/engine/files/FilesTestSupport.h"
#include "tests/support/audio/AudioFixtures.h"
#include "tests/support/opal/TestSoundHost.h"

namespace sound_test {

class SoundTest : public files_test::ResourceTest {
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        KAudio::selectOutput(KAudioOutputKind::Null);
        // This switch is global and an earlier test may have turned it off.
        KAudio::setNullDeviceAvailable(true);
        Opal::SetSoundHost(&m_host);
        using testsupport::ToneFormat;
        write("tone.wav", testsupport::makeTone(ToneFormat::Wav, 441, 1.0));
        write("beep.ogg", testsupport::makeTone(ToneFormat::Ogg, 441, 0.5));
        write("music/song.ogg", testsupport::makeTone(ToneFormat::Ogg, 441, 2.0));
        write("music/THEME.MP3", testsupport::makeTone(ToneFormat::Mp3, 441, 1.0));
        write("music/tune.mod", testsupport::makeModule());
        // The same module bytes as tune.mod, under an extension that does not tell the format.
        write("music/tune.bin", testsupport::makeModule());
        write("garbage.ogg", testsupport::makeGarbageOgg());
    }
    void TearDown() override
    {
        // The global host pointer leads into this fixture, so it is cleared before m_host is
        // destroyed.
        Opal::SetSoundHost(nullptr);
        ResourceTest::TearDown();
    }
    void write(const std::string& name, const testsupport::Bytes& bytes)
    {
        ASSERT_FALSE(bytes.empty()) << name;
        ASSERT_LT(bytes.size(), 50u * 1024) << name;
        files_test::writeFile(m_game + "/" + name, std::string(bytes.begin(), bytes.end()));
    }

    testsupport::TestSoundHost m_host;
};

}  // namespace sound_test
