#include "sources/opal/video/KVideo.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

#include "engine/os/KSystem.h"
#include "engine/render/KRenderSystem.h"
#include "engine/system/KLog.h"
#include "engine/system/VeltraAssert.h"
#include "sources/opal/shell/UpdateFrameScope.h"
#include "sources/opal/video/YuvToRgba.h"

struct KVideo::Codec {
    ogg_sync_state sync{};
    ogg_stream_state theoraStream{};
    bool hasStream = false;
    th_info info{};
    th_comment comment{};
    th_setup_info* setup = nullptr;
    th_dec_ctx* decoder = nullptr;

    ogg_stream_state vorbisStream{};
    bool hasVorbisStream = false;
    vorbis_info vorbisInfo{};
    vorbis_comment vorbisComment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    bool hasSynthesis = false;
    // The stream position (in sample frames) after the last sound taken.
    int64_t audioPosition = 0;

    Codec()
    {
        ogg_sync_init(&sync);
        th_info_init(&info);
        th_comment_init(&comment);
        vorbis_info_init(&vorbisInfo);
        vorbis_comment_init(&vorbisComment);
    }
    ~Codec()
    {
        if (hasSynthesis) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        if (hasVorbisStream)
            ogg_stream_clear(&vorbisStream);
        vorbis_comment_clear(&vorbisComment);
        vorbis_info_clear(&vorbisInfo);
        if (decoder)
            th_decode_free(decoder);
        if (setup)
            th_setup_free(setup);
        if (hasStream)
            ogg_stream_clear(&theoraStream);
        th_comment_clear(&comment);
        th_info_clear(&info);
        ogg_sync_clear(&sync);
    }
    Codec(const Codec&) = delete;
    Codec& operator=(const Codec&) = delete;
};

