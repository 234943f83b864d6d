// Feeds arbitrary bytes to the OBJ decoder and its material reader. The input
// up to the first NUL byte is written as the material library "m.mtl" beside
// the model; the rest is the OBJ text. The model is then made into a 3D
// mesh's drawable data (geometry with one to four steps per key frame, the
// first byte choosing) and drawn on the in-memory device, with and without
// static geometry.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "engine/render/model/KMaterialFileReader.h"
#include "engine/render/model/KModel.h"
#include "engine/render/model/KModelHandler.h"
#include "sources/opal/graphics/Mesh3DData.h"
#include "tests/support/render/MockRenderSystem.h"

namespace {

const std::string& folder()
{
    static const std::string dir = [] {
        char name[] = "/tmp/fuzz_modelXXXXXX";
        const char* made = mkdtemp(name);
        return std::string(made ? made : "/tmp");
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The decoder reports faces without a material on the error stream; keep
    // the fuzzer's own output readable.
    static const bool quiet = [] {
        std::cerr.rdbuf(nullptr);
        return true;
    }();
    (void)quiet;
    const char* bytes = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(bytes, 0, size);
    size_t mtlSize = nul ? static_cast<size_t>(static_cast<const char*>(nul) - bytes) : 0;
    const size_t objStart = nul ? mtlSize + 1 : 0;
    {
        std::ofstream mtl(folder() + "/m.mtl", std::ios::binary | std::ios::trunc);
        mtl.write(bytes, static_cast<std::streamsize>(mtlSize));
    }
    KModel model;
    KModelHandlerObj handler;
    const std::string path = folder() + "/a.obj";
    // Any outcome is fine; the fuzzer looks for crashes and leaks.
    static_cast<void>(handler.decode(path.c_str(), data + objStart, size - objStart, &model));
    MeshLoader::GetMaterialTextures((folder() + "/m.mtl").c_str());

    static mockrender::MockRenderSystem& device = []() -> mockrender::MockRenderSystem& {
        static mockrender::MockRenderSystem d;
        d.recordCalls = false;
        d.recordVertices = false;
        return d;
    }();
    OpalAnimation::Mesh3DData mesh;
    if (!mesh.LoadFromMemory(path.c_str(), data + objStart, size - objStart))
        return 0;
    mesh.BuildGeometry(nullptr, nullptr, nullptr, size > 0 ? data[0] % 6 : 1);
    mesh.SetStatic(size > 1 && (data[1] & 1) != 0);
    for (int frame = 0; frame < 3; ++frame) {
        mesh.Draw(&device, frame, nullptr);
        mesh.UpdateStaticGeometry(&device, false);
    }
    device.draws.clear();
    return 0;
}
