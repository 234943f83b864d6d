/*
 * Renders a tracker module as a decoder whose end, looping and position are all kept by the
 * library. createModuleDecoder loads the bytes and hands the module to a ModuleDecoder, which
 * destroys it at the end of its life. The length is worked out once at construction, and
 * loopsItself tells the channel not to rewind when a read comes back empty.
 */
#include <libopenmpt/libopenmpt.h>

#include <cmath>

#include "platform/audio/KAudioDecoder.h"

// Tracker modules through libopenmpt, rendered as stereo at a fixed rate (the
// channel resamples like any other). Looping is the module's repeat count:
// -1 repeats for ever, 0 plays once.

namespace {

constexpr int kModuleRate = 44100;

class ModuleDecoder : public KAudioDecoder {
public:
    explicit ModuleDecoder(openmpt_module* module) : m_module(module)
    {
        // The duration is tested before the cast, since an infinite or NaN value has no integer
        // form; such a module gets -1, unknown. 2.5 seconds become 110250 frames.
        const double seconds = openmpt_module_get_duration_seconds(module);
        m_length = std::isfinite(seconds) && seconds >= 0 && seconds < 1e7
                       ? static_cast<std::int64_t>(seconds * kModuleRate)
                       : -1;
        openmpt_module_set_repeat_count(module, 0);
    }
    ~ModuleDecoder() override { openmpt_module_destroy(m_module); }

    int channels() const override { return 2; }
    int rate() const override { return kModuleRate; }
    std::int64_t lengthFrames() const override { return m_length; }
    std::int64_t read(float* out, std::int64_t frames) override
    {
        return static_cast<std::int64_t>(
            openmpt_module_read_interleaved_float_stereo(m_module, kModuleRate, static_cast<std::size_t>(frames), out));
    }
    bool seek(std::int64_t frame) override
    {
        // Frame 22050 becomes 0.5 seconds. The position the library really reaches is not checked,
        // so success is reported regardless.
        openmpt_module_set_position_seconds(m_module, static_cast<double>(frame) / kModuleRate);
        return true;
    }
    bool loopsItself() const override { return true; }
    void setLooping(bool loop) override { openmpt_module_set_repeat_count(m_module, loop ? -1 : 0); }
    bool restartOrder() override
    {
        openmpt_module_set_position_order_row(m_module, 0, 0);
        return true;
    }

private:
    openmpt_module* m_module;
    std::int64_t m_length;
};

}  // namespace

std::unique_ptr<KAudioDecoder> createModuleDecoder(const void* data, std::uint64_t size)
{
    if (!data || size == 0)
        return nullptr;
    int error = 0;
    // Messages are discarded by both callbacks; a null module is what marks bytes that cannot be
    // loaded.
    openmpt_module* module =
        openmpt_module_create_from_memory2(data, static_cast<std::size_t>(size), openmpt_log_func_silent, nullptr,
                                           openmpt_error_func_ignore, nullptr, &error, nullptr, nullptr);
    if (!module)
        return nullptr;
    return std::make_unique<ModuleDecoder>(module);
}
