/*
 * Composes a short intro film from six pictures and a synthesised sound track, then encodes both.
 * MakeIntroFilm loads the pictures, starts the writer, makes the whole sound in one go and then
 * feeds one frame and its slice of sound at a time. ComposeIntroFrame derives everything from the
 * frame index and paints back to front on a fresh Canvas, so frames do not depend on each other.
 * Picture and sound share the start times in the constants below, which keeps the chimes in step
 * with what appears. A failing step stops the work and leaves its reason in the error string.
 */
#include "tools/filmtool/IntroFilm.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/image/KImageBuffer.h"
#include "tools/filmtool/OggFilmWriter.h"

namespace FilmTool {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kVideoQuality = 40;
constexpr float kSoundQuality = 0.1f;

// Where the three islands stand (centre x, resting centre y, scale) and
// when each starts to rise, in seconds.
struct IslandPlace {
    double x, y, scale, start;
};
// Array order matters twice: it is the order of drawing, so the third island covers the other two
// where they overlap, and it pairs each island with its picture and its chime.
constexpr IslandPlace kIslands[3] = {{78.0, 196.0, 0.52, 0.15}, {306.0, 204.0, 0.52, 0.5}, {192.0, 226.0, 0.62, 0.85}};
constexpr double kRiseSeconds = 0.8;
// The last island starts at 0.85 s and needs 0.8 s, so it is at rest height by 1.65 s, just before
// the logo begins.
constexpr double kLogoStart = 1.7;
constexpr double kLogoSeconds = 0.6;
constexpr double kLogoScale = 0.56;

double Clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

// Cubic curve, fast at first and slow at the end: halfway through time it has covered 1 - 0.5³ =
// 0.875 of the way. Times before the start clamp to 0, which ComposeIntroFrame uses to skip
// islands not yet due.
double EaseOut(double t)
{
    const double u = 1.0 - Clamp01(t);
    return 1.0 - u * u * u;
}

// Overshoots a little past 1 and settles, as a popping badge does.
double EaseOutBack(double t)
{
    // Sets the overshoot. The curve runs from 0 at t = 0 to exactly 1 at t = 1 and peaks at about
    // 1.10 near t = 0.58.
    const double s = 1.7;
    const double u = Clamp01(t) - 1.0;
    return 1.0 + u * u * ((s + 1.0) * u + s);
}

// An RGB frame that starts black and has no alpha of its own; pictures are blended into it in call
// order, so later ones lie on top.
class Canvas {
public:
    Canvas() : m_rgb(static_cast<std::size_t>(kWidth) * kHeight * 3, 0) {}

    // Draws `p` centred on (cx, cy), scaled, with the given opacity: each
    // covered pixel samples the picture bilinearly and blends by its alpha.
    void Draw(const Picture& p, double cx, double cy, double scale, double opacity)
    {
        if (scale <= 0.0 || opacity <= 0.0)
            return;
        const double w = p.width * scale;
        const double h = p.height * scale;
        // The picture's box is rounded outwards and cut to the frame, so positions partly or
        // wholly outside need no special case; a box wholly outside gives an empty loop.
        const int x0 = std::max(0, static_cast<int>(std::floor(cx - w / 2)));
        const int x1 = std::min(kWidth, static_cast<int>(std::ceil(cx + w / 2)));
        const int y0 = std::max(0, static_cast<int>(std::floor(cy - h / 2)));
        const int y1 = std::min(kHeight, static_cast<int>(std::ceil(cy + h / 2)));
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                // Maps the pixel's centre back into the picture, where texel centres lie at whole
                // numbers after the final - 0.5. At scale 1 with the left edge at 0, pixel 0 gives
                // u = 0 and hits texel 0 exactly; at scale 2 it gives -0.25, between texel 0 and
                // the outside.
                const double u = (x + 0.5 - (cx - w / 2)) / scale - 0.5;
                const double v = (y + 0.5 - (cy - h / 2)) / scale - 0.5;
                double texel[4];
                Sample(p, u, v, texel);
                // Combines the texel's alpha with the overall opacity: an opaque texel of 200 at
                // opacity 0.25 over 100 gives 100 * 0.75 + 200 * 0.25 = 125.
                const double a = texel[3] / 255.0 * opacity;
                if (a <= 0.0)
                    continue;
                uint8_t* out = &m_rgb[(static_cast<std::size_t>(y) * kWidth + x) * 3];
                for (int c = 0; c < 3; ++c)
                    out[c] = static_cast<uint8_t>(std::lround(out[c] * (1.0 - a) + texel[c] * a));
            }
        }
    }

    // Moves the pixels out, so the canvas must not be drawn on afterwards.
    std::vector<uint8_t> Take() { return std::move(m_rgb); }

