#pragma once

// Small sound files made in memory, so no binary fixture is committed. Tones
// are sine waves at half scale; every file stays well under 50 KB for the
// lengths the tests use (a second of mono at 22050 Hz is 44 KB as WAV).

#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<unsigned char>;

enum class ToneFormat { Wav, Ogg, Mp3 };

// A sine tone of `hertz` for `seconds` at `rate`, mono or stereo. Empty when
// libsndfile cannot write the format.
Bytes makeTone(ToneFormat format, double hertz, double seconds, int rate = 22050, int channels = 1);

// A ProTracker-style module ("M.K.", four channels, one pattern) that plays a
// looped square-wave sample on channel 1 for 16 rows at speed 3 (0.96 s).
Bytes makeModule();

// Bytes that start like an Ogg page but hold nothing decodable.
Bytes makeGarbageOgg();

// Measures of one channel (0 left, 1 right) of interleaved stereo frames:
// rising zero crossings (a tone's frequency times its duration) and the
// root mean square level.
int risingZeroCrossings(const std::vector<float>& stereo, int channel);
double rmsLevel(const std::vector<float>& stereo, int channel);

// Writes bytes to a file; false when it cannot.
bool writeBytes(const std::string& path, const Bytes& bytes);

}  // namespace testsupport