namespace {

// Milliseconds of one pass of the video: the latest frame time, which a
// damaged file can make huge, negative or not a number (such passes count
// as 0, which no clock rule acts on, or as the longest a 32-bit clock holds).
uint32_t PassMilliseconds(double latestFrameTime)
{
    const double ms = latestFrameTime * 1000.0;
    if (!(ms > 0.0))
        return 0;
    return ms >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(ms);
}

bool HasVideoExtension(const char* path)
{
    const char* dot = std::strrchr(path, '.');
    if (!dot)
        return false;
    const auto same = [dot](const char* ext) {
        for (std::size_t i = 0;; ++i) {
            if (std::tolower(static_cast<unsigned char>(dot[i])) != ext[i])
                return false;
            if (!ext[i])
                return true;
        }
    };
    return same(".ogv") || same(".ogg");
}

// Seconds from the start of the stream to the start of a frame.
double FrameTime(const th_info& info, ogg_int64_t frame)
{
    if (info.fps_numerator == 0 || frame < 0)
        return 0.0;
    return static_cast<double>(frame) * info.fps_denominator / info.fps_numerator;
}

// One decoded sample as 16 bits, rounded as value x 32767 + 0.5 truncated;
// out-of-range values (a damaged stream can give any) are clamped, and a
// value that is not a number is silence.
int16_t ToSample(float value)
{
    const double scaled = static_cast<double>(value) * 32767.0 + 0.5;
    if (std::isnan(scaled))
        return 0;
    return static_cast<int16_t>(std::clamp(scaled, -32768.0, 32767.0));
}

bool StartsWith(const ogg_packet& packet, const char* magic, std::size_t length)
{
    return packet.bytes >= static_cast<long>(length) && std::memcmp(packet.packet, magic, length) == 0;
}

uint32_t BigEndian(const unsigned char* bytes, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

uint32_t LittleEndian32(const unsigned char* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The first packet of a stream that the search did not take: when it is a
// Theora or Vorbis identification header that the codec refuses (a frame
// rate or size of 0, no channels, no rate), the stream is dropped and the
// film plays without it, so the log says what the header claims. A header
// the codec accepts (a second picture stream, sound without a sink) is
// passed over in silence.
void LogRefusedStream(const char* path, const ogg_packet& firstPacket)
{
    // The codecs read the packet without changing it.
    ogg_packet packet = firstPacket;
    const unsigned char* bytes = packet.packet;
    if (StartsWith(packet, "\x80theora", 7) && packet.bytes >= 30) {
        th_info info;
        th_comment comment;
        th_setup_info* setup = nullptr;
        th_info_init(&info);
        th_comment_init(&comment);
        const bool taken = th_decode_headerin(&info, &comment, &setup, &packet) > 0;
        th_setup_free(setup);
        th_comment_clear(&comment);
        th_info_clear(&info);
        if (!taken)
            KLog::print("KVideo: %s: Theora header refused (frame %ux%u, frame rate %u/%u): no picture, WARNING", path,
                        BigEndian(bytes + 10, 2) * 16, BigEndian(bytes + 12, 2) * 16, BigEndian(bytes + 22, 4),
                        BigEndian(bytes + 26, 4));
    } else if (StartsWith(packet, "\x01vorbis", 7) && packet.bytes >= 16) {
        vorbis_info info;
        vorbis_comment comment;
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
        const bool taken = vorbis_synthesis_headerin(&info, &comment, &packet) == 0;
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
        if (!taken)
            KLog::print("KVideo: %s: Vorbis header refused (%u channels, rate %u): no sound, WARNING", path,
                        static_cast<unsigned>(bytes[11]), LittleEndian32(bytes + 12));
    }
}

// The videos whose picture may call back. A renderer that replays uploads on
// a thread of its own can call a video's callback while its owner closes or
// deletes it (even just after it was taken away): the call only reaches a
// video on this list, and close takes the video off it first, waiting for a
// call in progress.
std::mutex g_uploadTargetsLock;
std::unordered_set<const void*>& UploadTargets()
{
    static auto* targets = new std::unordered_set<const void*>;  // never freed: callbacks may outlive statics
    return *targets;
}

}  // namespace

KVideo::KVideo(KRenderSystem* renderSystem) : m_renderSystem(renderSystem), m_clock(KSystem::getMilliseconds) {}

KVideo::~KVideo()
{
    close();
}

void KVideo::setClock(Clock clock)
{
    if (!m_open)
        m_clock = clock ? std::move(clock) : Clock(KSystem::getMilliseconds);
}

void KVideo::logError(const char* what)
{
    KLog::print("KVideo: %s: %s", m_path, what);
}

void KVideo::buildAlphaTable(uint32_t* table)
{
    for (int i = 0; i < 256; ++i) {
        const float alpha = static_cast<float>(i - 128) * kAlphaContrast + 128.0f + kAlphaOffset;
        table[i] = static_cast<uint32_t>(std::clamp(static_cast<int>(alpha), 0, 255)) << 24;
    }
}

bool KVideo::open(const char* path, bool preload, KVideo* companion, KVideoAudioSink* sink, bool loop)
{
    close();
    if (!path || !HasVideoExtension(path))
        return false;
    std::snprintf(m_path, sizeof(m_path), "%s", path);
    if (m_file.open(path, K_RES_MODE_READ) != K_RES_OK)
        return false;
    int64_t size = 0;
    if (m_file.seek(0, 2) != K_RES_OK || m_file.tell(&size) != K_RES_OK || m_file.seek(0, 0) != K_RES_OK || size < 0) {
        m_file.close();
        return false;
    }
    m_sourceSize = size;
    m_readPosition = 0;
    if (preload) {
        m_preloaded = std::make_unique<unsigned char[]>(static_cast<std::size_t>(size) + 1);
        const bool read = m_file.read(m_preloaded.get(), size) == K_RES_OK;
        m_file.close();
        if (!read) {
            m_preloaded.reset();
            return false;
        }
    }
    m_loop = loop;
    if (!parseHeaders(sink) || (companion && !attachCompanion(companion, loop)) || !start(sink)) {
        close();
        return false;
    }
    return true;
}

int KVideo::readChunk()
{
    const int64_t count = std::min<int64_t>(kChunkBytes, m_sourceSize - m_readPosition);
    if (count <= 0)
        return 0;
    char* target = ogg_sync_buffer(&m_codec->sync, kChunkBytes);
    if (!target)
        return 0;
    if (m_preloaded)
        std::memcpy(target, m_preloaded.get() + m_readPosition, static_cast<std::size_t>(count));
    else if (m_file.read(target, count) != K_RES_OK)
        return 0;  // a failing read counts as the end of the data
    m_readPosition += count;
    ogg_sync_wrote(&m_codec->sync, static_cast<long>(count));
    return static_cast<int>(count);
}

// Puts every complete page into the stream it belongs to (pages of other
// streams are refused by the stream states and dropped); true when one was
// taken.
bool KVideo::pageIn()
{
    Codec& c = *m_codec;
    bool added = false;
    ogg_page page;
    while (ogg_sync_pageout(&c.sync, &page) > 0) {
        if (c.hasStream && ogg_stream_pagein(&c.theoraStream, &page) == 0) {
            m_videoNeedsData = false;
            added = true;
        }
        if (c.hasVorbisStream && ogg_stream_pagein(&c.vorbisStream, &page) == 0) {
            m_audioNeedsData = false;
            added = true;
        }
    }
    return added;
}

bool KVideo::findStreams(bool takeSound)
{
    Codec& c = *m_codec;
    ogg_page page;
    for (;;) {
        while (ogg_sync_pageout(&c.sync, &page) > 0) {
            if (!ogg_page_bos(&page)) {
                // The first page that does not begin a stream ends the search.
                if (c.hasStream && ogg_stream_pagein(&c.theoraStream, &page) == 0)
                    m_videoNeedsData = false;
                if (c.hasVorbisStream && ogg_stream_pagein(&c.vorbisStream, &page) == 0)
                    m_audioNeedsData = false;
                return true;
            }
            ogg_stream_state probe;
            ogg_stream_init(&probe, ogg_page_serialno(&page));
            ogg_stream_pagein(&probe, &page);
            ogg_packet packet;
            const bool hasPacket = ogg_stream_packetout(&probe, &packet) > 0;
            if (hasPacket && !c.hasStream && th_decode_headerin(&c.info, &c.comment, &c.setup, &packet) > 0) {
                c.theoraStream = probe;
                c.hasStream = true;
                m_theoraHeaders = 1;
            } else if (hasPacket && takeSound && !c.hasVorbisStream &&
                       vorbis_synthesis_headerin(&c.vorbisInfo, &c.vorbisComment, &packet) == 0) {
                c.vorbisStream = probe;
                c.hasVorbisStream = true;
                m_vorbisHeaders = 1;
            } else {
                if (hasPacket)
                    LogRefusedStream(m_path, packet);
                ogg_stream_clear(&probe);
            }
        }
        if (readChunk() == 0) {
            // A file that ends among its first pages has no usable headers.
            logError("end of file while searching for codec headers, ERROR");
            return false;
        }
    }
}

bool KVideo::readHeaderPackets()
{
    Codec& c = *m_codec;
    const auto incomplete = [](int headers) { return headers > 0 && headers < 3; };
    while (incomplete(m_theoraHeaders) || incomplete(m_vorbisHeaders)) {
        ogg_packet packet;
        if (incomplete(m_theoraHeaders) && ogg_stream_packetout(&c.theoraStream, &packet) > 0) {
            if (th_decode_headerin(&c.info, &c.comment, &c.setup, &packet) <= 0) {
                logError("error parsing Theora stream headers; corrupt stream?");
                return false;
            }
            ++m_theoraHeaders;
            continue;
        }
        if (incomplete(m_vorbisHeaders) && ogg_stream_packetout(&c.vorbisStream, &packet) > 0) {
            if (vorbis_synthesis_headerin(&c.vorbisInfo, &c.vorbisComment, &packet) != 0) {
                logError("error parsing Vorbis stream headers; corrupt stream?");
                return false;
            }
            ++m_vorbisHeaders;
            continue;
        }
        ogg_page page;
        if (ogg_sync_pageout(&c.sync, &page) > 0) {
            if (c.hasStream)
                ogg_stream_pagein(&c.theoraStream, &page);
            if (c.hasVorbisStream)
                ogg_stream_pagein(&c.vorbisStream, &page);
        } else if (readChunk() == 0) {
            logError("end of file while searching for codec headers, ERROR");
            return false;
        }
    }
    return true;
}

bool KVideo::setUpDecoder()
{
    Codec& c = *m_codec;
    const th_info& info = c.info;
    if (info.frame_width == 0 || info.frame_height == 0 || info.pic_width == 0 || info.pic_height == 0 ||
        info.frame_width > kMaxFrameSide || info.frame_height > kMaxFrameSide) {
        KLog::print("KVideo: %s: frame size %ux%u is not within 1x1 to %dx%d, ERROR", m_path, info.frame_width,
                    info.frame_height, kMaxFrameSide, kMaxFrameSide);
        return false;
    }
    c.decoder = th_decode_alloc(&info, c.setup);
    if (!c.decoder) {
        logError("error parsing Theora stream headers; corrupt stream?");
        return false;
    }
    if (info.pixel_fmt != TH_PF_420 && info.pixel_fmt != TH_PF_422 && info.pixel_fmt != TH_PF_444)
        logError("chroma sampling unknown, WARNING");
    if (info.pic_width != info.frame_width || info.pic_height != info.frame_height)
        KLog::print("KVideo: %s: frame content is %dx%d with offset (%d,%d).", m_path, static_cast<int>(info.pic_width),
                    static_cast<int>(info.pic_height), static_cast<int>(info.pic_x), static_cast<int>(info.pic_y));
    if (info.colorspace != TH_CS_UNSPECIFIED && info.colorspace != TH_CS_ITU_REC_470M &&
        info.colorspace != TH_CS_ITU_REC_470BG)
        KLog::print("KVideo: %s: encoder specified unknown colorspace (%d), WARNING", m_path,
                    static_cast<int>(info.colorspace));
    int maxLevel = 0;
    th_decode_ctl(c.decoder, TH_DECCTL_GET_PPLEVEL_MAX, &maxLevel, sizeof(maxLevel));
    m_postProcessingLevel = maxLevel;
    th_decode_ctl(c.decoder, TH_DECCTL_SET_PPLEVEL, &m_postProcessingLevel, sizeof(m_postProcessingLevel));
    m_pendingLevelChange = 0;
    return true;
}

// Sets up sound synthesis and sizes the sound buffers: about four video
// frames of sound with a picture, a fixed length without.
bool KVideo::setUpSynthesis()
{
    Codec& c = *m_codec;
    const vorbis_info& info = c.vorbisInfo;
    // The sound clock divides by both; the library refuses such headers
    // already, and a rate the sink cannot be told is refused as well.
    if (info.channels < 1 || info.rate < 1 || info.rate > INT_MAX ||
        vorbis_synthesis_init(&c.dsp, &c.vorbisInfo) != 0) {
        logError("error parsing Vorbis stream headers; corrupt stream?");
        return false;
    }
    vorbis_block_init(&c.dsp, &c.block);
    c.hasSynthesis = true;
    int64_t length = kSoundOnlyPcmSamples;
    if (hasVideo()) {
        const int64_t fps =
            c.info.fps_denominator > 0 ? static_cast<int64_t>(c.info.fps_numerator / c.info.fps_denominator) : 0;
        length = static_cast<int64_t>(info.rate) * info.channels * 4 / std::max<int64_t>(fps, 1);
        length = std::clamp<int64_t>(length, kMinPcmSamples, kMaxPcmSamples);
    }
    m_pcmLength = static_cast<int>(length - length % info.channels);
    return true;
}

bool KVideo::parseHeaders(KVideoAudioSink* sink)
{
    m_codec = std::make_unique<Codec>();
    m_videoNeedsData = true;
    m_audioNeedsData = true;
    m_endOfData = false;
    m_finished = false;
    m_hasPicture = false;
    m_shownFrameTime = -1.0;
    m_timerStarted = false;
    m_hasLastReading = false;
    m_paused = false;
    m_pcmLength = 0;
    m_theoraHeaders = 0;
    m_vorbisHeaders = 0;
    if (!findStreams(sink != nullptr) || !readHeaderPackets())
        return false;
    if (!hasVideo()) {
        logError("no video stream found, WARNING");
        // Nothing in the file could ever be shown or heard, and such a video
        // would never finish.
        if (!hasSound())
            return false;
    }
    return (!hasVideo() || setUpDecoder()) && (!hasSound() || setUpSynthesis()) && allocateBuffers();
}

bool KVideo::allocateBuffers()
{
    m_ready.clear();
    m_shown.clear();
    m_free.clear();
    m_pcmReady.clear();
    m_pcmFree.clear();
    const th_info& info = m_codec->info;
    const std::size_t pixels = static_cast<std::size_t>(info.pic_width) * info.pic_height;
    for (int i = 0; i < kFrameBuffers; ++i) {
        m_free.push_back(i);
        m_buffers[i].time = 0.0;
        m_buffers[i].generation = 0;
        if (hasVideo() && !m_buffers[i].pixels.Allocate(pixels)) {
            logError("out of memory for the frame buffers, ERROR");
            return false;
        }
    }
    for (int i = 0; i < kPcmBuffers; ++i) {
        m_pcmFree.push_back(i);
        m_pcm[i] = PcmBuffer{};
        if (hasSound())
            m_pcm[i].samples = std::make_unique<int16_t[]>(static_cast<std::size_t>(m_pcmLength));
    }
    m_consumerGeneration = 0;
    m_producerGeneration = 0;
    m_latestFrameTime = 0.0;
    m_droppedFrames = 0;
    m_passHadData = false;
    return true;
}

// A companion's frames must cover this video's picture exactly. Frames it
// already decoded as colour pictures cannot give alpha, so it is opened again
// from its first frame, now converting luma to alpha.
bool KVideo::attachCompanion(KVideo* companion, bool loop)
{
    if (companion == this || !companion->m_open || !companion->hasVideo() || !hasVideo()) {
        logError("alpha companion is not an open video, ERROR");
        return false;
    }
    const th_info& mine = m_codec->info;
    const th_info& theirs = companion->m_codec->info;
    if (mine.pic_width != theirs.pic_width || mine.pic_height != theirs.pic_height) {
        KLog::print("KVideo: %s: alpha companion is %ux%u, not %ux%u, ERROR", m_path, theirs.pic_width,
                    theirs.pic_height, mine.pic_width, mine.pic_height);
        return false;
    }
    const std::string path = companion->m_path;
    const bool preload = companion->m_preloaded != nullptr;
    companion->m_becomingCompanion = true;
    const bool reopened = companion->open(path.c_str(), preload, nullptr, nullptr, loop);
    companion->m_becomingCompanion = false;
    if (!reopened) {
        logError("alpha companion could not be opened again, ERROR");
        return false;
    }
    m_companion = companion;
    return true;
}

bool KVideo::start(KVideoAudioSink* sink)
{
    if (m_becomingCompanion) {
        m_alphaTable = std::make_unique<uint32_t[]>(256);
        buildAlphaTable(m_alphaTable.get());
        m_isAlphaCompanion = true;
    }
    if (hasVideo() && m_renderSystem) {
        m_graphic.reset(m_renderSystem->createGraphic());
        if (m_graphic) {
            m_graphic->setFilter(true);
            m_graphic->setUploadCallback(&KVideo::onUploaded, this);
        }
    }
    m_open = true;
    {
        std::lock_guard<std::mutex> guard(g_uploadTargetsLock);
        UploadTargets().insert(this);
    }
    m_sinkStarted = false;
    // With a picture and sound, time waits for the sink's first pull.
    m_audioClockValid = !(hasVideo() && hasSound());
    m_audioClockOffset = 0.0;
    m_soundEnded = false;
    m_lock = std::make_unique<KSysLock>();
    m_currentTime = getTime();
    m_stopRequest = false;
    m_thread = std::make_unique<KSysThread>();
    if (!m_thread->start(&KVideo::decodeEntry, this, 0)) {
        m_thread.reset();
        return false;
    }
    // The normal class at its lowest priority (the highest nice value): the
    // logic and drawing threads come first, yet the decoder keeps a share of
    // a busy processor. The idle class would give it none while anything
    // else runs, and a film on a loaded machine would crawl.
    m_thread->setPriority(-1);
    if (hasSound()) {
        m_sink = sink;
        const vorbis_info& info = m_codec->vorbisInfo;
        m_sink->open(info.channels, 16, static_cast<int>(info.rate), 0, &KVideo::pullEntry, this, m_pcmLength * 2);
    }
    return true;
}

void KVideo::close()
{
    {
        std::lock_guard<std::mutex> guard(g_uploadTargetsLock);
        UploadTargets().erase(this);
    }
    if (m_graphic)
        m_graphic->setUploadCallback(nullptr, nullptr);
    if (m_thread) {
        {
            KSysLockGuard guard(m_lock.get());
            m_stopRequest = true;
        }
        m_thread->waitForEnd();
        m_thread.reset();
        m_stopRequest = false;
    }
    if (m_sink) {
        m_sink->release();
        m_sink = nullptr;
    }
    m_sinkStarted = false;
    m_companion = nullptr;
    m_lock.reset();
    m_alphaTable.reset();
    m_isAlphaCompanion = false;
    for (PcmBuffer& buffer : m_pcm)
        buffer = PcmBuffer{};
    m_graphic.reset();
    for (FrameBuffer& buffer : m_buffers)
        buffer.pixels.Reset();
    m_codec.reset();
    m_file.close();
    m_preloaded.reset();
    m_ready.clear();
    m_free.clear();
    m_shown.clear();
    m_pcmReady.clear();
    m_pcmFree.clear();
    m_pcmLength = 0;
    m_open = false;
    m_videoNeedsData = true;
    m_audioNeedsData = true;
    m_endOfData = false;
    m_finished = false;
    m_hasPicture = false;
    m_shownFrameTime = -1.0;
    m_paused = false;
    m_theoraHeaders = 0;
    m_vorbisHeaders = 0;
    m_currentTime = 0.0;
    m_audioClockValid = false;
    m_audioClockOffset = 0.0;
    m_soundEnded = false;
}

void KVideo::decodeEntry(void* video, uint32_t)
{
    KSysThread::setCurrentName("video decode");
    static_cast<KVideo*>(video)->decodeLoop();
}

bool KVideo::stopRequested()
{
    KSysLockGuard guard(m_lock.get());
    return m_stopRequest;
}

void KVideo::decodeLoop()
{
    for (;;) {
        int frame = -1;
        int pcm = -1;
        {
            KSysLockGuard guard(m_lock.get());
            if (m_stopRequest)
                return;
            if (hasVideo() && !m_free.empty()) {
                frame = m_free.front();
                m_free.pop_front();
            }
            if (hasSound() && !m_pcmFree.empty()) {
                pcm = m_pcmFree.front();
                m_pcmFree.pop_front();
            }
        }
        if (frame >= 0 || pcm >= 0)
            decodeStep(frame, pcm);
        KSystem::sleep(1);
    }
}

// Decodes until the given buffers (-1: none) are filled, the data runs out for
// now, or the file ends (with looping, it starts again from the beginning).
void KVideo::decodeStep(int frame, int pcm)
{
    bool videoDone = frame < 0;
    bool soundDone = pcm < 0;
    int filled = 0;
    const uint32_t* alphaTable;
    bool loop;
    {
        KSysLockGuard guard(m_lock.get());
        alphaTable = m_isAlphaCompanion ? m_alphaTable.get() : nullptr;
        loop = m_loop;
    }
    while (!(videoDone && soundDone) && !stopRequested()) {
        if (!soundDone)
            soundDone = decodeSound(pcm, filled);
        if (!videoDone)
            videoDone = decodeVideo(frame, alphaTable);
        if (videoDone && soundDone)
            break;
        // Pages already read (with the headers, or several in one chunk) come
        // before new bytes, so a file is decoded to its last page.
        if (!pageIn() && !refill(loop))
            break;
    }
    // Sound that ends before the buffer is full is still played.
    if (!soundDone && filled > 0) {
        queueSound(pcm, filled);
        soundDone = true;
    }
    KSysLockGuard guard(m_lock.get());
    if (!videoDone)
        m_free.push_back(frame);
    if (!soundDone)
        m_pcmFree.push_back(pcm);
}

// Reads the next chunk into the streams; false when this step must stop: the
// source is exhausted (and a looping file could not start again) while a
// stream still has packets to decode, or for good.
bool KVideo::refill(bool loop)
{
    if (readChunk() > 0) {
        pageIn();
        return true;
    }
    if (!m_videoNeedsData) {
        // The sound is over before the picture: the timer takes over once
        // the sink has taken what is decoded (its pulls set the clock until
        // then).
        if (m_audioNeedsData) {
            KSysLockGuard guard(m_lock.get());
            m_soundEnded = true;
            m_audioClockValid = m_audioClockValid || m_pcmReady.empty();
        }
        return false;
    }
    if (!m_audioNeedsData)
        return false;
    // A pass that decoded nothing at all would restart forever.
    if (loop && m_passHadData) {
        rewind();
        if (readChunk() > 0) {
            pageIn();
            return true;
        }
    }
    KSysLockGuard guard(m_lock.get());
    m_endOfData = true;
    if (m_audioNeedsData) {
        m_soundEnded = true;
        m_audioClockValid = m_audioClockValid || m_pcmReady.empty();
    }
    return false;
}

// Decodes Theora packets until one frame that is not late fills the buffer
// (true) or no packet is left.
bool KVideo::decodeVideo(int frame, const uint32_t* alphaTable)
{
    Codec& c = *m_codec;
    FrameBuffer& buffer = m_buffers[frame];
    for (;;) {
        ogg_packet packet;
        if (ogg_stream_packetout(&c.theoraStream, &packet) <= 0) {
            m_videoNeedsData = true;
            return false;
        }
        double currentTime;
        bool restartPending;
        {
            KSysLockGuard guard(m_lock.get());
            if (m_pendingLevelChange != 0) {
                m_postProcessingLevel += m_pendingLevelChange;
                m_pendingLevelChange = 0;
                th_decode_ctl(c.decoder, TH_DECCTL_SET_PPLEVEL, &m_postProcessingLevel, sizeof(m_postProcessingLevel));
            }
            currentTime = m_currentTime;
            restartPending = m_consumerGeneration != m_producerGeneration;
        }
        // Header packets come round again when a looping file restarts.
        if (packet.bytes > 0 && (packet.packet[0] & 0x80) != 0)
            continue;
        if (packet.granulepos >= 0)
            th_decode_ctl(c.decoder, TH_DECCTL_SET_GRANPOS, &packet.granulepos, sizeof(packet.granulepos));
        ogg_int64_t granule = 0;
        if (th_decode_packetin(c.decoder, &packet, &granule) < 0)
            continue;
        m_passHadData = true;
        // Times from the frame number as one division each, so that a frame
        // starts exactly when the millisecond clock reaches it.
        const ogg_int64_t number = th_granule_frame(c.decoder, granule);
        const double start = FrameTime(c.info, number);
        const double end = FrameTime(c.info, number + 1);
        if (end >= currentTime || restartPending) {
            convertFrame(buffer, alphaTable);
            KSysLockGuard guard(m_lock.get());
            m_latestFrameTime = std::max(m_latestFrameTime, end);
            buffer.time = start;
            buffer.generation = m_producerGeneration;
            m_ready.push_back(frame);
            return true;
        }
        KSysLockGuard guard(m_lock.get());
        m_latestFrameTime = std::max(m_latestFrameTime, end);
        ++m_droppedFrames;
        if (m_postProcessingLevel > 0)
            m_pendingLevelChange = -1;
    }
}

// Takes decoded sound into the buffer, `filled` samples of it so far, until it
// is full (true, and queued for the sink) or no packet is left.
bool KVideo::decodeSound(int pcm, int& filled)
{
    Codec& c = *m_codec;
    const int channels = c.vorbisInfo.channels;
    int16_t* samples = m_pcm[pcm].samples.get();
    for (;;) {
        float** decoded = nullptr;
        const int pending = vorbis_synthesis_pcmout(&c.dsp, &decoded);
        if (pending > 0) {
            const int taken = std::min(pending, (m_pcmLength - filled) / channels);
            for (int i = 0; i < taken; ++i)
                for (int channel = 0; channel < channels; ++channel)
                    samples[filled++] = ToSample(decoded[channel][i]);
            vorbis_synthesis_read(&c.dsp, taken);
            if (c.dsp.granulepos >= 0)
                c.audioPosition = c.dsp.granulepos - pending + taken;
            else
                c.audioPosition += taken;
            m_passHadData = true;
            if (filled >= m_pcmLength) {
                queueSound(pcm, filled);
                return true;
            }
            continue;
        }
        ogg_packet packet;
        const int got = ogg_stream_packetout(&c.vorbisStream, &packet);
        if (got == 0) {
            m_audioNeedsData = true;
            return false;
        }
        // A gap in the data (got < 0) is skipped; header packets of a
        // restarted file are refused by the synthesis.
        if (got > 0 && vorbis_synthesis(&c.block, &packet) == 0)
            vorbis_synthesis_blockin(&c.dsp, &c.block);
    }
}

void KVideo::queueSound(int pcm, int filled)
{
    const int channels = m_codec->vorbisInfo.channels;
    KSysLockGuard guard(m_lock.get());
    PcmBuffer& buffer = m_pcm[pcm];
    buffer.filled = filled * 2;
    buffer.remaining = buffer.filled;
    buffer.firstSample = m_codec->audioPosition - filled / channels;
    buffer.generation = m_producerGeneration;
    m_pcmReady.push_back(pcm);
}

// Starts the source again from its first byte for the next pass of a looping
// video.
void KVideo::rewind()
{
    Codec& c = *m_codec;
    KSysLockGuard guard(m_lock.get());
    m_readPosition = 0;
    if (!m_preloaded)
        m_file.seek(0, 0);
    // A fresh decoder counts frames from the first one again, as it did on
    // the first pass.
    if (c.decoder) {
        if (th_dec_ctx* fresh = th_decode_alloc(&c.info, c.setup)) {
            th_decode_free(c.decoder);
            c.decoder = fresh;
            th_decode_ctl(c.decoder, TH_DECCTL_SET_PPLEVEL, &m_postProcessingLevel, sizeof(m_postProcessingLevel));
        }
    }
    ogg_sync_reset(&c.sync);
    if (c.hasStream)
        ogg_stream_reset(&c.theoraStream);
    if (c.hasVorbisStream)
        ogg_stream_reset(&c.vorbisStream);
    if (c.hasSynthesis)
        vorbis_synthesis_restart(&c.dsp);
    c.audioPosition = 0;
    m_soundEnded = false;
    ++m_producerGeneration;
    m_passHadData = false;
    m_videoNeedsData = true;
    m_audioNeedsData = true;
    m_endOfData = false;
    m_finished = false;
}

void KVideo::convertFrame(FrameBuffer& buffer, const uint32_t* alphaTable)
{
    th_ycbcr_buffer planes;
    if (th_decode_ycbcr_out(m_codec->decoder, planes) != 0)
        return;
    if (alphaTable)
        ConvertLumaToAlpha(planes, m_codec->info, alphaTable, buffer.pixels.Get());
    else
        ConvertPictureToRgba(planes, m_codec->info, buffer.pixels.Get());
}

// Under the lock: the playback time, following a loop restart of the decoder,
// and the oldest decoded frame when its time has come (-1 for none).
int KVideo::takeDueFrame()
{
    KSysLockGuard guard(m_lock.get());
    m_currentTime = getTime();
    if (m_ready.empty())
        return -1;
    const FrameBuffer& oldest = m_buffers[m_ready.front()];
    if (oldest.generation != m_consumerGeneration) {
        // The decoder has started the next pass: the clock goes back by the
        // length of one pass.
        m_consumerGeneration = oldest.generation;
        const auto pass = PassMilliseconds(m_latestFrameTime);
        m_timerStart += pass;
        if (m_paused)
            m_pausedAt += pass;
        m_currentTime = getTime();
    }
    if (m_currentTime < oldest.time)
        return -1;
    const int frame = m_ready.front();
    m_ready.pop_front();
    return frame;
}

// True when the companion will decode no more frames for this video.
bool KVideo::companionEnded()
{
    KSysLockGuard guard(m_companion->m_lock.get());
    return !m_companion->m_open || (m_companion->m_endOfData && m_companion->m_ready.empty());
}

void KVideo::update()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "a video is updated on the logic thread only");
    if (m_paused || !m_lock)
        return;
    bool startSink = false;
    int frame = -1;
    {
        KSysLockGuard guard(m_lock.get());
        // The sink starts once two buffers of sound are ready, or all the
        // sound there is when it is shorter (the pictures may go on long
        // after it).
        if (hasSound() && m_sink && !m_sinkStarted &&
            (m_pcmReady.size() >= 2 || (m_soundEnded && !m_pcmReady.empty()))) {
            startSink = true;
            m_sinkStarted = true;
        }
        if (!hasVideo()) {
            m_currentTime = getTime();
            if (m_endOfData && m_pcmReady.empty())
                m_finished = true;
        } else {
            frame = takeDueFrame();
            if (frame < 0 && m_ready.empty() && m_endOfData)
                m_finished = true;
        }
    }
    if (startSink)
        m_sink->start(true);
    if (frame >= 0 && m_companion) {
        // The companion's frame of the same time gives the alpha; until it is
        // decoded the frame waits (unless the companion has ended).
        const int alpha = m_companion->takeDueFrame();
        if (alpha >= 0) {
            uploadMergedFrame(frame, alpha);
            KSysLockGuard guard(m_companion->m_lock.get());
            m_companion->m_shown.push_back(alpha);
        } else if (companionEnded()) {
            uploadFrame(frame);
        } else {
            KSysLockGuard guard(m_lock.get());
            m_ready.push_front(frame);
            frame = -1;
        }
    } else if (frame >= 0) {
        uploadFrame(frame);
    }
    if (frame >= 0) {
        {
            KSysLockGuard guard(m_lock.get());
            m_shown.push_back(frame);
        }
        // Without a picture nothing takes the pixels: the buffer is free at
        // once (outside this video's lock, as the companion's is taken).
        if (!m_graphic)
            onUploaded(this);
    }
    // Lets the low-priority decode thread run between logic frames.
    if (!isFinished())
        KSystem::sleep(1);
}

