/*
 * Maps numeric handles to channels and mixes them into one output device, with the state held in a
 * single AudioSystem. init opens an output and gives it a callback that mixes under `lock`; the
 * create calls build a decoder, which addChannel wraps in a channel and files in the table. Calls
 * on one channel go through withChannel, which looks the handle up and runs a small function on
 * it. Sound is heard only after init, start and play have succeeded, the last two in either order.
 * With the null device, advanceNullClock does the mixing on request.
 */
#include "platform/audio/KAudio.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/system/KLog.h"
#include "platform/audio/KAudioChannel.h"
#include "platform/audio/KAudioOutput.h"

// One process-wide device. `deviceLock` serialises opening and closing;
// `lock` guards everything else and is held while the output mixes, so a
// channel is never freed (nor its memory released by its owner afterwards)
// while it is being read. Closing takes the output out under `lock` and
// closes it without holding `lock`, since the feeder needs it to finish.
// The table's nodes of freed channels are kept and reused (with the recycled
// channels and decoders, a play after warm-up allocates nothing).

namespace {

using ChannelTable = std::unordered_map<KAudioHandle, std::unique_ptr<KAudioChannel>>;

struct AudioSystem {
    std::mutex deviceLock;
    std::mutex lock;
    // `kind` and `nullAvailable` are read and written under deviceLock, so a change takes effect
    // at the next init and leaves an open device alone. The fields from `output` down are used
    // under `lock`.
    KAudioOutputKind kind = KAudioOutputKind::OpenAL;
    bool nullAvailable = true;
    std::unique_ptr<KAudioOutput> output;
    bool isNull = false;
    int rate = 44100;
    bool started = false;
    ChannelTable channels;
    std::vector<ChannelTable::node_type> spareNodes;
    KAudioHandle nextHandle = 1;
    std::vector<float> nullMix;
};

AudioSystem& audio()
{
    // Two threads arriving together still create one object, and as it is never destroyed, a
    // feeder running during process exit finds the mutexes alive.
    static AudioSystem* system = new AudioSystem;  // lives to the end of the process
    return *system;
}

// Caller holds audio().lock.
void mixLocked(float* stereo, int frames)
{
    AudioSystem& a = audio();
    // There are two floats per frame, so 1024 frames clear 2048. Clearing comes before the
    // `started` test so that a stopped device puts out silence instead of old buffer contents; the
    // channels are then not touched.
    std::fill(stereo, stereo + 2 * frames, 0.0f);
    if (!a.started)
        return;
    for (auto& entry : a.channels)
        entry.second->mixInto(stereo, frames, a.rate);
}

KAudioHandle addChannel(std::unique_ptr<KAudioDecoder> decoder, std::uint32_t flags)
{
    AudioSystem& a = audio();
    std::lock_guard<std::mutex> guard(a.lock);
    // Callers have asked isOpen already, but another thread may have run free while the decoder
    // was being built outside the lock. Since free takes the output before it empties the table,
    // this test keeps a late channel from being left behind.
    if (!a.output)
        return 0;
    KAudioHandle handle = a.nextHandle++;
    // After 0xFFFFFFFF the counter wraps to 0, which callers read as no channel, so that value is
    // skipped and 1 is handed out.
    if (handle == 0)
        handle = a.nextHandle++;
    auto channel = std::make_unique<KAudioChannel>(std::move(decoder), flags);
    if (a.spareNodes.empty()) {
        a.channels.emplace(handle, std::move(channel));
    } else {
        // A spare node from freeChannel already has its memory, so only the key and the channel
        // are filled in before it goes back into the table.
        ChannelTable::node_type node = std::move(a.spareNodes.back());
        a.spareNodes.pop_back();
        node.key() = handle;
        node.mapped() = std::move(channel);
        a.channels.insert(std::move(node));
    }
    return handle;
}

bool isOpen()
{
    AudioSystem& a = audio();
    std::lock_guard<std::mutex> guard(a.lock);
    return a.output != nullptr;
}

// Runs `action` on the channel under the lock; `fallback` for an unknown handle.
template <typename Result, typename Action>
Result withChannel(KAudioHandle handle, Result fallback, Action action)
{
    // The action runs with `lock` held and std::mutex is not recursive, so it must not call back
    // into a KAudio function that locks. It also holds up the mixer for as long as it takes.
    AudioSystem& a = audio();
    std::lock_guard<std::mutex> guard(a.lock);
    auto it = a.channels.find(handle);
    if (it == a.channels.end())
        return fallback;
    return action(*it->second);
}

}  // namespace

void KAudio::selectOutput(KAudioOutputKind kind)
{
    std::lock_guard<std::mutex> guard(audio().deviceLock);
    audio().kind = kind;
}

