#pragma once

// Where the audio layer's mix goes. An output pulls stereo float frames
// through the mix function: the OpenAL output on its feeder thread, the null
// output only when KAudio::advanceNullClock asks.

#include <functional>
#include <memory>

class KAudioOutput {
public:
    // Fills `frames` stereo frames (interleaved left, right) at the device rate.
    using MixFunction = std::function<void(float* stereo, int frames)>;

    virtual ~KAudioOutput() = default;
    // False, with a log line, when no device opens.
    [[nodiscard]] virtual bool open(int rate, MixFunction mix) = 0;
    // Stops the feeder (if any) and closes the device; the mix function is
    // never called after it returns.
    virtual void close() = 0;
};

std::unique_ptr<KAudioOutput> createOpenALOutput();
std::unique_ptr<KAudioOutput> createNullOutput(bool available);
