// Writes the seed corpus of the audio fuzz target into the folder given as
// the only argument (fuzz/audio/make_seeds.sh runs it).

#include <cstdio>
#include <string>

#include "tests/support/audio/AudioFixtures.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_audio_seeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    using testsupport::ToneFormat;
    const bool ok = testsupport::writeBytes(folder + "/tone.wav", testsupport::makeTone(ToneFormat::Wav, 441, 0.05)) &&
                    testsupport::writeBytes(folder + "/tone.ogg", testsupport::makeTone(ToneFormat::Ogg, 441, 0.2)) &&
                    testsupport::writeBytes(folder + "/tone.mp3", testsupport::makeTone(ToneFormat::Mp3, 441, 0.2)) &&
                    testsupport::writeBytes(folder + "/tune.mod", testsupport::makeModule()) &&
                    testsupport::writeBytes(folder + "/garbage.ogg", testsupport::makeGarbageOgg());
    return ok ? 0 : 1;
}