void KAudio::setNullDeviceAvailable(bool available)
{
    std::lock_guard<std::mutex> guard(audio().deviceLock);
    audio().nullAvailable = available;
}

std::uint32_t KAudio::getVersion()
{
    return 0x01000000;
}

bool KAudio::init(int frequency)
{
    AudioSystem& a = audio();
    std::lock_guard<std::mutex> device(a.deviceLock);
    // isOpen takes `lock` itself, so it may be called with deviceLock held but not with `lock`.
    // Where both are needed, deviceLock comes first.
    if (isOpen()) {
        KLog::print("KAudio: the audio device is already open");
        return false;
    }
    if (frequency < 8000 || frequency > 192000) {
        KLog::print("KAudio: no audio device opens at %d Hz", frequency);
        return false;
    }
    const bool isNull = a.kind == KAudioOutputKind::Null;
    std::unique_ptr<KAudioOutput> output = isNull ? createNullOutput(a.nullAvailable) : createOpenALOutput();
    {
        // Set before the output opens, because the callback reads the rate and may run before open
        // returns; with `started` false such an early call yields silence.
        std::lock_guard<std::mutex> guard(a.lock);
        a.rate = frequency;
        a.started = false;
        a.isNull = isNull;
    }
    // Opened without holding `lock`, which the callback needs. If opening fails, the local pointer
    // deletes the output and `a.output` stays null, so a later init can try again.
    if (!output->open(frequency, [](float* stereo, int frames) {
            std::lock_guard<std::mutex> guard(audio().lock);
            mixLocked(stereo, frames);
        }))
        return false;
    std::lock_guard<std::mutex> guard(a.lock);
    a.output = std::move(output);
    return true;
}

bool KAudio::isInitialized()
{
    return isOpen();
}

bool KAudio::start()
{
    std::lock_guard<std::mutex> guard(audio().lock);
    if (!audio().output)
        return false;
    audio().started = true;
    return true;
}

bool KAudio::stop()
{
    std::lock_guard<std::mutex> guard(audio().lock);
    if (!audio().output)
        return false;
    audio().started = false;
    return true;
}

bool KAudio::free()
{
    AudioSystem& a = audio();
    std::lock_guard<std::mutex> device(a.deviceLock);
    std::unique_ptr<KAudioOutput> output;
    {
        std::lock_guard<std::mutex> guard(a.lock);
        output = std::move(a.output);
        a.started = false;
    }
    if (!output)
        return false;
    output->close();
    // Between the two locked blocks the channels are still in the table, but play and addChannel
    // already fail because the output is gone. The swapped-out channels are destroyed before
    // deviceLock is released, so a file's close procedure must not call init, free or
    // selectOutput.
    ChannelTable channels;
    {
        std::lock_guard<std::mutex> guard(a.lock);
        channels.swap(a.channels);
    }
    return true;  // channels (and the file procedures they close) go here, outside the lock
}

KAudioHandle KAudio::createStreamFromMemory(const void* data, std::uint64_t size, std::uint32_t flags)
{
    if (!isOpen())
        return 0;
    // Built before `lock` is taken, so reading the sound's header does not hold up the mixer.
    std::unique_ptr<KAudioDecoder> decoder = createSndfileDecoderFromMemory(data, size);
    return decoder ? addChannel(std::move(decoder), flags) : 0;
}

KAudioHandle KAudio::createStreamFromProcs(const KAudioFileProcs& procs, void* user, std::uint32_t flags)
{
    std::unique_ptr<KAudioDecoder> decoder = isOpen() ? createSndfileDecoderFromProcs(procs, user) : nullptr;
    // Without a decoder nothing else will close the caller's file, so it is closed here, also when
    // no device is open. Once a decoder exists, closing is its job, even if addChannel then
    // answers 0.
    if (!decoder) {
        if (procs.close)
            procs.close(user);
        return 0;
    }
    return addChannel(std::move(decoder), flags);
}

KAudioHandle KAudio::createStreamFromPcm(const KAudioPcmRef& pcm, std::uint32_t flags)
{
    if (!isOpen())
        return 0;
    std::unique_ptr<KAudioDecoder> decoder = createPcmDecoder(pcm);
    return decoder ? addChannel(std::move(decoder), flags) : 0;
}

KAudioHandle KAudio::loadModuleFromMemory(const void* data, std::uint64_t size, std::uint32_t flags)
{
    if (!isOpen())
        return 0;
    std::unique_ptr<KAudioDecoder> decoder = createModuleDecoder(data, size);
    return decoder ? addChannel(std::move(decoder), flags) : 0;
}

