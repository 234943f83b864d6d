/*
 * Turns RGB frames and mono samples into one Ogg file in memory, using libtheora, libvorbis and
 * libogg. Begin sets up both encoders and stores the header pages; AddFrame and AddSound then feed
 * them, and the packets they give are gathered into a page list per stream, each page with its end
 * time. A frame is held back until the next one or Finish arrives, because the encoder must be
 * told which frame is the last. Finish drains both encoders and merges the two lists behind the
 * headers. The shared State is created anew by Begin and closed by a successful Finish.
 */
#include "tools/filmtool/OggFilmWriter.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstring>

namespace FilmTool {

namespace {

// Fixed, so that the same film gives the same bytes.
constexpr int kVideoSerial = 0x56454C54;
// Must differ from the video's serial: readers tell the two streams' pages apart by it.
constexpr int kSoundSerial = 0x56454C53;
// The longest distance between keyframes; at 20 frames per second it is 3.2 s.
constexpr int kKeyframeEvery = 64;
constexpr int kSoundChunk = 1024;

// A page copied out of libogg, kept until Finish can merge the two streams.
struct Page {
    double time = 0.0;  // end time of the page's last complete packet
    std::vector<uint8_t> bytes;
};

// A page's header and body lie in separate buffers and must follow each other directly in the
// file.
void Append(std::vector<uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

uint8_t Clamp(int value)
{
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

}  // namespace

// Owns the C libraries' objects. They start zeroed because the destructor also runs after a Begin
// that stopped halfway, and clearing a zeroed struct is harmless.
struct OggFilmWriter::State {
    FilmSettings settings;
    th_info info{};
    th_enc_ctx* encoder = nullptr;
    vorbis_info vorbisInfo{};
    vorbis_comment vorbisComment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    bool vorbisReady = false;
    ogg_stream_state videoStream{};
    ogg_stream_state soundStream{};
    bool streamsReady = false;
    std::vector<uint8_t> headers;
    std::vector<Page> videoPages;
    std::vector<Page> soundPages;
    double lastVideoTime = 0.0;
    double lastSoundTime = 0.0;
    // The frame waiting to be encoded: the last one is marked when Finish
    // comes, so each frame is handed to the encoder one call late.
    std::vector<uint8_t> pendingY, pendingCb, pendingCr;
    bool hasPending = false;
    bool finished = false;

    // The order follows the dependencies: the block goes before the dsp state, and that before the
    // vorbis_info it points to.
    ~State()
    {
        if (encoder != nullptr)
            th_encode_free(encoder);
        th_info_clear(&info);
        if (vorbisReady) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&vorbisComment);
        vorbis_info_clear(&vorbisInfo);
        if (streamsReady) {
            ogg_stream_clear(&videoStream);
            ogg_stream_clear(&soundStream);
        }
    }

    // Takes the stream's full pages, or all that it holds with `flush`.
    void CollectPages(ogg_stream_state& stream, std::vector<Page>& pages, double& lastTime, bool video,
                      bool flush = false)
    {
        ogg_page page;
        while ((flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) > 0) {
            // A granule position of -1 means that no packet ends on this page. It then takes the
            // time of the page before it, so that the merge in Finish has a time to compare.
            const ogg_int64_t granule = ogg_page_granulepos(&page);
            if (granule >= 0)
                lastTime = video ? th_granule_time(encoder, granule) : vorbis_granule_time(&dsp, granule);
            // libogg reuses the page's memory in later calls on the stream, so the bytes are
            // copied at once.
            Page copy;
            copy.time = lastTime;
            Append(copy.bytes, page);
            pages.push_back(std::move(copy));
        }
    }

    // Hands the held-back frame to the encoder and queues the packets that come out. `last` makes
    // the encoder mark the end of the stream, so only Finish passes true.
    bool EncodePending(bool last, std::string& error)
    {
        th_ycbcr_buffer planes;
        const uint8_t* data[3] = {pendingY.data(), pendingCb.data(), pendingCr.data()};
        for (int p = 0; p < 3; ++p) {
            // In 4:2:0 the chroma planes have half the width and height: 384 x 288 luma goes with
            // 192 x 144 chroma.
            const int shift = p == 0 ? 0 : 1;
            planes[p].width = static_cast<int>(info.frame_width) >> shift;
            planes[p].height = static_cast<int>(info.frame_height) >> shift;
            planes[p].stride = planes[p].width;
            planes[p].data = const_cast<uint8_t*>(data[p]);
        }
        if (th_encode_ycbcr_in(encoder, planes) != 0) {
            error = "the video encoder refused a frame";
            return false;
        }
        ogg_packet packet;
        int result = 0;
        // A packet's bytes belong to the encoder and last only until its next call;
        // ogg_stream_packetin copies them in time.
        while ((result = th_encode_packetout(encoder, last ? 1 : 0, &packet)) > 0) {
            ogg_stream_packetin(&videoStream, &packet);
            CollectPages(videoStream, videoPages, lastVideoTime, true);
        }
        if (result < 0) {
            error = "the video encoder failed";
            return false;
        }
        hasPending = false;
        return true;
    }

    // Takes out the blocks that the samples so far can fill. Samples too few for a block wait in
    // dsp for more, or for the end mark that Finish sets.
    void DrainSound()
    {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) > 0) {
                ogg_stream_packetin(&soundStream, &packet);
                CollectPages(soundStream, soundPages, lastSoundTime, false);
            }
        }
    }
};

