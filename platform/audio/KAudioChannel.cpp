/*
 * Plays one decoder's sound into a stereo mix with its own pitch, volume and pan. Frames go from
 * the decoder into m_block through refill, leave it one at a time through nextFrame, and end in
 * the m_previous and m_current pair that mixInto interpolates between. A seek has to drop both the
 * block and the pair, or old sound would be heard first. Positions and lengths are counted in
 * bytes of 16-bit samples, although the decoder delivers floats.
 */
#include "platform/audio/KAudioChannel.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kMinFrequency = 100.0f;
constexpr float kMaxFrequency = 100000.0f;
}  // namespace

// The decoder must not be null. m_decoder is declared before m_frequency, so it is already set
// when the starting frequency is read from it.
KAudioChannel::KAudioChannel(std::unique_ptr<KAudioDecoder> decoder, std::uint32_t flags)
    : m_decoder(std::move(decoder)), m_flags(flags), m_frequency(static_cast<float>(m_decoder->rate()))
{
    m_decoder->setLooping((flags & K_AUDIO_LOOP) != 0);
}

void KAudioChannel::play(bool restart)
{
    if (restart)
        setPosition(0, K_AUDIO_POSITION_BYTES);
    m_state = K_AUDIO_PLAYING;
}

void KAudioChannel::pause()
{
    if (m_state == K_AUDIO_PLAYING)
        m_state = K_AUDIO_PAUSED;
}

void KAudioChannel::stop()
{
    // The position and the resampler's frames stay as they are, so play(false) carries on from
    // here.
    m_state = K_AUDIO_STOPPED;
}

bool KAudioChannel::getAttribute(KAudioAttribute attribute, float* value) const
{
    if (!value)
        return false;
    switch (attribute) {
    case K_AUDIO_FREQUENCY: *value = m_frequency; return true;
    case K_AUDIO_VOLUME: *value = m_volume; return true;
    case K_AUDIO_PAN: *value = m_pan; return true;
    }
    return false;
}

bool KAudioChannel::setAttribute(KAudioAttribute attribute, float value)
{
    // std::clamp lets NaN through, and a NaN frequency would spoil the resampler's step.
    if (std::isnan(value))
        return false;
    switch (attribute) {
    case K_AUDIO_FREQUENCY: m_frequency = std::clamp(value, kMinFrequency, kMaxFrequency); return true;
    case K_AUDIO_VOLUME: m_volume = std::clamp(value, 0.0f, 1.0f); return true;
    case K_AUDIO_PAN: m_pan = std::clamp(value, -1.0f, 1.0f); return true;
    }
    return false;
}

std::uint32_t KAudioChannel::setFlags(std::uint32_t flags, std::uint32_t mask)
{
    // Only bits in the mask change: flags 5 with new flags 2 and mask 3 give 4 | 2 = 6. A zero
    // mask just reads the flags.
    m_flags = (m_flags & ~mask) | (flags & mask);
    m_decoder->setLooping((m_flags & K_AUDIO_LOOP) != 0);
    return m_flags;
}

std::uint64_t KAudioChannel::lengthBytes() const
{
    const std::int64_t frames = m_decoder->lengthFrames();
    return frames < 0 ? K_AUDIO_NO_BYTES : static_cast<std::uint64_t>(frames) * bytesPerFrame();
}

std::uint64_t KAudioChannel::positionBytes() const
{
    // The frame being played is the one before the newest frame taken.
    const std::int64_t frame = m_primed ? std::max<std::int64_t>(m_framePosition - 1, 0) : m_framePosition;
    return static_cast<std::uint64_t>(frame) * bytesPerFrame();
}

bool KAudioChannel::setPosition(std::uint64_t position, KAudioPositionMode mode)
{
    bool ok;
    std::int64_t frame = 0;
    if (mode == K_AUDIO_POSITION_MODULE_ORDER) {
        ok = position == 0 && m_decoder->restartOrder();
    } else {
        // Rounds down to a whole frame: byte 10 of a stereo sound is in frame 2. The cap keeps the
        // frame times bytesPerFrame, at most 4, within 64 bits.
        frame = static_cast<std::int64_t>(std::min<std::uint64_t>(position / bytesPerFrame(), INT64_MAX / 4));
        const std::int64_t length = m_decoder->lengthFrames();
        if (length >= 0)
            frame = std::min(frame, length);
        ok = m_decoder->seek(frame);
    }
    if (!ok)
        return false;
    m_framePosition = frame;
    m_blockFrames = m_blockNext = 0;
    resetResampler();
    return true;
}