bool KAudio::freeChannel(KAudioHandle handle)
{
    std::unique_ptr<KAudioChannel> channel;
    {
        AudioSystem& a = audio();
        std::lock_guard<std::mutex> guard(a.lock);
        auto it = a.channels.find(handle);
        if (it == a.channels.end())
            return false;
        // extract unlinks the node without freeing it. Moving the channel out leaves an empty
        // pointer in the spare node, so keeping the node does not keep the channel or its file.
        ChannelTable::node_type node = a.channels.extract(it);
        channel = std::move(node.mapped());
        a.spareNodes.push_back(std::move(node));
    }
    return true;  // the channel closes its file after the lock is left
}

bool KAudio::getAttribute(KAudioHandle handle, KAudioAttribute attribute, float* value)
{
    // For an unknown handle `value` is left as the caller set it.
    return withChannel(handle, false, [&](KAudioChannel& c) { return c.getAttribute(attribute, value); });
}

bool KAudio::setAttribute(KAudioHandle handle, KAudioAttribute attribute, float value)
{
    return withChannel(handle, false, [&](KAudioChannel& c) { return c.setAttribute(attribute, value); });
}

std::uint32_t KAudio::channelFlags(KAudioHandle handle, std::uint32_t flags, std::uint32_t mask)
{
    return withChannel(handle, 0xFFFFFFFFu, [&](KAudioChannel& c) { return c.setFlags(flags, mask); });
}

std::uint64_t KAudio::getLength(KAudioHandle handle)
{
    return withChannel(handle, K_AUDIO_NO_BYTES, [](KAudioChannel& c) { return c.lengthBytes(); });
}

std::uint64_t KAudio::getPosition(KAudioHandle handle)
{
    return withChannel(handle, K_AUDIO_NO_BYTES, [](KAudioChannel& c) { return c.positionBytes(); });
}

bool KAudio::setPosition(KAudioHandle handle, std::uint64_t position, KAudioPositionMode mode)
{
    return withChannel(handle, false, [&](KAudioChannel& c) { return c.setPosition(position, mode); });
}

double KAudio::bytesToSeconds(KAudioHandle handle, std::uint64_t bytes)
{
    return withChannel(handle, -1.0, [&](KAudioChannel& c) { return c.bytesToSeconds(bytes); });
}

std::uint64_t KAudio::secondsToBytes(KAudioHandle handle, double seconds)
{
    return withChannel(handle, K_AUDIO_NO_BYTES, [&](KAudioChannel& c) { return c.secondsToBytes(seconds); });
}

KAudioState KAudio::isActive(KAudioHandle handle)
{
    // An unknown handle gives the same answer as a stopped channel, so this cannot tell whether a
    // handle still exists.
    return withChannel(handle, K_AUDIO_STOPPED, [](KAudioChannel& c) { return c.state(); });
}

bool KAudio::play(KAudioHandle handle, bool restart)
{
    return withChannel(handle, false, [&](KAudioChannel& c) {
        // Reads `output` directly because isOpen would lock the mutex withChannel already holds.
        // `started` is not required: a channel played before start is mixed once start is called.
        if (!audio().output)
            return false;
        c.play(restart);
        return true;
    });
}

bool KAudio::pause(KAudioHandle handle)
{
    return withChannel(handle, false, [](KAudioChannel& c) {
        c.pause();
        return true;
    });
}

bool KAudio::stopChannel(KAudioHandle handle)
{
    return withChannel(handle, false, [](KAudioChannel& c) {
        c.stop();
        return true;
    });
}

void KAudio::advanceNullClock(double seconds, std::vector<float>* captured)
{
    AudioSystem& a = audio();
    std::lock_guard<std::mutex> guard(a.lock);
    // Written as !(seconds > 0) so that NaN is turned away along with zero and negative times.
    if (!a.output || !a.isNull || !(seconds > 0))
        return;
    constexpr int kChunk = 1024;
    a.nullMix.resize(kChunk * 2);
    // Rounds to the nearest frame and caps one call at 86400 seconds. At 44100 Hz, 0.5 seconds
    // gives 22050 frames, mixed as 21 chunks of 1024 and a last one of 546; only the 2 * n floats
    // just mixed are appended to `captured`.
    auto frames = static_cast<std::int64_t>(std::min(seconds, 86400.0) * a.rate + 0.5);
    while (frames > 0) {
        const int n = static_cast<int>(std::min<std::int64_t>(frames, kChunk));
        mixLocked(a.nullMix.data(), n);
        if (captured)
            captured->insert(captured->end(), a.nullMix.begin(), a.nullMix.begin() + 2 * n);
        frames -= n;
    }
}

int KAudio::channelCount()
{
    std::lock_guard<std::mutex> guard(audio().lock);
    return static_cast<int>(audio().channels.size());
}
