/*
 * Answers format questions for the interface and hands out a runtime: the installed override if
 * there is one, otherwise a built-in runtime whose steps all fail.
 */
#include "platform/d3d9/D3D9Runtime.h"

#include <atomic>

namespace d3d9 {

int32_t bytesPerPixel(Format format)
{
    switch (format) {
    case FORMAT_R8G8B8: return 3;
    case FORMAT_A8R8G8B8:
    case FORMAT_X8R8G8B8:
    // Depth and its companion bits together fill 32 bits, so the 24-bit depth formats take 4
    // bytes.
    case FORMAT_D32:
    case FORMAT_D24S8:
    case FORMAT_D24X8:
    case FORMAT_D24X4S4: return 4;
    case FORMAT_R5G6B5:
    case FORMAT_X1R5G5B5:
    case FORMAT_A1R5G5B5:
    case FORMAT_A4R4G4B4:
    case FORMAT_D15S1:
    case FORMAT_D16: return 2;
    default: return 0;
    }
}

bool isDepthFormat(Format format)
{
    switch (format) {
    case FORMAT_D32:
    case FORMAT_D15S1:
    case FORMAT_D24S8:
    case FORMAT_D24X8:
    case FORMAT_D24X4S4:
    case FORMAT_D16: return true;
    default: return false;
    }
}

namespace {

// No Direct3D 9 runtime exists on this platform.
class MissingRuntime final : public Runtime {
public:
    bool open() override { return false; }
    bool findCreate() override { return false; }
    Direct3D* create(uint32_t) override { return nullptr; }
    void close() override {}
    uint64_t queryVideoMemory() override { return 0; }
};

std::atomic<Runtime*> g_override{nullptr};

}  // namespace

Runtime* defaultRuntime()
{
    // Built on the first call and kept until the program exits, so callers may hold the pointer
    // and must not delete it.
    static MissingRuntime missing;
    Runtime* runtime = g_override.load();
    return runtime != nullptr ? runtime : &missing;
}

void setRuntimeOverride(Runtime* runtime)
{
    // Stores only the pointer, so the runtime must outlive its use here; null brings back the
    // built-in one.
    g_override.store(runtime);
}

}  // namespace d3d9
