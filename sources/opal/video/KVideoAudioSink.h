#pragma once

// An audio output that plays the sound track of a KVideo. The program has no
// implementation of its own (its videos play their sound as a separate music
// track); a caller that wants a video's sound supplies one to KVideo::open,
// and tests use a recording one (tests/support/video).
//
// Calls from the video, all on the thread that owns the video: open once
// after the video opened, start when enough sound is decoded, pause and
// resume with the video, release when the video closes. The sink pulls the
// sound from its own thread by calling `pull(user, destination, bytes)`,
// which fills `destination` with up to `bytes` bytes of interleaved signed
// 16-bit samples and returns how many it wrote. After release returns, the
// sink never calls `pull` again.
class KVideoAudioSink {
public:
    using PullCallback = int (*)(void* user, void* destination, int bytes);

    virtual ~KVideoAudioSink() = default;

    // Begins (true) or stops (false) playing, pulling as it needs sound.
    virtual void start(bool play) = 0;
    // Stops pulling for good and frees the output.
    virtual void release() = 0;
    // Prepares an output of `channels` channels of `bitsPerSample`-bit
    // samples at `rate` sample frames per second (`flags` is 0), pulling
    // through `pull` with `user` in buffers of `bufferBytes` bytes.
    virtual void open(int channels, int bitsPerSample, int rate, int flags, PullCallback pull, void* user,
                      int bufferBytes) = 0;
    // Holds (true) or continues (false) playing.
    virtual void pause(bool paused) = 0;
};
