// filmtool <content folder> <output.ogv>: writes the intro film made from
// the content's pictures (tools/filmtool/IntroFilm.h). The output is written
// whole to a temporary file, then renamed over the old one.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/filmtool/IntroFilm.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: filmtool <content folder> <output.ogv>\n");
        return 2;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!FilmTool::MakeIntroFilm(argv[1], bytes, error)) {
        std::fprintf(stderr, "filmtool: %s\n", error.c_str());
        return 1;
    }
    const std::string temporary = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "filmtool: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    std::error_code failed;
    std::filesystem::rename(temporary, argv[2], failed);
    if (failed) {
        std::fprintf(stderr, "filmtool: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("filmtool: %s (%zu bytes, %d frames)\n", argv[2], bytes.size(), FilmTool::kFrames);
    return 0;
}