private:
    static void Sample(const Picture& p, double u, double v, double texel[4])
    {
        const double fu = std::floor(u);
        const double fv = std::floor(v);
        const double du = u - fu;
        const double dv = v - fv;
        for (int c = 0; c < 4; ++c)
            texel[c] = 0.0;
        // Visits the 2 x 2 neighbours: bit 0 of k picks the column, bit 1 the row. Neighbours
        // outside the picture add nothing, not even alpha, so its borders fade out smoothly.
        for (int k = 0; k < 4; ++k) {
            const int sx = static_cast<int>(fu) + (k & 1);
            const int sy = static_cast<int>(fv) + (k >> 1);
            const double weight = ((k & 1) != 0 ? du : 1.0 - du) * ((k >> 1) != 0 ? dv : 1.0 - dv);
            if (sx < 0 || sy < 0 || sx >= p.width || sy >= p.height || weight == 0.0)
                continue;
            const uint8_t* s = &p.rgba[(static_cast<std::size_t>(sy) * p.width + sx) * 4];
            // Colour weighted by alpha, so that transparent edges do not
            // bleed their hidden colour.
            for (int c = 0; c < 3; ++c)
                texel[c] += s[c] * s[3] * weight;
            texel[3] += s[3] * weight;
        }
        // Divides the alpha weighting out again. Halfway between an opaque 200 and a fully
        // transparent texel, the sum is 200 * 255 * 0.5 and the alpha 127.5, which gives back 200.
        // With zero alpha the colours stay 0 and no division happens.
        if (texel[3] > 0.0)
            for (int c = 0; c < 3; ++c)
                texel[c] /= texel[3];
    }

    std::vector<uint8_t> m_rgb;
};

// A bell-like note: a few harmonics under a quick attack and a long decay.
void AddNote(std::vector<float>& out, double frequency, double start, double seconds, double loudness)
{
    const std::size_t first = static_cast<std::size_t>(start * kSampleRate);
    const std::size_t count = static_cast<std::size_t>(seconds * kSampleRate);
    for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        // Climbs from 0 over 6 ms, which avoids a click at the start, while the decay leaves about
        // 4 % after one second.
        const double envelope = std::min(1.0, t / 0.006) * std::exp(-t * 3.2);
        const double wave = std::sin(2 * kPi * frequency * t) + 0.35 * std::sin(2 * kPi * 2 * frequency * t) +
                            0.12 * std::sin(2 * kPi * 3 * frequency * t);
        out[first + i] += static_cast<float>(loudness * envelope * wave);
    }
}

}  // namespace

bool LoadPicture(const std::string& path, Picture& out, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    KImageBuffer image;
    // A file that cannot be opened yields no bytes, so it takes the same error path as one that
    // does not decode.
    if (bytes.empty() || !image.Decode(K_IMAGE_PNG, reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()))) {
        error = "cannot read the picture " + path;
        return false;
    }
    out.width = image.GetWidth();
    out.height = image.GetHeight();
    const std::size_t count = static_cast<std::size_t>(out.width) * out.height;
    out.rgba.resize(count * 4);
    const KPixelArray pixels = image.GetPixels();
    // Unpacks each pixel from the lowest byte up: 0x80332211 becomes 0x11, 0x22, 0x33, 0x80, the
    // last being the alpha that Canvas reads.
    for (std::size_t i = 0; i < count; ++i)
        for (int c = 0; c < 4; ++c)
            out.rgba[i * 4 + c] = static_cast<uint8_t>(pixels[i] >> (8 * c));
    return true;
}

bool LoadIntroPictures(const std::string& content, IntroPictures& out, std::string& error)
{
    const std::string menu = content + "/screens/mainmenu/images/";
    // The chain stops at the first picture that fails, so the error names that one; pictures
    // loaded before it stay filled in.
    return LoadPicture(menu + "background.png", out.sky, error) &&
           LoadPicture(menu + "island_01.png", out.islands[0], error) &&
           LoadPicture(menu + "island_02.png", out.islands[1], error) &&
           LoadPicture(menu + "island_03.png", out.islands[2], error) &&
           LoadPicture(content + "/screens/dovang/logo.png", out.logo, error) &&
           LoadPicture(menu + "sparkle.png", out.sparkle, error);
}

