// A 640 x 480 Theora video (tests/fixtures/video/moving640.ogv): each frame
// decoded and converted to RGBA as the video's decode thread does, against
// libtheora's decoding alone on the same packets (counter ours/library, goal
// <= 1.3).
#include <benchmark/benchmark.h>

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sources/opal/video/YuvToRgba.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string& fileBytes()
{
    // The file is read once, on the first call, and later passes take the bytes from memory. A
    // file that cannot be opened gives an empty string, and decodeFile then returns 0 frames.
    static const std::string bytes = [] {
        std::ifstream in(VELTRA_SOURCE_DIR "/tests/fixtures/video/moving640.ogv", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    return bytes;
}

// Decodes every frame of the file; with `convert` each one is also turned
// into RGBA pixels. Returns the number of frames.
int decodeFile(bool convert, std::vector<uint32_t>& pixels)
{
    const std::string& bytes = fileBytes();
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    // The whole file goes into the sync buffer at once, so a page read that yields nothing means
    // the end of the data and not a need for more input.
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), buffer);
    ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
    th_info info;
    th_comment comment;
    th_info_init(&info);
    th_comment_init(&comment);
    th_setup_info* setup = nullptr;
    th_dec_ctx* decoder = nullptr;
    ogg_stream_state stream;
    bool haveStream = false;
    int frames = 0;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) > 0) {
        // The first page's serial number selects the stream; ogg_stream_pagein refuses pages that
        // carry another one.
        if (!haveStream) {
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            haveStream = true;
        }
        ogg_stream_pagein(&stream, &page);
        ogg_packet packet;
        while (ogg_stream_packetout(&stream, &packet) > 0) {
            if (!decoder) {
                // A positive result means a header packet was consumed. Zero means the headers are
                // complete and this packet is already video data, so it must fall through and be
                // decoded, or the first frame would be lost.
                if (th_decode_headerin(&info, &comment, &setup, &packet) > 0)
                    continue;
                decoder = th_decode_alloc(&info, setup);
                // One uint32_t per visible pixel: 640 x 480 gives 307200 elements. Later passes
                // with the same vector find it at this size already.
                pixels.resize(static_cast<std::size_t>(info.pic_width) * info.pic_height);
            }
            ogg_int64_t granule = 0;
            if (th_decode_packetin(decoder, &packet, &granule) < 0)
                continue;
            th_ycbcr_buffer planes;
            // The planes point into the decoder's own buffers, so the conversion has to finish
            // before the next packet goes in.
            th_decode_ycbcr_out(decoder, planes);
            if (convert)
                ConvertPictureToRgba(planes, info, pixels.data());
            benchmark::DoNotOptimize(planes[0].data);
            ++frames;
        }
    }
    if (decoder)
        th_decode_free(decoder);
    th_setup_free(setup);
    // Without a page the stream was never initialised and must not be cleared.
    if (haveStream)
        ogg_stream_clear(&stream);
    th_comment_clear(&comment);
    th_info_clear(&info);
    ogg_sync_clear(&sync);
    return frames;
}

void BM_Theora640_DecodeAndConvert_vs_libtheora(benchmark::State& state)
{
    std::vector<uint32_t> pixels;
    Clock::duration mine{}, reference{};
    int frames = 0;
    for (auto _ : state) {
        // Both passes repeat the same demuxing, header parsing and decoder set-up, so they differ
        // in the conversion alone. 130 ms against 100 ms would give 1.3.
        auto t0 = Clock::now();
        frames = decodeFile(true, pixels);
        auto t1 = Clock::now();
        decodeFile(false, pixels);
        auto t2 = Clock::now();
        mine += t1 - t0;
        reference += t2 - t1;
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["frames"] = frames;
    state.counters["ours/library"] = double(mine.count()) / double(reference.count());
}
BENCHMARK(BM_Theora640_DecodeAndConvert_vs_libtheora)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