double KAudioChannel::bytesToSeconds(std::uint64_t bytes) const
{
    return static_cast<double>(bytes / bytesPerFrame()) / m_decoder->rate();
}

std::uint64_t KAudioChannel::secondsToBytes(double seconds) const
{
    // Negated so that NaN gives 0 too; the cap below keeps the cast defined even for infinity.
    if (!(seconds > 0))
        return 0;
    const double frames = std::min(seconds * m_decoder->rate(), 1e15);
    return static_cast<std::uint64_t>(frames) * bytesPerFrame();
}

void KAudioChannel::resetResampler()
{
    m_primed = false;
    m_fraction = 0.0;
}

bool KAudioChannel::refill()
{
    m_blockNext = 0;
    m_blockFrames = m_decoder->read(m_block.data(), kBlockFrames);
    if (m_blockFrames > 0)
        return true;
    m_blockFrames = 0;
    // At the end the channel rewinds once, unless the decoder loops by itself, when an empty read
    // is final. A second empty read gives up, so a looping sound without frames cannot spin here.
    if ((m_flags & K_AUDIO_LOOP) == 0 || m_decoder->loopsItself() || !m_decoder->seek(0))
        return false;
    m_framePosition = 0;
    m_blockFrames = m_decoder->read(m_block.data(), kBlockFrames);
    if (m_blockFrames <= 0) {
        m_blockFrames = 0;
        return false;
    }
    return true;
}

bool KAudioChannel::nextFrame(std::array<float, 2>& frame)
{
    if (m_blockNext >= m_blockFrames && !refill())
        return false;
    if (m_decoder->channels() == 1) {
        frame[0] = frame[1] = m_block[m_blockNext];
    } else {
        frame[0] = m_block[2 * m_blockNext];
        frame[1] = m_block[2 * m_blockNext + 1];
    }
    ++m_blockNext;
    ++m_framePosition;
    return true;
}

void KAudioChannel::mixInto(float* mix, int frames, int deviceRate)
{
    if (m_state != K_AUDIO_PLAYING)
        return;
    if (!m_primed) {
        if (!nextFrame(m_previous)) {
            m_state = K_AUDIO_STOPPED;
            return;
        }
        // A sound of a single frame is interpolated against itself until the next step runs out of
        // data.
        if (!nextFrame(m_current))
            m_current = m_previous;
        m_primed = true;
    }
    // Balance: a pan to one side fades the other side out, so -1 leaves the
    // right channel silent and 0 leaves both at full volume.
    const float left = m_volume * (m_pan > 0 ? 1.0f - m_pan : 1.0f);
    const float right = m_volume * (m_pan < 0 ? 1.0f + m_pan : 1.0f);
    // Source frames per output frame: 22050 Hz on a 44100 Hz device gives 0.5, so each source
    // frame spans two output frames.
    const double step = static_cast<double>(m_frequency) / deviceRate;
    for (int i = 0; i < frames; ++i) {
        const float t = static_cast<float>(m_fraction);
        mix[2 * i] += (m_previous[0] + (m_current[0] - m_previous[0]) * t) * left;
        mix[2 * i + 1] += (m_previous[1] + (m_current[1] - m_previous[1]) * t) * right;
        m_fraction += step;
        // A step above 1 passes several source frames at once: 0.5 + 2.25 = 2.75 takes two and
        // leaves 0.75.
        while (m_fraction >= 1.0) {
            m_fraction -= 1.0;
            m_previous = m_current;
            if (!nextFrame(m_current)) {
                m_state = K_AUDIO_STOPPED;
                // Makes a later play fetch a fresh pair instead of blending with the old end. The
                // rest of the mix is left untouched.
                resetResampler();
                return;
            }
        }
    }
}