void KVideo::uploadFrame(int frame)
{
    m_hasPicture = true;
    m_shownFrameTime = m_buffers[frame].time;
    if (!m_graphic)
        return;
    const th_info& info = m_codec->info;
    m_graphic->makePictureFromArray(m_buffers[frame].pixels, static_cast<int32_t>(info.pic_width),
                                    static_cast<int32_t>(info.pic_height), true, true, false);
}

// The companion's pixels hold only alpha (colour bytes 0); this video's
// alpha is replaced by it.
void KVideo::uploadMergedFrame(int frame, int companionFrame)
{
    const th_info& info = m_codec->info;
    const std::size_t count = static_cast<std::size_t>(info.pic_width) * info.pic_height;
    uint32_t* pixels = m_buffers[frame].pixels.Get();
    const uint32_t* alpha = m_companion->m_buffers[companionFrame].pixels.Get();
    for (std::size_t i = 0; i < count; ++i)
        pixels[i] = (pixels[i] & 0x00FFFFFFu) | alpha[i];
    uploadFrame(frame);
}

// The picture has taken the pixels of the frame shown before the current one:
// that buffer can be filled again, and so can the companion's.
void KVideo::onUploaded(void* video)
{
    std::lock_guard<std::mutex> guard(g_uploadTargetsLock);
    if (UploadTargets().count(video) == 0)
        return;
    auto* self = static_cast<KVideo*>(video);
    self->recycleShownFrame();
    if (self->m_companion && UploadTargets().count(self->m_companion) != 0)
        self->m_companion->recycleShownFrame();
}