// Defined here, where State is complete, because the unique_ptr has to delete it.
OggFilmWriter::OggFilmWriter() = default;
OggFilmWriter::~OggFilmWriter() = default;

bool OggFilmWriter::Begin(const FilmSettings& settings, std::string& error)
{
    // Theora codes whole 16 x 16 macroblocks; with such sizes the picture fills the coded frame
    // and needs no crop region.
    if (settings.width <= 0 || settings.height <= 0 || settings.width % 16 != 0 || settings.height % 16 != 0) {
        error = "the picture size must be a positive multiple of 16";
        return false;
    }
    if (settings.framesPerSecond <= 0 || settings.sampleRate <= 0) {
        error = "the frame rate and the sample rate must be positive";
        return false;
    }
    // A second Begin drops whatever film was in progress.
    m_state = std::make_unique<State>();
    State& s = *m_state;
    s.settings = settings;

    th_info_init(&s.info);
    s.info.frame_width = static_cast<ogg_uint32_t>(settings.width);
    s.info.frame_height = static_cast<ogg_uint32_t>(settings.height);
    s.info.pic_width = s.info.frame_width;
    s.info.pic_height = s.info.frame_height;
    s.info.fps_numerator = static_cast<ogg_uint32_t>(settings.framesPerSecond);
    s.info.fps_denominator = 1;
    s.info.aspect_numerator = 1;
    s.info.aspect_denominator = 1;
    s.info.colorspace = TH_CS_ITU_REC_470BG;
    s.info.pixel_fmt = TH_PF_420;
    s.info.quality = settings.videoQuality;
    // With no target bitrate the encoder works to `quality` instead.
    s.info.target_bitrate = 0;
    s.encoder = th_encode_alloc(&s.info);
    if (s.encoder == nullptr) {
        error = "the video encoder refused the settings";
        return false;
    }
    int keyframes = kKeyframeEvery;
    (void)th_encode_ctl(s.encoder, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &keyframes, sizeof(keyframes));

    vorbis_info_init(&s.vorbisInfo);
    vorbis_comment_init(&s.vorbisComment);
    if (vorbis_encode_init_vbr(&s.vorbisInfo, 1, settings.sampleRate, settings.soundQuality) != 0) {
        error = "the sound encoder refused the settings";
        return false;
    }
    vorbis_analysis_init(&s.dsp, &s.vorbisInfo);
    vorbis_block_init(&s.dsp, &s.block);
    s.vorbisReady = true;

    ogg_stream_init(&s.videoStream, kVideoSerial);
    ogg_stream_init(&s.soundStream, kSoundSerial);
    s.streamsReady = true;

    // Headers: each stream's first page alone, then the rest of both
    // streams' headers, before any data page. The sound's page comes first:
    // sound readers that take only a file's first stream (the game's music
    // loader) then play the film's file as its soundtrack.
    ogg_packet packet;
    ogg_page page;
    ogg_packet identification, comments, codebooks;
    // All three sound headers are made at once, but the last two wait until the video's first page
    // is out: Ogg wants the first pages of all streams before any other page.
    vorbis_analysis_headerout(&s.dsp, &s.vorbisComment, &identification, &comments, &codebooks);
    ogg_stream_packetin(&s.soundStream, &identification);
    // libogg gives out a stream's first page without waiting for it to fill, so no flush is needed
    // here.
    if (ogg_stream_pageout(&s.soundStream, &page) > 0)
        Append(s.headers, page);
    th_comment comment;
    th_comment_init(&comment);
    bool first = true;
    int result = 0;
    while ((result = th_encode_flushheader(s.encoder, &comment, &packet)) > 0) {
        ogg_stream_packetin(&s.videoStream, &packet);
        // Only the first packet, the identification header, gets its page now; the others stay
        // queued for the flush below.
        if (first) {
            if (ogg_stream_pageout(&s.videoStream, &page) > 0)
                Append(s.headers, page);
            first = false;
        }
    }
    th_comment_clear(&comment);
    if (result < 0) {
        error = "the video encoder gave no headers";
        return false;
    }
    ogg_stream_packetin(&s.soundStream, &comments);
    ogg_stream_packetin(&s.soundStream, &codebooks);
    // Flushing ends the headers on a page boundary, so the first data packet starts a new page.
    while (ogg_stream_flush(&s.videoStream, &page) > 0)
        Append(s.headers, page);
    while (ogg_stream_flush(&s.soundStream, &page) > 0)
        Append(s.headers, page);

    // 384 x 288 gives 110592 luma bytes and 27648 for each chroma plane.
    const std::size_t lumaSize = static_cast<std::size_t>(settings.width) * settings.height;
    s.pendingY.resize(lumaSize);
    s.pendingCb.resize(lumaSize / 4);
    s.pendingCr.resize(lumaSize / 4);
    return true;
}

