// Bytes from outside loaded every way the sound code loads them: as a sample
// (WAV, Ogg Vorbis, MP3 decoded whole, or a stream over memory), as a music stream read
// through file procedures, and as a tracker module. Whatever opens is played
// for a moment on the null device, measured, moved and freed.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/audio/KAudio.h"

namespace {

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
    int closes = 0;
};

const KAudioFileProcs kProcs = {
    [](void* u) { ++static_cast<Reader*>(u)->closes; },
    [](void* u) { return static_cast<std::uint64_t>(static_cast<Reader*>(u)->size); },
    [](void* buffer, std::uint32_t count, void* u) {
        auto* r = static_cast<Reader*>(u);
        const std::size_t n = std::min<std::size_t>(count, r->size - r->position);
        if (n)
            std::memcpy(buffer, r->data + r->position, n);
        r->position += n;
        return static_cast<std::uint32_t>(n);
    },
    [](std::uint64_t offset, void* u) {
        auto* r = static_cast<Reader*>(u);
        if (offset > r->size)
            return false;
        r->position = static_cast<std::size_t>(offset);
        return true;
    },
};

void exercise(KAudioHandle h)
{
    if (!h)
        return;
    KAudio::getLength(h);
    KAudio::setAttribute(h, K_AUDIO_FREQUENCY, 88200);
    KAudio::play(h, true);
    KAudio::advanceNullClock(0.03);
    KAudio::setPosition(h, KAudio::secondsToBytes(h, 0.5), K_AUDIO_POSITION_BYTES);
    KAudio::channelFlags(h, K_AUDIO_LOOP, 0xFFFFFFFF);
    KAudio::advanceNullClock(0.03);
    KAudio::setPosition(h, 0, K_AUDIO_POSITION_MODULE_ORDER);
    KAudio::bytesToSeconds(h, KAudio::getPosition(h));
    if (!KAudio::freeChannel(h))
        __builtin_trap();
}

}  // namespace

// libsndfile 1.2.0 leaves the Vorbis header record of an Ogg file whose
// headers break off half-way; that leak is the library's, not ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:vorbis_info_init\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool opened = [] {
        KAudio::selectOutput(KAudioOutputKind::Null);
        return KAudio::init(44100) && KAudio::start();
    }();
    if (!opened)
        __builtin_trap();
    exercise(KAudio::createStreamFromMemory(data, size, 0));
    exercise(KAudio::createStreamFromPcm(KAudio::decodeWhole(data, size, 1 << 19), 0));
    Reader reader{data, size};
    exercise(KAudio::createStreamFromProcs(kProcs, &reader, K_AUDIO_PRESCAN));
    if (reader.closes != 1)
        __builtin_trap();
    exercise(KAudio::loadModuleFromMemory(data, size, K_AUDIO_LOOP));
    if (KAudio::channelCount() != 0)
        __builtin_trap();
    return 0;
}
