#include "sources/opal/video/KVideo.h"

#include <ogg/ogg.h>
#include <pthread.h>
#include <sched.h>
#include <theora/theoradec.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "engine/os/KSystem.h"
#include "engine/render/KRenderSystem.h"
#include "engine/system/KLog.h"
#include "sources/opal/video/YuvToRgba.h"

struct KVideo::Codec {
    ogg_sync_state sync{};
    ogg_stream_state theoraStream{};
    bool hasStream = false;
    th_info info{};
    th_comment comment{};
    th_setup_info* setup = nullptr;
    th_dec_ctx* decoder = nullptr;

    Codec()
    {
        ogg_sync_init(&sync);
        th_info_init(&info);
        th_comment_init(&comment);
    }
    ~Codec()
    {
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

bool KVideo::open(const char* path, bool preload, bool loop)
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
    if (!parseHeaders()) {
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

// Puts every complete page into the video stream (pages of other streams are
// refused by the stream state and dropped); true when one was taken.
bool KVideo::pageIn()
{
    bool added = false;
    ogg_page page;
    while (ogg_sync_pageout(&m_codec->sync, &page) > 0) {
        if (m_codec->hasStream && ogg_stream_pagein(&m_codec->theoraStream, &page) == 0) {
            m_videoNeedsData = false;
            added = true;
        }
    }
    return added;
}

bool KVideo::findStreams()
{
    Codec& c = *m_codec;
    ogg_page page;
    for (;;) {
        while (ogg_sync_pageout(&c.sync, &page) > 0) {
            if (!ogg_page_bos(&page)) {
                // The first page that does not begin a stream ends the search.
                if (c.hasStream)
                    ogg_stream_pagein(&c.theoraStream, &page);
                return true;
            }
            ogg_stream_state probe;
            ogg_stream_init(&probe, ogg_page_serialno(&page));
            ogg_stream_pagein(&probe, &page);
            ogg_packet packet;
            if (!c.hasStream && ogg_stream_packetout(&probe, &packet) > 0 &&
                th_decode_headerin(&c.info, &c.comment, &c.setup, &packet) > 0) {
                c.theoraStream = probe;
                c.hasStream = true;
                m_theoraHeaders = 1;
            } else {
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
    while (m_theoraHeaders > 0 && m_theoraHeaders < 3) {
        ogg_packet packet;
        const int got = ogg_stream_packetout(&c.theoraStream, &packet);
        if (got > 0) {
            if (th_decode_headerin(&c.info, &c.comment, &c.setup, &packet) <= 0) {
                logError("error parsing Theora stream headers; corrupt stream?");
                return false;
            }
            ++m_theoraHeaders;
            continue;
        }
        ogg_page page;
        if (ogg_sync_pageout(&c.sync, &page) > 0) {
            ogg_stream_pagein(&c.theoraStream, &page);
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

bool KVideo::parseHeaders()
{
    m_codec = std::make_unique<Codec>();
    m_videoNeedsData = true;
    m_endOfData = false;
    m_finished = false;
    m_hasPicture = false;
    m_timerStarted = false;
    m_hasLastReading = false;
    m_paused = false;
    m_theoraHeaders = 0;
    if (!findStreams() || !readHeaderPackets())
        return false;
    if (m_theoraHeaders == 0) {
        // Nothing in the file could ever be shown, and such a video would
        // never finish.
        logError("no video stream found, WARNING");
        return false;
    }
    if (!setUpDecoder())
        return false;

    m_ready.clear();
    m_shown.clear();
    m_free.clear();
    const th_info& info = m_codec->info;
    const std::size_t pixels = static_cast<std::size_t>(info.pic_width) * info.pic_height;
    for (int i = 0; i < kFrameBuffers; ++i) {
        m_free.push_back(i);
        m_buffers[i].time = 0.0;
        m_buffers[i].generation = 0;
        if (!m_buffers[i].pixels.Allocate(pixels)) {
            logError("out of memory for the frame buffers, ERROR");
            return false;
        }
    }
    m_consumerGeneration = 0;
    m_producerGeneration = 0;
    m_latestFrameTime = 0.0;
    m_droppedFrames = 0;
    m_passHadFrame = false;
    if (m_renderSystem) {
        m_graphic.reset(m_renderSystem->createGraphic());
        if (m_graphic) {
            m_graphic->setFilter(true);
            m_graphic->setUploadCallback(&KVideo::onUploaded, this);
        }
    }
    m_open = true;
    m_lock = std::make_unique<KSysLock>();
    m_currentTime = getTime();
    m_stopRequest = false;
    m_thread = std::make_unique<KSysThread>();
    if (!m_thread->start(&KVideo::decodeEntry, this, 0)) {
        m_thread.reset();
        return false;
    }
    m_thread->setPriority(-1);
    return true;
}

void KVideo::close()
{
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
    m_lock.reset();
    m_graphic.reset();
    for (FrameBuffer& buffer : m_buffers)
        buffer.pixels.Reset();
    m_codec.reset();
    m_file.close();
    m_preloaded.reset();
    m_ready.clear();
    m_free.clear();
    m_shown.clear();
    m_open = false;
    m_videoNeedsData = true;
    m_endOfData = false;
    m_finished = false;
    m_hasPicture = false;
    m_paused = false;
    m_theoraHeaders = 0;
    m_currentTime = 0.0;
}

void KVideo::decodeEntry(void* video, uint32_t)
{
    KSysThread::setCurrentName("video decode");
    // The idle class only runs when nothing else wants the processor; where
    // it is refused the owner's lowest nice value still applies.
    sched_param param{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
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
        int buffer = -1;
        {
            KSysLockGuard guard(m_lock.get());
            if (m_stopRequest)
                return;
            if (!m_free.empty()) {
                buffer = m_free.front();
                m_free.pop_front();
            }
        }
        if (buffer >= 0)
            decodeStep(buffer);
        KSystem::sleep(1);
    }
}

// Decodes packets until one frame fills the buffer, the data runs out for
// now, or the file ends (with looping, it starts again from the beginning).
void KVideo::decodeStep(int index)
{
    Codec& c = *m_codec;
    FrameBuffer& buffer = m_buffers[index];
    bool done = false;
    while (!done && !stopRequested()) {
        ogg_packet packet;
        while (!done) {
            if (ogg_stream_packetout(&c.theoraStream, &packet) <= 0) {
                m_videoNeedsData = true;
                break;
            }
            double currentTime;
            bool restartPending;
            {
                KSysLockGuard guard(m_lock.get());
                if (m_pendingLevelChange != 0) {
                    m_postProcessingLevel += m_pendingLevelChange;
                    m_pendingLevelChange = 0;
                    th_decode_ctl(c.decoder, TH_DECCTL_SET_PPLEVEL, &m_postProcessingLevel,
                                  sizeof(m_postProcessingLevel));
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
            m_passHadFrame = true;
            // Times from the frame number as one division each, so that a frame
            // starts exactly when the millisecond clock reaches it.
            const ogg_int64_t frame = th_granule_frame(c.decoder, granule);
            const double start = FrameTime(c.info, frame);
            const double end = FrameTime(c.info, frame + 1);
            if (end >= currentTime || restartPending) {
                convertFrame(buffer);
                KSysLockGuard guard(m_lock.get());
                m_latestFrameTime = std::max(m_latestFrameTime, end);
                buffer.time = start;
                buffer.generation = m_producerGeneration;
                m_ready.push_back(index);
                done = true;
            } else {
                KSysLockGuard guard(m_lock.get());
                m_latestFrameTime = std::max(m_latestFrameTime, end);
                ++m_droppedFrames;
                if (m_postProcessingLevel > 0)
                    m_pendingLevelChange = -1;
            }
        }
        if (done)
            break;
        // Pages already read (with the headers, or several in one chunk) come
        // before new bytes, so a file is decoded to its last page.
        if (pageIn())
            continue;
        if (readChunk() == 0) {
            // A pass that decoded no frame at all would restart forever.
            const bool again = m_loop && m_passHadFrame;
            if (again)
                rewind();
            if (!again || readChunk() == 0) {
                KSysLockGuard guard(m_lock.get());
                m_endOfData = true;
                break;
            }
        }
        pageIn();
    }
    if (!done) {
        KSysLockGuard guard(m_lock.get());
        m_free.push_back(index);
    }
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
    if (th_dec_ctx* fresh = th_decode_alloc(&c.info, c.setup)) {
        th_decode_free(c.decoder);
        c.decoder = fresh;
        th_decode_ctl(c.decoder, TH_DECCTL_SET_PPLEVEL, &m_postProcessingLevel, sizeof(m_postProcessingLevel));
    }
    ogg_sync_reset(&c.sync);
    ogg_stream_reset(&c.theoraStream);
    ++m_producerGeneration;
    m_passHadFrame = false;
    m_videoNeedsData = true;
    m_endOfData = false;
    m_finished = false;
}

void KVideo::convertFrame(FrameBuffer& buffer)
{
    th_ycbcr_buffer planes;
    if (th_decode_ycbcr_out(m_codec->decoder, planes) == 0)
        ConvertPictureToRgba(planes, m_codec->info, buffer.pixels.Get());
}

void KVideo::update()
{
    if (m_paused || !m_lock)
        return;
    int upload = -1;
    {
        KSysLockGuard guard(m_lock.get());
        m_currentTime = getTime();
        if (!m_ready.empty()) {
            FrameBuffer& oldest = m_buffers[m_ready.front()];
            if (oldest.generation != m_consumerGeneration) {
                // The decoder has started the next pass: the clock goes back
                // by the length of one pass.
                m_consumerGeneration = oldest.generation;
                const auto pass = static_cast<uint32_t>(m_latestFrameTime * 1000.0);
                m_timerStart += pass;
                m_currentTime = getTime();
            }
            if (m_currentTime >= oldest.time) {
                upload = m_ready.front();
                m_ready.pop_front();
            }
        } else if (m_endOfData) {
            m_finished = true;
        }
    }
    // Lets the low-priority decode thread run between logic frames.
    const bool finished = isFinished();
    if (upload >= 0) {
        m_hasPicture = true;
        if (m_graphic) {
            const th_info& info = m_codec->info;
            m_graphic->makePictureFromArray(m_buffers[upload].pixels, static_cast<int32_t>(info.pic_width),
                                            static_cast<int32_t>(info.pic_height), true, true, false);
        }
        KSysLockGuard guard(m_lock.get());
        m_shown.push_back(upload);
        if (!m_graphic)
            onUploaded(this);
    }
    if (!finished)
        KSystem::sleep(1);
}

// The picture has taken the pixels of the frame shown before the current one:
// that buffer can be filled again.
void KVideo::onUploaded(void* video)
{
    auto* self = static_cast<KVideo*>(video);
    KSysLockGuard guard(self->m_lock.get());
    if (self->m_shown.empty())
        return;
    self->m_free.push_back(self->m_shown.front());
    self->m_shown.pop_front();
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
        const auto pass = static_cast<uint32_t>(m_latestFrameTime * 1000.0);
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
    return static_cast<double>(now - m_timerStart) / 1000.0;
}

double KVideo::getTime()
{
    if (!m_open)
        return 0.0;
    KSysLockGuard guard(m_lock.get());
    return getClock();
}

void KVideo::pause()
{
    if (!m_open || m_paused)
        return;
    KSysLockGuard guard(m_lock.get());
    getClock();
    m_pausedAt = m_clock();
    m_paused = true;
}

void KVideo::resume()
{
    if (!m_open || !m_paused || !m_timerStarted)
        return;
    KSysLockGuard guard(m_lock.get());
    const uint32_t now = m_clock();
    m_lastReading = now;
    m_hasLastReading = true;
    m_timerStart += now - m_pausedAt;
    m_paused = false;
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