std::vector<uint8_t> ComposeIntroFrame(const IntroPictures& pictures, int index)
{
    const double t = static_cast<double>(index) / kFramesPerSecond;
    Canvas canvas;
    // The sky and sea fill the frame and draw slowly nearer.
    const double skyScale =
        std::max(static_cast<double>(kWidth) / pictures.sky.width, static_cast<double>(kHeight) / pictures.sky.height) *
        (1.04 + 0.04 * t / 4.0);
    canvas.Draw(pictures.sky, kWidth / 2.0, kHeight / 2.0, skyScale, 1.0);
    // Islands rise out of the sea, far ones first, then bob on the swell.
    for (int i = 0; i < 3; ++i) {
        const IslandPlace& place = kIslands[i];
        const double rise = EaseOut((t - place.start) / kRiseSeconds);
        if (rise <= 0.0)
            continue;
        // Each island is 0.3 of a cycle ahead of the one before, so they do not bob in unison.
        const double bob = 2.5 * std::sin(2 * kPi * (0.6 * t + 0.3 * i));
        // Starts 150 pixels low and closes the gap as rise nears 1. For the first island at 0.55
        // s, rise is 0.875, so it sits 18.75 pixels below its resting place, bob aside; it is
        // opaque from rise 2/3 on.
        const double y = place.y + (1.0 - rise) * 150.0 + bob;
        canvas.Draw(pictures.islands[i], place.x, y, place.scale, Clamp01(rise * 1.5));
    }
    // The logo pops in above them, then sparkles twinkle round it.
    const double pop = (t - kLogoStart) / kLogoSeconds;
    if (pop > 0.0) {
        canvas.Draw(pictures.logo, kWidth / 2.0, 84.0, kLogoScale * EaseOutBack(pop), Clamp01(pop * 2.0));
        constexpr double kSparkles[4][3] = {{-70, -40, 0.0}, {66, -30, 0.25}, {-58, 44, 0.5}, {72, 38, 0.75}};
        for (const auto& s : kSparkles) {
            // Sparkles begin half a pop after the logo and 0.2 s apart: at 2.0, 2.2, 2.4 and 2.6
            // s.
            const double phase = t - kLogoStart - kLogoSeconds * 0.5 - s[2] * 0.8;
            if (phase <= 0.0)
                continue;
            // Half a sine wave per cycle of about 0.77 s, so size and opacity swell from 0 and
            // return to it together.
            const double twinkle = std::sin(kPi * std::fmod(phase * 1.3, 1.0));
            canvas.Draw(pictures.sparkle, kWidth / 2.0 + s[0], 84.0 + s[1], 0.45 * twinkle, twinkle);
        }
    }
    return canvas.Take();
}

std::vector<float> IntroSound()
{
    const std::size_t count = static_cast<std::size_t>(kFrames) * kSampleRate / kFramesPerSecond;
    std::vector<float> out(count, 0.0f);
    // The sea: noise through a gentle low-pass, swelling and ebbing. The
    // noise is a fixed generator, so the sound is the same every time.
    uint32_t seed = 0x2545F491u;
    double low = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        // Relies on unsigned 32-bit wrap-around. The top 24 bits are then scaled to the range from
        // -1 up to, but not including, 1.
        seed = seed * 1664525u + 1013904223u;
        const double noise = static_cast<double>(seed >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
        low += (noise - low) * 0.06;
        const double t = static_cast<double>(i) / kSampleRate;
        // Begins at its low of 0.1, reaches 1.0 after 1.3 s and is back at 0.1 after 2.6 s.
        const double swell = 0.55 + 0.45 * std::sin(2 * kPi * (t / 2.6) - kPi / 2);
        // Fades in over the first 0.4 s and out over the last 0.5 s.
        const double fade = std::min(1.0, t / 0.4) * std::min(1.0, (count - i) / (0.5 * kSampleRate));
        out[i] += static_cast<float>(0.5 * low * swell * fade);
    }
    // A rising chime for each island (C major), a chord for the logo and a
    // high tinkle for the sparkles.
    const double chimes[3] = {523.25, 659.25, 783.99};
    for (int i = 0; i < 3; ++i)
        AddNote(out, chimes[i], kIslands[i].start + 0.25, 1.6, 0.16);
    for (const double f : {523.25, 659.25, 783.99, 1046.5})
        AddNote(out, f, kLogoStart + 0.1, 2.2, 0.1);
    for (int i = 0; i < 4; ++i)
        AddNote(out, 2093.0 * (i % 2 == 0 ? 1.0 : 1.25), kLogoStart + 0.4 + 0.2 * i, 0.6, 0.04);
    // Scales the finished mix to a peak of 0.8, so the loudness numbers above only set the balance
    // between the parts. The check avoids dividing by zero on silence.
    float peak = 0.0f;
    for (const float s : out)
        peak = std::max(peak, std::fabs(s));
    if (peak > 0.0f)
        for (float& s : out)
            s *= 0.8f / peak;
    return out;
}

bool MakeIntroFilm(const std::string& content, std::vector<uint8_t>& out, std::string& error)
{
    IntroPictures pictures;
    if (!LoadIntroPictures(content, pictures, error))
        return false;
    OggFilmWriter writer;
    FilmSettings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.framesPerSecond = kFramesPerSecond;
    settings.videoQuality = kVideoQuality;
    settings.sampleRate = kSampleRate;
    settings.soundQuality = kSoundQuality;
    if (!writer.Begin(settings, error))
        return false;
    const std::vector<float> sound = IntroSound();
    // Whole samples per frame; a remainder of the division would be left off the end, and the
    // slices below stay within the buffer.
    const std::size_t perFrame = sound.size() / kFrames;
    for (int i = 0; i < kFrames; ++i) {
        if (!writer.AddFrame(ComposeIntroFrame(pictures, i), error))
            return false;
        const std::vector<float> part(sound.begin() + static_cast<std::ptrdiff_t>(perFrame * i),
                                      sound.begin() + static_cast<std::ptrdiff_t>(perFrame * (i + 1)));
        // Sound goes in right after the frame it belongs to, so both streams advance together.
        if (!writer.AddSound(part, error))
            return false;
    }
    return writer.Finish(out, error);
}

}  // namespace FilmTool
