#pragma once

// Encodes a film into Ogg bytes: one Theora video stream (4:2:0) and one
// mono Vorbis sound stream, written in memory. The output depends only on
// the frames, the samples and the settings (fixed stream serial numbers, no
// encoder threads), so the same input gives the same bytes.
//
// Use: Begin, then AddFrame for every frame and AddSound for the samples (in
// any order and amount), then Finish. The pages of the two streams are
// interleaved by their end times, after the header pages of both, as
// players read them; the sound stream is the file's first, so that a sound
// reader that takes a file's first stream plays the film's sound.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace FilmTool {

struct FilmSettings {
    int width = 0;   // picture, a multiple of 16
    int height = 0;  // picture, a multiple of 16
    int framesPerSecond = 0;
    int videoQuality = 0;  // Theora quality 0..63
    int sampleRate = 0;
    float soundQuality = 0.0f;  // Vorbis quality -0.1..1
};

class OggFilmWriter {
public:
    OggFilmWriter();
    ~OggFilmWriter();
    OggFilmWriter(const OggFilmWriter&) = delete;
    OggFilmWriter& operator=(const OggFilmWriter&) = delete;

    // Sets up both encoders and writes their headers.
    [[nodiscard]] bool Begin(const FilmSettings& settings, std::string& error);
    // One frame of width x height pixels, bytes R, G, B per pixel, rows top
    // to bottom.
    [[nodiscard]] bool AddFrame(const std::vector<uint8_t>& rgb, std::string& error);
    // Mono samples in -1..1.
    [[nodiscard]] bool AddSound(const std::vector<float>& samples, std::string& error);
    // Ends both streams and hands over the whole file.
    [[nodiscard]] bool Finish(std::vector<uint8_t>& out, std::string& error);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace FilmTool