void KVideo::recycleShownFrame()
{
    KSysLockGuard guard(m_lock.get());
    if (m_shown.empty())
        return;
    m_free.push_back(m_shown.front());
    m_shown.pop_front();
}

int KVideo::pullEntry(void* video, void* destination, int bytes)
{
    return static_cast<KVideo*>(video)->pullAudio(destination, bytes);
}

int KVideo::pullAudio(void* destination, int bytes)
{
    if (!destination || bytes <= 0 || !m_lock)
        return 0;
    auto* out = static_cast<unsigned char*>(destination);
    const int channels = m_codec->vorbisInfo.channels;
    const long rate = m_codec->vorbisInfo.rate;
    int delivered = 0;
    bool timed = false;
    double audioTime = 0.0;
    while (delivered < bytes) {
        int index, offset, count;
        bool removed;
        {
            KSysLockGuard guard(m_lock.get());
            if (m_pcmReady.empty())
                break;
            index = m_pcmReady.front();
            const PcmBuffer& buffer = m_pcm[index];
            removed = buffer.remaining <= bytes - delivered;
            if (removed)
                m_pcmReady.pop_front();
            offset = buffer.filled - buffer.remaining;
            count = std::min(bytes - delivered, buffer.remaining);
            if (!timed && buffer.generation == m_consumerGeneration) {
                // The sink hears this sound one sink buffer later.
                timed = true;
                audioTime = static_cast<double>(buffer.firstSample + offset / (channels * 2) - m_pcmLength / channels) /
                            static_cast<double>(rate);
            }
        }
        std::memcpy(out + delivered, reinterpret_cast<const unsigned char*>(m_pcm[index].samples.get()) + offset,
                    static_cast<std::size_t>(count));
        delivered += count;
        KSysLockGuard guard(m_lock.get());
        m_pcm[index].remaining -= count;
        if (removed)
            m_pcmFree.push_back(index);
    }
    if (delivered == 0) {
        std::memset(destination, 0, static_cast<std::size_t>(bytes));
        delivered = bytes;
    }
    if (timed) {
        KSysLockGuard guard(m_lock.get());
        m_audioClockValid = true;
        m_audioClockOffset = audioTime - getClock();
    }
    return delivered;
}

