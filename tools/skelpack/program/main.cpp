// skelpack <skeleton.json> <output.skel>: writes the binary form of a
// skeleton (tools/skelpack/SkelPack.h). The output replaces the old file
// whole or not at all.

#include <cstdio>
#include <string>
#include <vector>

#include "engine/files/KSysFile.h"
#include "tools/description/DescriptionReading.h"
#include "tools/skelpack/SkelPack.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: skelpack <skeleton.json> <output.skel>\n");
        return 2;
    }
    std::string json;
    if (!Description::ReadFileText(argv[1], json)) {
        std::fprintf(stderr, "skelpack: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!SkelPack::PackSkeleton(json, bytes, error)) {
        std::fprintf(stderr, "skelpack: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!KSysFile::saveAtomic(argv[2], bytes.data(), bytes.size())) {
        std::fprintf(stderr, "skelpack: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
