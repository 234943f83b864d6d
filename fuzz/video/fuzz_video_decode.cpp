// Bytes as an Ogg Theora file, opened both read in chunks and preloaded
// (alternately by the first byte) and, when it opens, played through 200
// frames with the clock moving on by a varied step each frame; every other
// input loops. Decoding runs on the video's own thread as in the game.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "sources/opal/video/KVideo.h"
#include "tests/support/render/MockRenderSystem.h"

namespace {

constexpr int kFrames = 200;

std::string InputPath()
{
    return "/tmp/fuzz_video_decode_" + std::to_string(getpid()) + ".ogv";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string path = InputPath();
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            return 0;
        std::fwrite(data + 1, 1, size - 1, file);
        std::fclose(file);
    }
    static mockrender::MockRenderSystem render;
    static uint32_t now = 0;
    KVideo video(&render);
    video.setClock([] { return now; });
    if (video.open(path.c_str(), (data[0] & 1) != 0, nullptr, nullptr, (data[0] & 2) != 0)) {
        for (int frame = 0; frame < kFrames && !video.isFinished(); ++frame) {
            now += 1 + data[(frame % (size - 1)) + 1] % 67;
            video.update();
            (void)video.getTime();
            if (frame == 50)
                video.pause();
            if (frame == 60)
                video.resume();
        }
    }
    video.close();
    std::remove(path.c_str());
    return 0;
}