double KVideo::getClock()
{
    if (!m_timerStarted) {
        m_timerStart = m_clock();
        m_timerStarted = true;
    }
    uint32_t now;
    if (m_paused) {
        now = m_pausedAt;
    } else {
        now = m_clock();
        const auto pass = PassMilliseconds(m_latestFrameTime);
        if (m_hasLastReading && pass > 0) {
            // A stall longer than one pass moves the video on only by the
            // part of the stall that is not whole passes.
            const auto gap = static_cast<int32_t>(now - m_lastReading);
            if (gap > static_cast<int64_t>(pass)) {
                const uint32_t skip = static_cast<uint32_t>(gap) - static_cast<uint32_t>(gap) % pass;
                const uint32_t room = now - m_timerStart;
                m_timerStart += std::min(skip, room);
            }
        }
        m_lastReading = now;
        m_hasLastReading = true;
    }
    // The start may lie just ahead of now when a new pass moved it on before
    // the clock reached the pass's end: the video is then at its start, not
    // at a wrapped-around time of days.
    const auto elapsed = static_cast<int32_t>(now - m_timerStart);
    return elapsed > 0 ? static_cast<double>(elapsed) / 1000.0 : 0.0;
}

double KVideo::getTime()
{
    if (!m_open)
        return 0.0;
    KSysLockGuard guard(m_lock.get());
    if (!m_audioClockValid)
        return 0.0;
    return getClock() + m_audioClockOffset;
}

