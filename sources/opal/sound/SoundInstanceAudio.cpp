/*
 * Plays one instance of a sample through a channel of its own, created in the constructor and
 * freed by Release. The handle is atomic, and each method loads it once and works on that copy; 0
 * means released. Pausing and stopping differ here: a paused instance is still alive, a stopped
 * one counts as released.
 */
#include <algorithm>
#include <cmath>

#include "sources/opal/core/Log.h"
#include "sources/opal/sound/SoundManagerAudio.h"

namespace Opal {

SoundInstance_Audio::SoundInstance_Audio(SoundManager_Audio* manager, const KAudioPcmRef& pcm,
                                         const unsigned char* bytes, std::size_t size)
    : m_manager(manager)
{
    // Shared PCM is used when there is any; the bytes serve only without it.
    const KAudioHandle channel =
        pcm ? KAudio::createStreamFromPcm(pcm, 0) : KAudio::createStreamFromMemory(bytes, size, 0);
    float rate = 0;
    // If the rate can't be read, m_baseRate keeps its initial value, which SetPitch then
    // multiplies.
    if (channel && KAudio::getAttribute(channel, K_AUDIO_FREQUENCY, &rate) && rate > 0)
        m_baseRate = rate;
    KAudio::setAttribute(channel, K_AUDIO_VOLUME, 1.0f);
    m_channel.store(channel);
}

SoundInstance_Audio::~SoundInstance_Audio()
{
    Release();
}

void SoundInstance_Audio::SetVolume(float volume)
{
    const float v = std::clamp(volume, 0.0f, 1.0f);
    // Kept without the master: 0.5 under master 0.5 plays at 0.25. Without a manager the master
    // counts as 1.
    m_volume.store(v);
    const float master = m_manager ? m_manager->GetMasterVolume() : 1.0f;
    KAudio::setAttribute(m_channel.load(), K_AUDIO_VOLUME, v * master);
}

void SoundInstance_Audio::SetPitch(float steps)
{
    // The constant is the twelfth root of 2, so 12 steps double the rate: 44100 becomes 88200. At
    // 24 steps 176400 is cut to 100000.
    const double rate = m_baseRate * std::pow(1.0594630943592953, static_cast<double>(steps));
    KAudio::setAttribute(m_channel.load(), K_AUDIO_FREQUENCY, static_cast<float>(std::clamp(rate, 100.0, 100000.0)));
}

void SoundInstance_Audio::SetPan(float pan)
{
    m_pan.store(pan);
    KAudio::setAttribute(m_channel.load(), K_AUDIO_PAN, pan);
}

void SoundInstance_Audio::SetLooping(bool loop)
{
    const KAudioHandle channel = m_channel.load();
    if (loop)
        KAudio::channelFlags(channel, K_AUDIO_LOOP, 0xFFFFFFFF);
    else
        KAudio::channelFlags(channel, 0, K_AUDIO_LOOP);
}

float SoundInstance_Audio::Length()
{
    const KAudioHandle channel = m_channel.load();
    // A released instance has length 0, an unknown length is -1.
    if (!channel)
        return 0.0f;
    const std::uint64_t bytes = KAudio::getLength(channel);
    if (bytes == K_AUDIO_NO_BYTES) {
        LogString("Opal::SoundInstance(Audio)::Length: WARNING : Requested length");
        return -1.0f;
    }
    return static_cast<float>(KAudio::bytesToSeconds(channel, bytes));
}

bool SoundInstance_Audio::PlayOnce()
{
    const KAudioHandle channel = m_channel.load();
    if (!channel) {
        LogString("Opal::SoundInstance(Audio)::Play: WARNING : Sound instanse released");
        return false;
    }
    const KAudioState state = KAudio::isActive(channel);
    // Play(false) restarts, so a paused instance begins again instead of continuing.
    if (state == K_AUDIO_STOPPED || state == K_AUDIO_PAUSED) {
        Play(false);
        return true;
    }
    return state == K_AUDIO_PLAYING;
}

void SoundInstance_Audio::Stop()
{
    const KAudioHandle channel = m_channel.load();
    // Pauses because a stopped channel would make IsReleased true, and the manager could delete
    // the instance.
    KAudio::pause(channel);
    KAudio::setPosition(channel, 0, K_AUDIO_POSITION_BYTES);
}

void SoundInstance_Audio::Play(bool pause)
{
    const KAudioHandle channel = m_channel.load();
    if (!channel)
        return;
    if (pause)
        KAudio::pause(channel);
    else if (!KAudio::play(channel, true))
        LogString("Opal::SoundInstance(Audio)::Play: WARNING : channel play error");
}

bool SoundInstance_Audio::IsPlaying()
{
    const KAudioHandle channel = m_channel.load();
    return channel && KAudio::isActive(channel) == K_AUDIO_PLAYING;
}

void SoundInstance_Audio::Release()
{
    // The exchange hands the handle to one caller only, so a repeated Release, such as the
    // destructor's, frees nothing twice.
    const KAudioHandle channel = m_channel.exchange(0);
    if (channel) {
        KAudio::stopChannel(channel);
        KAudio::freeChannel(channel);
    }
}

bool SoundInstance_Audio::IsReleased()
{
    const KAudioHandle channel = m_channel.load();
    return !channel || KAudio::isActive(channel) == K_AUDIO_STOPPED;
}

void SoundInstance_Audio::PauseIfPlaying()
{
    const KAudioHandle channel = m_channel.load();
    if (KAudio::isActive(channel) == K_AUDIO_PLAYING)
        KAudio::pause(channel);
}

void SoundInstance_Audio::ResumeIfPaused()
{
    const KAudioHandle channel = m_channel.load();
    // Continues from the paused position, unlike Play(false).
    if (KAudio::isActive(channel) == K_AUDIO_PAUSED)
        KAudio::play(channel, false);
}

}  // namespace Opal
