// Bytes as an Ogg Theora file, opened both read in chunks and preloaded
// (alternately by the first byte) and, when it opens, played through 200
// frames with the clock moving on by a varied step each frame; every other
// input loops, and every fourth pair plays its Vorbis sound through a sink
// that pulls one piece each frame. Decoding runs on the video's own thread
// as in the game.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "sources/opal/video/KVideo.h"
#include "tests/support/render/MockRenderSystem.h"

namespace {

constexpr int kFrames = 200;

// Pulls the sound on the fuzz loop's behalf.
class PullingSink : public KVideoAudioSink {
public:
    void start(bool) override {}
    void pause(bool) override {}
    void release() override { m_pull = nullptr; }
    void open(int, int, int, int, PullCallback pull, void* user, int bufferBytes) override
    {
        m_pull = pull;
        m_user = user;
        m_buffer.resize(static_cast<std::size_t>(std::min(bufferBytes, 1 << 16)));
    }
    void Pull()
    {
        if (m_pull)
            m_pull(m_user, m_buffer.data(), static_cast<int>(m_buffer.size()));
    }

private:
    PullCallback m_pull = nullptr;
    void* m_user = nullptr;
    std::vector<char> m_buffer;
};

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
    PullingSink sink;
    KVideo video(&render);
    video.setClock([] { return now; });
    if (video.open(path.c_str(), (data[0] & 1) != 0, nullptr, (data[0] & 4) != 0 ? &sink : nullptr,
                   (data[0] & 2) != 0)) {
        for (int frame = 0; frame < kFrames && !video.isFinished(); ++frame) {
            now += 1 + data[(frame % (size - 1)) + 1] % 67;
            video.update();
            sink.Pull();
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