bool OggFilmWriter::AddFrame(const std::vector<uint8_t>& rgb, std::string& error)
{
    if (!m_state || m_state->finished) {
        error = "no film is being written";
        return false;
    }
    State& s = *m_state;
    const int w = s.settings.width;
    const int h = s.settings.height;
    if (rgb.size() != static_cast<std::size_t>(w) * h * 3) {
        error = "a frame has the wrong size";
        return false;
    }
    // The buffers still hold the previous frame, so it must be encoded before they are overwritten
    // below.
    if (s.hasPending && !s.EncodePending(false, error))
        return false;
    // BT.601 studio range, the colours the game's decoder turns back.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            // White gives (56100 + 128) >> 8 = 219, plus 16 = 235; black gives 16. The added 128
            // rounds the shift to the nearest value.
            s.pendingY[static_cast<std::size_t>(y) * w + x] =
                Clamp(((66 * p[0] + 129 * p[1] + 25 * p[2] + 128) >> 8) + 16);
        }
    }
    for (int y = 0; y < h / 2; ++y) {
        for (int x = 0; x < w / 2; ++x) {
            // One chroma sample covers 2 x 2 pixels, so their colours are averaged first. The
            // added 2 rounds: 10, 10, 11 and 11 sum to 42 and give 44 / 4 = 11.
            int r = 0, g = 0, b = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const uint8_t* p = &rgb[(static_cast<std::size_t>(2 * y + dy) * w + 2 * x + dx) * 3];
                    r += p[0];
                    g += p[1];
                    b += p[2];
                }
            r = (r + 2) / 4;
            g = (g + 2) / 4;
            b = (b + 2) / 4;
            const std::size_t at = static_cast<std::size_t>(y) * (w / 2) + x;
            // The weights in each formula sum to zero, so every grey gives 128. Pure blue gives
            // (28560 + 128) >> 8 = 112, hence a Cb of 240.
            s.pendingCb[at] = Clamp(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
            s.pendingCr[at] = Clamp(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
        }
    }
    s.hasPending = true;
    return true;
}

bool OggFilmWriter::AddSound(const std::vector<float>& samples, std::string& error)
{
    if (!m_state || m_state->finished) {
        error = "no film is being written";
        return false;
    }
    State& s = *m_state;
    for (std::size_t at = 0; at < samples.size(); at += kSoundChunk) {
        // 2500 samples go in as 1024, 1024 and 452. The count is never 0, which vorbis would take
        // for the end of the sound; empty input does nothing.
        const int count = static_cast<int>(std::min<std::size_t>(kSoundChunk, samples.size() - at));
        float** buffer = vorbis_analysis_buffer(&s.dsp, count);
        std::memcpy(buffer[0], samples.data() + at, sizeof(float) * static_cast<std::size_t>(count));
        vorbis_analysis_wrote(&s.dsp, count);
        s.DrainSound();
    }
    return true;
}

bool OggFilmWriter::Finish(std::vector<uint8_t>& out, std::string& error)
{
    if (!m_state || m_state->finished) {
        error = "no film is being written";
        return false;
    }
    State& s = *m_state;
    // The video's end is marked on its last frame, so one is required. The film stays open here
    // and a frame can still be added.
    if (!s.hasPending) {
        error = "the film has no frame";
        return false;
    }
    if (!s.EncodePending(true, error))
        return false;
    // Zero samples mark the end of the sound; the drain after it brings out the remaining blocks.
    vorbis_analysis_wrote(&s.dsp, 0);
    s.DrainSound();
    s.CollectPages(s.videoStream, s.videoPages, s.lastVideoTime, true, true);
    s.CollectPages(s.soundStream, s.soundPages, s.lastSoundTime, false, true);
    s.finished = true;

    out = s.headers;
    std::size_t v = 0, a = 0;
    while (v < s.videoPages.size() || a < s.soundPages.size()) {
        // Merges by end time, video first on a tie: video pages at 0.5 and 1.0 with sound pages at
        // 0.4 and 0.5 come out as sound, video, sound, video. The size tests come first so that
        // neither list is read past its end.
        const bool takeVideo =
            a == s.soundPages.size() || (v < s.videoPages.size() && s.videoPages[v].time <= s.soundPages[a].time);
        const Page& next = takeVideo ? s.videoPages[v++] : s.soundPages[a++];
        out.insert(out.end(), next.bytes.begin(), next.bytes.end());
    }
    return true;
}

}  // namespace FilmTool
