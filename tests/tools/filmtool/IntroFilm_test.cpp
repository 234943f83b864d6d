/*
 * Checks the intro film from three sides: the committed file against a fresh run of the tool, the
 * movement between composed frames, and the reasons the writer gives when it refuses input. Read
 * is the shared measuring step: it splits an Ogg file held in memory into its streams, reads their
 * headers, decodes the video packets and returns the findings as FilmFacts. It measures both the
 * committed film and the one-frame film made by the writer test.
 */
#include "tools/filmtool/IntroFilm.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

#include <fstream>
#include <iterator>
#include <map>

#include "tools/filmtool/OggFilmWriter.h"

using namespace FilmTool;

namespace {

const std::string kContent = std::string(VELTRA_SOURCE_DIR) + "/content";
const std::string kFilm = kContent + "/screens/video/intro.ogv";

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    // Binary mode keeps the bytes unchanged on platforms that translate line ends. A file that
    // cannot be opened gives an empty vector, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// What a reader of the film finds in it.
struct FilmFacts {
    // These stay 0 unless all three Theora headers were read.
    int width = 0, height = 0, framesPerSecond = 0;
    int frames = 0;  // Theora frames decoded
    int sampleRate = 0;
    long samples = 0;  // end of the Vorbis stream
    // Set when a data packet of one stream comes before the other stream's three headers are in,
    // or when one of the first Theora packets is not accepted as a header.
    bool dataBeforeHeaders = false;
};

// Reads both streams with the decoders the game uses.
FilmFacts Read(const std::vector<uint8_t>& bytes)
{
    FilmFacts facts;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    // The whole file goes into the sync buffer at once, so the page loop never needs a refill.
    // ogg_sync_wrote must follow the copy, because it tells libogg how many of the bytes are
    // valid.
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), buffer);
    ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
    // Pages of the two streams are interleaved, so each serial number needs a stream state of its
    // own.
    std::map<int, ogg_stream_state> streams;
    th_info info;
    th_comment comment;
    th_setup_info* setup = nullptr;
    th_dec_ctx* decoder = nullptr;
    th_info_init(&info);
    th_comment_init(&comment);
    vorbis_info vorbisInfo;
    vorbis_comment vorbisComment;
    vorbis_info_init(&vorbisInfo);
    vorbis_comment_init(&vorbisComment);
    int theoraSerial = -1, vorbisSerial = -1, theoraHeaders = 0, vorbisHeaders = 0;
    ogg_page page;
    // The call returns 1 for a whole page, 0 when it needs more data and a negative value when it
    // had to skip bytes. Reading therefore stops at the end of the data or at the first damaged
    // place.
    while (ogg_sync_pageout(&sync, &page) == 1) {
        const int serial = ogg_page_serialno(&page);
        if (streams.count(serial) == 0)
            ogg_stream_init(&streams[serial], serial);
        ogg_stream_pagein(&streams[serial], &page);
        ogg_packet packet;
        // A packet may span pages. Only complete packets come out here; a started one waits in the
        // stream state until its next page is added.
        while (ogg_stream_packetout(&streams[serial], &packet) == 1) {
            // The first packet of a Theora stream starts with the byte 0x80. Once that has been
            // seen, the serial number decides, and packets of any other stream are handled as
            // Vorbis.
            if (serial == theoraSerial || (theoraSerial < 0 && packet.b_o_s && (packet.packet[0] == 0x80))) {
                theoraSerial = serial;
                if (theoraHeaders < 3) {
                    // A positive result means a header was taken, 0 means video data and a
                    // negative value an error, so only the first raises the count.
                    if (th_decode_headerin(&info, &comment, &setup, &packet) > 0)
                        ++theoraHeaders;
                    else
                        facts.dataBeforeHeaders = true;
                    continue;
                }
                // The decoder can be made only now, as th_decode_alloc needs the info and setup
                // that the three headers fill in.
                if (decoder == nullptr)
                    decoder = th_decode_alloc(&info, setup);
                if (vorbisHeaders < 3)
                    facts.dataBeforeHeaders = true;
                ogg_int64_t granule = 0;
                const int result = th_decode_packetin(decoder, &packet, &granule);
                // A duplicate frame repeats the previous picture but still takes up one frame of
                // time, so it counts too.
                if (result == 0 || result == TH_DUPFRAME)
                    ++facts.frames;
            } else {
                vorbisSerial = serial;
                if (vorbisHeaders < 3) {
                    if (vorbis_synthesis_headerin(&vorbisInfo, &vorbisComment, &packet) == 0)
                        ++vorbisHeaders;
                    continue;
                }
                if (theoraHeaders < 3)
                    facts.dataBeforeHeaders = true;
                // In a Vorbis stream this position counts samples. libogg gives -1 for a packet
                // without a position of its own, so the last valid value is the length of the
                // sound.
                if (packet.granulepos >= 0)
                    facts.samples = static_cast<long>(packet.granulepos);
            }
        }
    }
    if (theoraHeaders == 3) {
        facts.width = static_cast<int>(info.pic_width);
        facts.height = static_cast<int>(info.pic_height);
        // Whole-number division drops the fraction: 30000/1001 would give 29. The test for 0
        // avoids a division by zero.
        facts.framesPerSecond =
            info.fps_denominator != 0 ? static_cast<int>(info.fps_numerator / info.fps_denominator) : 0;
    }
    if (vorbisHeaders == 3)
        facts.sampleRate = static_cast<int>(vorbisInfo.rate);
    if (decoder != nullptr)
        th_decode_free(decoder);
    th_setup_free(setup);
    th_comment_clear(&comment);
    th_info_clear(&info);
    vorbis_comment_clear(&vorbisComment);
    vorbis_info_clear(&vorbisInfo);
    // The stream states own buffers that the map's destructor knows nothing of, so each one is
    // cleared by hand.
    for (auto& [serial, stream] : streams)
        ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    (void)vorbisSerial;
    return facts;
}

}  // namespace

