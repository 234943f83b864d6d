// skelpack <skeleton.json> <output.skel>: writes the binary form of a
// skeleton (tools/skelpack/SkelPack.h). The output is written whole to a
// temporary file, then renamed over the old one.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/skelpack/SkelPack.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: skelpack <skeleton.json> <output.skel>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "skelpack: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string json((std::istreambuf_iterator<char>(in)), {});
    std::vector<uint8_t> bytes;
    std::string error;
    if (!SkelPack::PackSkeleton(json, bytes, error)) {
        std::fprintf(stderr, "skelpack: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::string temporary = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "skelpack: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    std::error_code failed;
    std::filesystem::rename(temporary, argv[2], failed);
    if (failed) {
        std::fprintf(stderr, "skelpack: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
