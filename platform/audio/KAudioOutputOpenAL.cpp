#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/system/KLog.h"
#include "platform/audio/KAudioOutput.h"

// One OpenAL source plays the layer's mix through a queue of buffers. The
// feeder thread wakes every few milliseconds, refills the buffers the source
// has finished with and restarts the source after an underrun. The source
// plays its stereo data straight to the output channels (direct channels, no
// HRTF), so the mix's own panning is what the listener hears.

namespace {

constexpr int kBufferCount = 4;
constexpr int kBufferFrames = 1024;
constexpr auto kFeederPeriod = std::chrono::milliseconds(5);

// ALSA's messages go to the game's log instead of the terminal.
void LogAlsaMessage(const char* file, int line, const char* function, int error, const char* format, ...)
{
    (void)file;
    (void)line;
    (void)error;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    KLog::print("KAudio: ALSA %s: %s", function != nullptr ? function : "", text);
}

// On a machine without a sound card, opening the device makes the audio
// libraries print a dozen lines on standard error at every start. The
// device's failure is logged by this layer; the terminal stays quiet: the
// library's own log level drops to none (unless the user set one), and
// ALSA's messages, when the library is there, are sent to the game's log.
void QuietenSystemAudioMessages()
{
    static const bool done = [] {
        setenv("ALSOFT_LOGLEVEL", "0", 0);
        // Kept open for the life of the process: the handler must outlive
        // every use the sound library makes of ALSA.
        if (void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL)) {
            using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
            using SetHandler = int (*)(Handler);
            if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
                set(&LogAlsaMessage);
        }
        return true;
    }();
    (void)done;
}

class OpenALOutput : public KAudioOutput {
public:
    ~OpenALOutput() override { close(); }

    bool open(int rate, MixFunction mix) override
    {
        m_mix = std::move(mix);
        m_rate = rate;
        QuietenSystemAudioMessages();
        m_device = alcOpenDevice(nullptr);
        if (!m_device) {
            KLog::print("KAudio: no OpenAL device opens");
            return false;
        }
        // The library gives each voice of the context buffers for every
        // auxiliary send (and, in the version the game ships with, makes 256
        // voices whatever number of sources is asked for). The output uses no
        // effects, so it asks for no sends: 0.75 MB less.
        const ALCint attributes[] = {ALC_FREQUENCY, rate, ALC_HRTF_SOFT, ALC_FALSE, ALC_MAX_AUXILIARY_SENDS, 0, 0};
        m_context = alcCreateContext(m_device, attributes);
        if (!m_context || !alcMakeContextCurrent(m_context)) {
            KLog::print("KAudio: the OpenAL context cannot be created");
            close();
            return false;
        }
        alGetError();
        alGenSources(1, &m_source);
        alGenBuffers(kBufferCount, m_buffers.data());
        if (alGetError() != AL_NO_ERROR) {
            KLog::print("KAudio: OpenAL refuses a source or its buffers");
            close();
            return false;
        }
        if (alIsExtensionPresent("AL_SOFT_direct_channels"))
            alSourcei(m_source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
        const ALCchar* name = alcGetString(m_device, ALC_DEVICE_SPECIFIER);
        KLog::print("KAudio: OpenAL device '%s' at %d Hz", name ? name : "", rate);
        m_quit = false;
        m_feeder = std::thread([this] { feed(); });
        return true;
    }

    void close() override
    {
        if (m_feeder.joinable()) {
            {
                std::lock_guard<std::mutex> guard(m_wakeLock);
                m_quit = true;
            }
            m_wake.notify_all();
            m_feeder.join();
        }
        if (m_source) {
            alSourceStop(m_source);
            alSourcei(m_source, AL_BUFFER, 0);
            alDeleteSources(1, &m_source);
            alDeleteBuffers(kBufferCount, m_buffers.data());
            m_source = 0;
        }
        if (m_context) {
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(m_context);
            m_context = nullptr;
        }
        if (m_device) {
            alcCloseDevice(m_device);
            m_device = nullptr;
        }
    }

private:
    void fill(ALuint buffer)
    {
        std::fill(m_mixBuffer.begin(), m_mixBuffer.end(), 0.0f);
        m_mix(m_mixBuffer.data(), kBufferFrames);
        for (std::size_t i = 0; i < m_mixBuffer.size(); ++i) {
            const float v = std::clamp(m_mixBuffer[i], -1.0f, 1.0f);
            m_pcm[i] = static_cast<std::int16_t>(std::lrint(v * 32767.0f));
        }
        alBufferData(buffer, AL_FORMAT_STEREO16, m_pcm.data(), static_cast<ALsizei>(m_pcm.size() * 2), m_rate);
        alSourceQueueBuffers(m_source, 1, &buffer);
    }

    void feed()
    {
        m_mixBuffer.assign(kBufferFrames * 2, 0.0f);
        m_pcm.assign(kBufferFrames * 2, 0);
        for (ALuint buffer : m_buffers)
            fill(buffer);
        alSourcePlay(m_source);
        std::unique_lock<std::mutex> wait(m_wakeLock);
        while (!m_wake.wait_for(wait, kFeederPeriod, [this] { return m_quit; })) {
            ALint processed = 0;
            alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
            while (processed-- > 0) {
                ALuint buffer = 0;
                alSourceUnqueueBuffers(m_source, 1, &buffer);
                fill(buffer);
            }
            ALint state = 0;
            alGetSourcei(m_source, AL_SOURCE_STATE, &state);
            if (state != AL_PLAYING)
                alSourcePlay(m_source);
        }
    }

    MixFunction m_mix;
    int m_rate = 44100;
    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
    ALuint m_source = 0;
    std::array<ALuint, kBufferCount> m_buffers{};
    std::vector<float> m_mixBuffer;
    std::vector<std::int16_t> m_pcm;
    std::thread m_feeder;
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    bool m_quit = false;
};

}  // namespace

std::unique_ptr<KAudioOutput> createOpenALOutput()
{
    return std::make_unique<OpenALOutput>();
}
