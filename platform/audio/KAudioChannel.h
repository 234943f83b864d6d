#pragma once

// One playing source of the audio layer: a decoder, its attributes and flags,
// its state, and a linear resampler that adds its frames into the stereo mix
// at the device rate. Used under the audio layer's lock only.

#include <array>
#include <cstdint>
#include <memory>

#include "platform/audio/KAudio.h"
#include "platform/audio/KAudioDecoder.h"
#include "platform/audio/KAudioPool.h"

class KAudioChannel : public KAudioPooled<KAudioChannel> {
public:
    KAudioChannel(std::unique_ptr<KAudioDecoder> decoder, std::uint32_t flags);

    KAudioState state() const { return m_state; }
    void play(bool restart);
    void pause();
    void stop();

    bool getAttribute(KAudioAttribute attribute, float* value) const;
    bool setAttribute(KAudioAttribute attribute, float value);
    std::uint32_t setFlags(std::uint32_t flags, std::uint32_t mask);

    std::uint64_t lengthBytes() const;
    std::uint64_t positionBytes() const;
    bool setPosition(std::uint64_t position, KAudioPositionMode mode);
    double bytesToSeconds(std::uint64_t bytes) const;
    std::uint64_t secondsToBytes(double seconds) const;

    // Adds `frames` stereo frames at `deviceRate` into `mix` while playing;
    // a channel that runs out of data without looping stops.
    void mixInto(float* mix, int frames, int deviceRate);

private:
    bool nextFrame(std::array<float, 2>& frame);
    bool refill();
    void resetResampler();
    std::uint64_t bytesPerFrame() const { return static_cast<std::uint64_t>(m_decoder->channels()) * 2; }

    std::unique_ptr<KAudioDecoder> m_decoder;
    KAudioState m_state = K_AUDIO_STOPPED;
    std::uint32_t m_flags;
    float m_frequency;
    float m_volume = 1.0f;
    float m_pan = 0.0f;

    static constexpr std::int64_t kBlockFrames = 1024;
    std::array<float, 2 * kBlockFrames> m_block{};  // decoded frames not yet taken
    std::int64_t m_blockFrames = 0;
    std::int64_t m_blockNext = 0;
    std::int64_t m_framePosition = 0;  // frames taken from the decoder since its start
    bool m_primed = false;
    double m_fraction = 0.0;
    std::array<float, 2> m_previous{};
    std::array<float, 2> m_current{};
};
