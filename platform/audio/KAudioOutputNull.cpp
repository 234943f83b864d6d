#include "engine/system/KLog.h"
#include "platform/audio/KAudioOutput.h"

// The null device plays nothing and keeps no time of its own: its clock is
// advanced by KAudio::advanceNullClock, which mixes on the caller's thread.

namespace {

class NullOutput : public KAudioOutput {
public:
    explicit NullOutput(bool available) : m_available(available) {}
    bool open(int, MixFunction) override
    {
        if (!m_available)
            KLog::print("KAudio: the null audio device is switched off");
        return m_available;
    }
    void close() override {}

private:
    bool m_available;
};

}  // namespace

std::unique_ptr<KAudioOutput> createNullOutput(bool available)
{
    return std::make_unique<NullOutput>(available);
}
