/*
 * Makes test sounds in memory and measures decoded ones. makeTone lets libsndfile encode a sine
 * through virtual file callbacks that work on a MemoryTarget, while makeModule and makeGarbageOgg
 * write their bytes by hand. The measuring functions take interleaved stereo and step two samples
 * at a time.
 */
#include "tests/support/audio/AudioFixtures.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace testsupport {

namespace {

// The growing file behind the callbacks. position may lie past the end of bytes; the next write
// then fills the gap with zeros.
struct MemoryTarget {
    Bytes bytes;
    sf_count_t position = 0;
};

sf_count_t targetLength(void* user)
{
    return static_cast<sf_count_t>(static_cast<MemoryTarget*>(user)->bytes.size());
}

sf_count_t targetSeek(sf_count_t offset, int whence, void* user)
{
    auto* t = static_cast<MemoryTarget*>(user);
    sf_count_t to = offset;
    if (whence == SEEK_CUR)
        to += t->position;
    else if (whence == SEEK_END)
        to += static_cast<sf_count_t>(t->bytes.size());
    // A seek before the start fails and leaves the position as it was.
    if (to < 0)
        return -1;
    t->position = to;
    return to;
}

sf_count_t targetRead(void* buffer, sf_count_t count, void* user)
{
    auto* t = static_cast<MemoryTarget*>(user);
    const sf_count_t size = static_cast<sf_count_t>(t->bytes.size());
    // With 100 bytes, position 90 and count 30 this gives 10. Past the end the difference is
    // negative and becomes 0, so nothing is copied.
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, size - t->position));
    std::memcpy(buffer, t->bytes.data() + t->position, static_cast<std::size_t>(n));
    t->position += n;
    return n;
}

sf_count_t targetWrite(const void* data, sf_count_t count, void* user)
{
    auto* t = static_cast<MemoryTarget*>(user);
    const auto end = static_cast<std::size_t>(t->position + count);
    // Growing only at need lets an encoder seek back and rewrite its header without cutting off
    // the data behind it.
    if (t->bytes.size() < end)
        t->bytes.resize(end);
    std::memcpy(t->bytes.data() + t->position, data, static_cast<std::size_t>(count));
    t->position += count;
    return count;
}

sf_count_t targetTell(void* user)
{
    return static_cast<MemoryTarget*>(user)->position;
}

int formatCode(ToneFormat format)
{
    switch (format) {
    case ToneFormat::Wav: return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case ToneFormat::Ogg: return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case ToneFormat::Mp3: return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    }
    return 0;
}

void putBig16(Bytes& out, std::size_t at, int value)
{
    out[at] = static_cast<unsigned char>((value >> 8) & 0xFF);
    out[at + 1] = static_cast<unsigned char>(value & 0xFF);
}

}  // namespace

Bytes makeTone(ToneFormat format, double hertz, double seconds, int rate, int channels)
{
    MemoryTarget target;
    SF_VIRTUAL_IO io = {targetLength, targetSeek, targetRead, targetWrite, targetTell};
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = formatCode(format);
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &target);
    if (!file)
        return {};
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<float> samples(frames * static_cast<std::size_t>(channels));
    // Each channel of a frame gets the same sample.
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[i * channels + c] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * hertz * i / rate));
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(frames));
    // Closing writes out what the encoder still holds and completes the header, so the bytes are
    // taken only afterwards.
    sf_close(file);
    return target.bytes;
}

Bytes makeModule()
{
    // Title, 31 sample headers of 30 bytes, length and restart bytes, 128 orders and the tag: 1084
    // bytes. Pattern and sample bring the file to 2140.
    constexpr std::size_t kHeader = 20 + 31 * 30 + 2 + 128 + 4;
    constexpr std::size_t kPattern = 64 * 4 * 4;
    constexpr std::size_t kSampleBytes = 32;
    Bytes out(kHeader + kPattern + kSampleBytes, 0);
    std::memcpy(out.data(), "veltra test", 11);
    for (int s = 0; s < 31; ++s) {
        const std::size_t at = 20 + s * 30;
        if (s == 0) {
            std::memcpy(out.data() + at, "square", 6);
            // Lengths are stored in 16-bit words, so 32 bytes are written as 16.
            putBig16(out, at + 22, kSampleBytes / 2);  // length in words
            out[at + 25] = 64;                         // volume
            putBig16(out, at + 26, 0);                 // loop start
            putBig16(out, at + 28, kSampleBytes / 2);  // loop length
        } else {
            putBig16(out, at + 28, 1);
        }
    }
    out[20 + 31 * 30] = 1;        // song length: one order
    out[20 + 31 * 30 + 1] = 127;  // restart byte
    std::memcpy(out.data() + kHeader - 4, "M.K.", 4);
    // Packs one four-byte pattern cell; the sample number is split between bytes 0 and 2. Sample 1
    // with period 428 (0x1AC) and no effect becomes 01 AC 10 00.
    auto cell = [&](int row, int channel, int sample, int period, int effect, int parameter) {
        const std::size_t at = kHeader + static_cast<std::size_t>(row * 16 + channel * 4);
        out[at] = static_cast<unsigned char>((sample & 0xF0) | ((period >> 8) & 0x0F));
        out[at + 1] = static_cast<unsigned char>(period & 0xFF);
        out[at + 2] = static_cast<unsigned char>(((sample & 0x0F) << 4) | (effect & 0x0F));
        out[at + 3] = static_cast<unsigned char>(parameter);
    };
    cell(0, 0, 1, 428, 0, 0);   // C-2 on channel 1
    cell(0, 3, 0, 0, 0xF, 3);   // speed 3
    cell(15, 3, 0, 0, 0xD, 0);  // pattern break: the song ends after row 15
    // Samples are signed 8-bit: 64 for the first half, then 192, which reads as -64.
    for (std::size_t i = 0; i < kSampleBytes; ++i)
        out[kHeader + kPattern + i] = static_cast<unsigned char>(i < kSampleBytes / 2 ? 64 : 256 - 64);
    return out;
}

Bytes makeGarbageOgg()
{
    // A page's capture pattern, version 0 and the first-page flag, followed by a fixed filler, so
    // each run gets the same bytes.
    Bytes out = {'O', 'g', 'g', 'S', 0, 2};
    for (int i = 0; i < 200; ++i)
        out.push_back(static_cast<unsigned char>((i * 37 + 11) & 0xFF));
    return out;
}

int risingZeroCrossings(const std::vector<float>& stereo, int channel)
{
    int crossings = 0;
    // Starts at the channel's second frame, since each step looks back one frame. Zero counts as
    // non-negative, so -0.1, 0, 0.1 is one crossing.
    for (std::size_t i = 2 + channel; i < stereo.size(); i += 2)
        if (stereo[i - 2] < 0.0f && stereo[i] >= 0.0f)
            ++crossings;
    return crossings;
}

double rmsLevel(const std::vector<float>& stereo, int channel)
{
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = channel; i < stereo.size(); i += 2, ++n)
        sum += static_cast<double>(stereo[i]) * stereo[i];
    // Empty input gives 0 instead of a division by zero. A half-scale sine gives about 0.354.
    return n ? std::sqrt(sum / n) : 0.0;
}

bool writeBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state, so this one test covers both opening and
    // writing.
    return static_cast<bool>(out);
}

}  // namespace testsupport
