#pragma once

// The program's audio layer: one output device, and channels addressed by
// handles that play decoded sound through it. The sound and music managers
// (sources/opal/sound) are its only callers.
//
// - A channel is a stream (WAV, Ogg Vorbis or MP3 read from memory in place,
//   or through file procedures) or a tracker module (copied at load). Every
//   channel is mixed into one stereo stream at the device rate.
// - Byte counts (length, position) are in the channel's decoded form: 16-bit
//   samples times the source's channel count (at most 2) per frame, at the
//   source's own rate; bytesToSeconds/secondsToBytes convert with that.
// - Channel states: 0 stopped, 1 playing, 2 stalled, 3 paused. Decoding is
//   synchronous here, so a channel never stalls; a read that fails ends it.
//   An unknown handle answers 0 and every other call on it fails or does
//   nothing. Handles are never reused, so a handle freed by one
//   thread is merely unknown to another that still holds it.
// - Back ends: OpenAL Soft (one feeder thread mixes and queues buffers on one
//   source) and a null device with a virtual clock that advances only when a
//   caller asks (tests). With no device, init fails and so does every create.
//
// Threads: every function may be called from any thread; one lock guards the
// device and the channels, and the feeder mixes under it. File procedures
// and decoders therefore run on the feeder thread or inside a call here.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

using KAudioHandle = std::uint32_t;  // 0 means none

enum KAudioState : int {
    K_AUDIO_STOPPED = 0,
    K_AUDIO_PLAYING = 1,
    K_AUDIO_STALLED = 2,
    K_AUDIO_PAUSED = 3,
};

enum KAudioAttribute : int {
    K_AUDIO_FREQUENCY = 1,  // playback rate in Hz (the source's rate at creation)
    K_AUDIO_VOLUME = 2,     // 0 to 1
    K_AUDIO_PAN = 3,        // -1 left to 1 right
};

// Channel flags (channelFlags).
constexpr std::uint32_t K_AUDIO_LOOP = 4;
constexpr std::uint32_t K_AUDIO_MODULE_RAMP = 0x200;           // kept, no effect
constexpr std::uint32_t K_AUDIO_MODULE_STOP_ON_MOVE = 0x8000;  // kept, no effect
constexpr std::uint32_t K_AUDIO_PRESCAN = 0x20000;             // lengths are always exact

constexpr std::uint64_t K_AUDIO_NO_BYTES = ~std::uint64_t(0);  // error result of length/position

enum KAudioPositionMode : int {
    K_AUDIO_POSITION_BYTES = 0,
    K_AUDIO_POSITION_MODULE_ORDER = 1,  // position 0: a module's order 0, row 0
};

// How a stream reads its file. `user` is the value given at creation. The
// layer calls close exactly once: when the stream is freed, or at once when
// the creation fails.
struct KAudioFileProcs {
    void (*close)(void* user);
    std::uint64_t (*length)(void* user);
    // Bytes delivered, fewer at the end of the file.
    std::uint32_t (*read)(void* buffer, std::uint32_t count, void* user);
    // To an absolute offset; true on success.
    bool (*seek)(std::uint64_t offset, void* user);
};

enum class KAudioOutputKind { OpenAL, Null };

// A sound decoded whole: 16-bit samples, interleaved, one or two per frame.
// Channels made from it share it, so playing it again decodes nothing.
struct KAudioPcm {
    std::vector<std::int16_t> samples;
    int channels = 1;
    int rate = 44100;
    std::int64_t frames() const { return static_cast<std::int64_t>(samples.size()) / channels; }
};
using KAudioPcmRef = std::shared_ptr<const KAudioPcm>;

class KAudio {
public:
    // The device the next init opens (OpenAL unless told otherwise).
    static void selectOutput(KAudioOutputKind kind);
    // Null device only: whether a device "opens" (false acts out a machine
    // without a sound card).
    static void setNullDeviceAvailable(bool available);
    // Our layer's version, 0xMMmmpp00.
    static std::uint32_t getVersion();

    // Opens the device at the mixing rate; false (with a log line) when no
    // device opens or one is already open. Mixing is stopped until start.
    [[nodiscard]] static bool init(int frequency);
    static bool isInitialized();
    static bool start();
    static bool stop();
    // Frees every channel and closes the device; false when none is open.
    static bool free();

    // A stream over `size` bytes read in place: they must outlive the
    // channel. 0 when the bytes are not WAV, Ogg Vorbis or MP3, or no device.
    static KAudioHandle createStreamFromMemory(const void* data, std::uint64_t size, std::uint32_t flags);
    // A stream that reads through the procedures (see above). 0 on failure.
    static KAudioHandle createStreamFromProcs(const KAudioFileProcs& procs, void* user, std::uint32_t flags);
    // Decodes WAV, Ogg Vorbis or MP3 bytes whole (needs no device); null when
    // they are none of these or hold more than `maxFrames` frames.
    static KAudioPcmRef decodeWhole(const void* data, std::uint64_t size, std::int64_t maxFrames);
    // A stream over decoded sound; 0 without a device.
    static KAudioHandle createStreamFromPcm(const KAudioPcmRef& pcm, std::uint32_t flags);
    // A tracker module; the bytes are copied and may be freed at once.
    static KAudioHandle loadModuleFromMemory(const void* data, std::uint64_t size, std::uint32_t flags);
    // Stops and frees a stream or module; false for an unknown handle.
    static bool freeChannel(KAudioHandle handle);

    static bool getAttribute(KAudioHandle handle, KAudioAttribute attribute, float* value);
    // Values are clamped: frequency to 100..100000 Hz, volume 0..1, pan -1..1.
    static bool setAttribute(KAudioHandle handle, KAudioAttribute attribute, float value);
    // Sets the bits of `mask` to those of `flags`; the new flags, or
    // 0xFFFFFFFF for an unknown handle.
    static std::uint32_t channelFlags(KAudioHandle handle, std::uint32_t flags, std::uint32_t mask);

    static std::uint64_t getLength(KAudioHandle handle);
    static std::uint64_t getPosition(KAudioHandle handle);
    static bool setPosition(KAudioHandle handle, std::uint64_t position, KAudioPositionMode mode);
    static double bytesToSeconds(KAudioHandle handle, std::uint64_t bytes);
    static std::uint64_t secondsToBytes(KAudioHandle handle, double seconds);

    static KAudioState isActive(KAudioHandle handle);
    // restart: from the start; otherwise continues where the channel stands.
    // False for an unknown handle or when the device is not open.
    static bool play(KAudioHandle handle, bool restart);
    static bool pause(KAudioHandle handle);
    // Stops; the position stays where it was.
    static bool stopChannel(KAudioHandle handle);

    // Null device: mixes `seconds` of audio now, as the device would have,
    // appending the stereo frames to `captured` when given.
    static void advanceNullClock(double seconds, std::vector<float>* captured = nullptr);
    // Live channels (streams and modules).
    static int channelCount();
};
