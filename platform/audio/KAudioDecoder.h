#pragma once

// A source of decoded frames for one channel: float samples, interleaved,
// one or two per frame. Decoders are used under the audio layer's lock only.

#include <cstdint>
#include <memory>

#include "platform/audio/KAudio.h"

class KAudioDecoder {
public:
    virtual ~KAudioDecoder() = default;
    virtual int channels() const = 0;  // 1 or 2
    virtual int rate() const = 0;      // frames per second
    // Length in frames; -1 when unknown.
    virtual std::int64_t lengthFrames() const = 0;
    // Up to `frames` frames into `out`; 0 at the end or when reading fails.
    virtual std::int64_t read(float* out, std::int64_t frames) = 0;
    virtual bool seek(std::int64_t frame) = 0;
    // Modules loop inside the decoder; streams are rewound by the channel.
    virtual bool loopsItself() const { return false; }
    virtual void setLooping(bool) {}
    // Back to the first order and row (modules); false for streams.
    virtual bool restartOrder() { return false; }
};

// WAV, Ogg Vorbis or MP3 through libsndfile; null when the bytes are none of them.
std::unique_ptr<KAudioDecoder> createSndfileDecoderFromMemory(const void* data, std::uint64_t size);
// Takes ownership of `user` through `procs.close` only when it succeeds.
std::unique_ptr<KAudioDecoder> createSndfileDecoderFromProcs(const KAudioFileProcs& procs, void* user);
// Frames of a sound decoded whole, shared with whoever else plays it.
std::unique_ptr<KAudioDecoder> createPcmDecoder(KAudioPcmRef pcm);
// A tracker module through libopenmpt (copies the bytes); null when not a module.
std::unique_ptr<KAudioDecoder> createModuleDecoder(const void* data, std::uint64_t size);