void KVideo::pause()
{
    pauseOne();
    if (m_companion)
        m_companion->pauseOne();
}

void KVideo::resume()
{
    resumeOne();
    if (m_companion)
        m_companion->resumeOne();
}

void KVideo::pauseOne()
{
    if (!m_open || m_paused)
        return;
    {
        KSysLockGuard guard(m_lock.get());
        getClock();
        m_pausedAt = m_clock();
        m_paused = true;
    }
    if (m_sink)
        m_sink->pause(true);
}

void KVideo::resumeOne()
{
    if (!m_open || !m_paused || !m_timerStarted)
        return;
    {
        KSysLockGuard guard(m_lock.get());
        const uint32_t now = m_clock();
        m_lastReading = now;
        m_hasLastReading = true;
        m_timerStart += now - m_pausedAt;
        m_paused = false;
        // The next pull sets the clock again from the sound; once all the
        // sound has been pulled, no pull will, and the timer runs on.
        m_audioClockValid = !(hasVideo() && hasSound()) || (m_soundEnded && m_pcmReady.empty());
    }
    if (m_sink)
        m_sink->pause(false);
}

bool KVideo::isFinished()
{
    KSysLockGuard guard(m_lock.get());
    return m_finished;
}

bool KVideo::hasPicture()
{
    return m_hasPicture;
}

float KVideo::getWidth() const
{
    return m_open ? static_cast<float>(m_codec->info.pic_width) : 0.0f;
}

float KVideo::getHeight() const
{
    return m_open ? static_cast<float>(m_codec->info.pic_height) : 0.0f;
}

int KVideo::getPostProcessingLevel()
{
    KSysLockGuard guard(m_lock.get());
    return m_postProcessingLevel;
}

int KVideo::getDroppedFrames()
{
    KSysLockGuard guard(m_lock.get());
    return m_droppedFrames;
}

double KVideo::getDecodedLength()
{
    KSysLockGuard guard(m_lock.get());
    return m_latestFrameTime;
}

int KVideo::getQueuedAudioBytes()
{
    KSysLockGuard guard(m_lock.get());
    int bytes = 0;
    for (const int index : m_pcmReady)
        bytes += m_pcm[index].remaining;
    return bytes;
}
