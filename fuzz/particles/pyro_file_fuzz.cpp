// Bytes read as a ".pyro" particle file by the particle kit. A file that
// loads also makes its textures on an in-memory device, and each of its
// effects runs a few steps and draws, so hostile curves, gradients, counts
// and shape references reach the simulation too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/particles/PyroException.h"
#include "platform/particles/PyroKit.h"
#include "tests/support/particles/RecordingPyroDevice.h"

namespace {

class BytesStream : public PyroParticles::IPyroFileIO {
public:
    BytesStream(const uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    int64_t Read(void* buffer, int64_t size) override
    {
        const std::size_t n = std::min<std::size_t>(std::size_t(size), m_size - m_pos);
        std::copy_n(m_data + m_pos, n, static_cast<uint8_t*>(buffer));
        m_pos += n;
        return int64_t(n);
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t, int) override { return -1; }
    int64_t Tell() override { return int64_t(m_pos); }

private:
    const uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    testsupport::RecordingPyroDevice device;
    auto library = PyroParticles::CPyroParticleLibrary::Create(PyroParticles::kKitVersion, 1);
    library->Init(&device, 0);
    BytesStream stream(data, size);
    try {
        std::unique_ptr<PyroParticles::IPyroFile> file = library->LoadPyroFile(stream);
        file->CreateTextures();
        for (int i = 0; i < file->GetNumEmitters() && i < 4; ++i) {
            auto* prototype = dynamic_cast<PyroParticles::CPyroParticleEmitterPrototype*>(file->GetFileEmitter(i));
            std::unique_ptr<PyroParticles::CPyroParticleEmitter> emitter = file->CreateEmitter(prototype->GetName());
            float time = 0.0f;
            for (int step = 0; step < 4; ++step) {
                time += 0.05f;
                emitter->Move(time, 0.05f);
                emitter->Prepare(time, 0.05f, 10.0f, 20.0f, 0.0f, true);
            }
            emitter->Render();
            device.draws.clear();
        }
    } catch (const PyroParticles::CPyroException&) {}
    return 0;
}