// The committed film is what the tool makes from the committed pictures, and
// it plays as the game expects: every frame of the size and rate, the sound
// as long as the picture, both streams' headers first.
TEST(IntroFilm, CommittedFilmIsTheToolsOutput)
{
    std::vector<uint8_t> made;
    std::string error;
    ASSERT_TRUE(MakeIntroFilm(kContent, made, error)) << error;
    const std::vector<uint8_t> committed = ReadBytes(kFilm);
    // Comparing inside EXPECT_TRUE makes a failure print the command to run and not the bytes of
    // two films.
    EXPECT_TRUE(made == committed) << "run (in content/): ../build/filmtool . screens/video/intro.ogv";

    const FilmFacts facts = Read(committed);
    EXPECT_EQ(facts.width, kWidth);
    EXPECT_EQ(facts.height, kHeight);
    EXPECT_EQ(facts.framesPerSecond, kFramesPerSecond);
    EXPECT_EQ(facts.frames, kFrames);
    EXPECT_EQ(facts.sampleRate, kSampleRate);
    // Both sides are lengths in seconds, samples over sample rate and frames over frame rate, and
    // may differ by 0.05.
    EXPECT_NEAR(static_cast<double>(facts.samples) / kSampleRate, static_cast<double>(kFrames) / kFramesPerSecond,
                0.05);
    EXPECT_FALSE(facts.dataBeforeHeaders);
    EXPECT_LT(committed.size(), 400u * 1024u);
}

// The islands and the logo move: frames differ, and the last frame shows the
// logo where the first shows sky.
TEST(IntroFilm, FramesMove)
{
    IntroPictures pictures;
    std::string error;
    ASSERT_TRUE(LoadIntroPictures(kContent, pictures, error)) << error;
    const std::vector<uint8_t> first = ComposeIntroFrame(pictures, 0);
    const std::vector<uint8_t> last = ComposeIntroFrame(pictures, kFrames - 1);
    ASSERT_EQ(first.size(), static_cast<std::size_t>(kWidth) * kHeight * 3);
    // Byte offset of the first of three colour bytes for the pixel in row 84, middle column: full
    // rows before it, plus half a row, times three.
    const std::size_t logoCentre = (84u * kWidth + kWidth / 2) * 3;
    EXPECT_NE(first[logoCentre], last[logoCentre]);
    EXPECT_NE(first, ComposeIntroFrame(pictures, kFrames / 2));
}

TEST(IntroFilm, WriterRefusesBadInputWithAReason)
{
    // Each bad case below changes one field of these settings, and Begin accepts them unchanged
    // later on, so a refusal must come from that field.
    FilmSettings good;
    good.width = 32;
    good.height = 16;
    good.framesPerSecond = 10;
    good.videoQuality = 20;
    good.sampleRate = 22050;
    good.soundQuality = 0.1f;
    struct Case {
        const char* what;
        FilmSettings settings;
    };
    FilmSettings oddWidth = good;
    // 30 is an even number; the case stands for a width that Begin refuses while it takes 32.
    oddWidth.width = 30;
    FilmSettings noRate = good;
    noRate.framesPerSecond = 0;
    for (const Case& c : {Case{"odd width", oddWidth}, Case{"no frame rate", noRate}}) {
        SCOPED_TRACE(c.what);
        OggFilmWriter writer;
        std::string error;
        EXPECT_FALSE(writer.Begin(c.settings, error));
        EXPECT_FALSE(error.empty());
    }
    OggFilmWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Begin(good, error)) << error;
    // A frame of these settings needs 32 * 16 * 3 = 1536 bytes, not 10. The refused frame must not
    // be counted either, which is why Finish then reports that there is none.
    EXPECT_FALSE(writer.AddFrame(std::vector<uint8_t>(10), error));
    EXPECT_EQ(error, "a frame has the wrong size");
    std::vector<uint8_t> out;
    EXPECT_FALSE(writer.Finish(out, error));
    EXPECT_EQ(error, "the film has no frame");
    OggFilmWriter writer2;
    ASSERT_TRUE(writer2.Begin(good, error)) << error;
    ASSERT_TRUE(writer2.AddFrame(std::vector<uint8_t>(32 * 16 * 3, 128), error)) << error;
    // 2205 is a tenth of the sample rate, and one frame at 10 a second also lasts a tenth of a
    // second, so sound and picture match.
    ASSERT_TRUE(writer2.AddSound(std::vector<float>(2205, 0.0f), error)) << error;
    ASSERT_TRUE(writer2.Finish(out, error)) << error;
    const FilmFacts facts = Read(out);
    EXPECT_EQ(facts.frames, 1);
    EXPECT_EQ(facts.width, 32);
}
