/*
 * Turns encoded sounds into 16-bit samples held in memory, and plays such samples back as floats.
 * KAudio::decodeWhole does the first through a libsndfile decoder, within a limit on frames;
 * PcmDecoder does the second, with only a read position of its own beside the shared samples.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/KAudioDecoder.h"
#include "platform/audio/KAudioPool.h"

// Reads frames of a sound that was decoded whole. The frames are shared and
// never change, so any number of channels read them without a lock of their
// own; making a channel over them allocates nothing once the decoders are
// recycled.

namespace {

// Maps -32768 to exactly -1, and 32767 to just under 1.
constexpr float kScale = 1.0f / 32768.0f;

// Being final keeps each object at the pool's block size, and the virtual destructor makes
// deletion through KAudioDecoder reach the pooled delete.
class PcmDecoder final : public KAudioDecoder, public KAudioPooled<PcmDecoder> {
public:
    explicit PcmDecoder(KAudioPcmRef pcm) : m_pcm(std::move(pcm)) {}
    int channels() const override { return m_pcm->channels; }
    int rate() const override { return m_pcm->rate; }
    std::int64_t lengthFrames() const override { return m_pcm->frames(); }
    std::int64_t read(float* out, std::int64_t frames) override
    {
        // With 300 frames left, a request for 1024 gives 300, and the next one gives 0, which the
        // channel takes as the end.
        const std::int64_t n = std::max<std::int64_t>(0, std::min(frames, m_pcm->frames() - m_next));
        const std::int16_t* from = m_pcm->samples.data() + m_next * m_pcm->channels;
        for (std::int64_t i = 0; i < n * m_pcm->channels; ++i)
            out[i] = from[i] * kScale;
        m_next += n;
        return n;
    }
    bool seek(std::int64_t frame) override
    {
        // The frame just past the last is allowed; reading there gives 0.
        if (frame < 0 || frame > m_pcm->frames())
            return false;
        m_next = frame;
        return true;
    }

private:
    KAudioPcmRef m_pcm;
    std::int64_t m_next = 0;
};

}  // namespace

std::unique_ptr<KAudioDecoder> createPcmDecoder(KAudioPcmRef pcm)
{
    if (!pcm || pcm->channels < 1 || pcm->channels > 2 || pcm->rate < 100)
        return nullptr;
    return std::make_unique<PcmDecoder>(std::move(pcm));
}

KAudioPcmRef KAudio::decodeWhole(const void* data, std::uint64_t size, std::int64_t maxFrames)
{
    std::unique_ptr<KAudioDecoder> decoder = createSndfileDecoderFromMemory(data, size);
    if (!decoder)
        return nullptr;
    auto pcm = std::make_shared<KAudioPcm>();
    pcm->channels = decoder->channels();
    pcm->rate = decoder->rate();
    const std::int64_t known = decoder->lengthFrames();
    // An unknown length, -1, passes this test, so the loop below counts the frames again as they
    // arrive.
    if (known > maxFrames)
        return nullptr;
    if (known > 0)
        pcm->samples.reserve(static_cast<std::size_t>(known * pcm->channels));
    std::vector<float> block(static_cast<std::size_t>(1024 * pcm->channels));
    std::int64_t total = 0;
    for (;;) {
        const std::int64_t n = decoder->read(block.data(), 1024);
        if (n <= 0)
            break;
        total += n;
        if (total > maxFrames)
            return nullptr;
        for (std::int64_t i = 0; i < n * pcm->channels; ++i) {
            // NaN becomes silence, because clamp would pass it on to lrint, which has no valid
            // result for it. A sample of 0.5 is stored as 16384 and plays back as 0.5.
            const float v = std::isnan(block[i]) ? 0.0f : std::clamp(block[i], -1.0f, 1.0f);
            pcm->samples.push_back(static_cast<std::int16_t>(std::lrint(v * 32767.0f)));
        }
    }
    return pcm;
}
