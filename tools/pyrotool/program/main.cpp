// pyrotool <description.json> <output.pyro> [content folder]: writes a
// particle file from its description (tools/pyrotool/PyroDescription.h).
// Frame paths are read below the content folder, by default the folder
// that holds the description's folder.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/pyrotool/PyroDescription.h"

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: pyrotool <description.json> <output.pyro> [content folder]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "pyrotool: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string json((std::istreambuf_iterator<char>(in)), {});
    const std::string base = argc == 4 ? argv[3] : std::filesystem::path(argv[1]).parent_path().parent_path().string();
    std::vector<uint8_t> bytes;
    std::string error;
    if (!PyroTool::MakePyroFileBytes(json, base.empty() ? "." : base, bytes, error)) {
        std::fprintf(stderr, "pyrotool: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // Written whole to a temporary file, then renamed over the old one.
    const std::string temporary = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "pyrotool: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    std::error_code failed;
    std::filesystem::rename(temporary, argv[2], failed);
    if (failed) {
        std::fprintf(stderr, "pyrotool: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
