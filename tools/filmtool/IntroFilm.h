#pragma once

// The game's intro film, made from the game's own pictures: the sky and sea
// of the main menu, three islands rising out of the sea one after another
// and bobbing, then the maker's star logo popping in with sparkles; the sound
// is a sea wash with a chime for each island and a chord for the logo. The
// film is small (kWidth x kHeight, kFramesPerSecond) and the game stretches
// it to the screen.
//
// `content` is the content folder (the pictures are read from it). The same
// pictures give the same bytes: content/video/intro.ogv is this output.

#include <cstdint>
#include <string>
#include <vector>

namespace FilmTool {

constexpr int kWidth = 384;
constexpr int kHeight = 288;
constexpr int kFramesPerSecond = 20;
constexpr int kFrames = 80;  // 4 s
constexpr int kSampleRate = 22050;

// An RGBA picture, bytes R, G, B, A per pixel.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

[[nodiscard]] bool LoadPicture(const std::string& path, Picture& out, std::string& error);

// The pictures the film is made of, read from the content folder.
struct IntroPictures {
    Picture sky;
    Picture islands[3];
    Picture logo;
    Picture sparkle;
};

[[nodiscard]] bool LoadIntroPictures(const std::string& content, IntroPictures& out, std::string& error);

// Frame `index` of the film: kWidth x kHeight pixels, bytes R, G, B.
std::vector<uint8_t> ComposeIntroFrame(const IntroPictures& pictures, int index);

// The whole soundtrack, mono samples at kSampleRate in -1..1.
std::vector<float> IntroSound();

// The encoded film (Ogg Theora with Vorbis sound).
[[nodiscard]] bool MakeIntroFilm(const std::string& content, std::vector<uint8_t>& out, std::string& error);

}  // namespace FilmTool
