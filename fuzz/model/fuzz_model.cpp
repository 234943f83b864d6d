// Feeds arbitrary bytes to the OBJ decoder and its material reader. The input
// up to the first NUL byte is written as the material library "m.mtl" beside
// the model; the rest is the OBJ text.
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
    return 0;
}
