// leveltool DESCRIPTION.json OUTPUT.lvl: writes the level file of a level
// description (see tools/leveltool/LevelDescription.h). Exit 0 when written,
// 1 on a bad description or a failed write (the reason on stderr), 2 on bad
// arguments.

#include <cstdio>
#include <string>
#include <vector>

#include "engine/files/KSysFile.h"
#include "tools/description/DescriptionReading.h"
#include "tools/leveltool/LevelDescription.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: leveltool DESCRIPTION.json OUTPUT.lvl\n");
        return 2;
    }
    std::string json;
    if (!Description::ReadFileText(argv[1], json)) {
        std::fprintf(stderr, "leveltool: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!MakeLevelFileBytes(json, bytes, error)) {
        std::fprintf(stderr, "leveltool: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!KSysFile::saveAtomic(argv[2], bytes.data(), bytes.size())) {
        std::fprintf(stderr, "leveltool: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
