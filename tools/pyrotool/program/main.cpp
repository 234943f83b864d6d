// pyrotool <description.json> <output.pyro> [content folder]: writes a
// particle file from its description (tools/pyrotool/PyroDescription.h).
// Frame paths are read below the content folder, by default the folder
// that holds the description's folder.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/files/KSysFile.h"
#include "tools/description/DescriptionReading.h"
#include "tools/pyrotool/PyroDescription.h"

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: pyrotool <description.json> <output.pyro> [content folder]\n");
        return 2;
    }
    std::string json;
    if (!Description::ReadFileText(argv[1], json)) {
        std::fprintf(stderr, "pyrotool: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string base = argc == 4 ? argv[3] : std::filesystem::path(argv[1]).parent_path().parent_path().string();
    std::vector<uint8_t> bytes;
    std::string error;
    if (!PyroTool::MakePyroFileBytes(json, base.empty() ? "." : base, bytes, error)) {
        std::fprintf(stderr, "pyrotool: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!KSysFile::saveAtomic(argv[2], bytes.data(), bytes.size())) {
        std::fprintf(stderr, "pyrotool: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
