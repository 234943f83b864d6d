#pragma once

// Plays an Ogg file with a Theora video stream and, when the caller supplies
// an audio sink, its Vorbis sound stream. A decode thread of its own (the
// normal scheduling class at the lowest priority; the idle class would starve
// it on a busy machine) reads the file in 4096-byte chunks, or from memory
// when preloaded, and decodes up to eight frames ahead into RGBA buffers and
// up to eight buffers of 16-bit sound; frames already late when decoded are
// dropped, and each drop lowers the decoder's post-processing level by one so
// decoding catches up. The logic thread calls update() once per frame: it
// uploads the oldest decoded frame whose time has come into the picture
// (getGraphic), whose upload hands the buffer back. Time runs by a
// millisecond clock (the system's, or one a test injects before open); while
// a sink plays the sound, the clock is set again at every pull to the
// position of the sound being heard.
//
// A second, open video can be attached as an alpha companion: its luma
// becomes the alpha channel of this video's frames. The caller then updates,
// pauses and closes only this video, and closes the companion after it.
//
// Threads: open, close, update, pause, resume and the queries belong to the
// logic thread; the video's decode thread, the picture's upload callback and
// the sink's pulls share only the buffer lists and the state guarded by the
// video's lock, which is never held while converting, copying sound,
// uploading or calling the sink.
//
// Without a sink any sound stream is ignored: this program plays a video's
// soundtrack as a separate music track.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "engine/files/KResourceFileHandle.h"
#include "engine/render/KGraphic.h"
#include "engine/threads/KSysLock.h"
#include "engine/threads/KSysThread.h"
#include "sources/opal/video/KVideoAudioSink.h"

class KRenderSystem;

class KVideo {
public:
    using Clock = std::function<uint32_t()>;

    // Frames larger than this on either side are refused: the eight frame
    // buffers are sized from the file's header.
    static constexpr int kMaxFrameSide = 4096;
    static constexpr int kFrameBuffers = 8;
    static constexpr int kChunkBytes = 4096;
    static constexpr int kPcmBuffers = 8;
    // Bounds of a sound buffer, in 16-bit samples: about four frames of
    // sound, but at least this little and at most this much (a stream at a
    // huge rate and one frame per second must not ask for gigabytes).
    static constexpr int kMinPcmSamples = 512;
    static constexpr int kMaxPcmSamples = 1 << 20;
    // The sound buffer length of a sound-only file.
    static constexpr int kSoundOnlyPcmSamples = 16384;
    // The companion's luma (studio range 16..235) is stretched to full-range
    // alpha by these.
    static constexpr float kAlphaContrast = 1.1643835f;
    static constexpr float kAlphaOffset = -18.6f;

    // The picture is made through the given render system (none: frames are
    // decoded but never shown).
    explicit KVideo(KRenderSystem* renderSystem);
    ~KVideo();
    KVideo(const KVideo&) = delete;
    KVideo& operator=(const KVideo&) = delete;

    // Replaces the millisecond clock (KSystem::getMilliseconds by default);
    // only while closed.
    void setClock(Clock clock);

    // Opens a ".ogv" or ".ogg" file (extension compared without case) and
    // starts decoding. With `preload` the whole file is read into memory
    // first; with `loop` the end of the file restarts playback. With a
    // `companion` (an open video of the same picture size) its luma becomes
    // this video's alpha: it starts again from its first frame as a
    // companion, looping as this video does. With a `sink` the file's sound
    // stream is decoded and played through it (opened here, released by
    // close), and the clock follows the sound. False, with a log line, when
    // the file cannot be read, holds neither a video stream nor (with a sink)
    // a sound stream, ends inside its headers, has frames above
    // kMaxFrameSide, or the companion does not fit.
    [[nodiscard]] bool open(const char* path, bool preload, KVideo* companion, KVideoAudioSink* sink, bool loop);
    // Stops the decode thread and frees everything; the video can be opened
    // again.
    void close();
    // Once per logic frame: shows the frame that is due, and marks the video
    // finished once the last frame has been shown.
    void update();
    // Freeze and thaw the clock; the picture keeps the last frame.
    void pause();
    void resume();

    bool isFinished();
    // From a successful open until close (or a failed open).
    bool isOpen() const { return m_open; }
    bool hasPicture();
    KGraphic* getGraphic() { return m_graphic.get(); }
    // The picture's size while open, else 0.
    float getWidth() const;
    float getHeight() const;
    // Seconds of playback by the clock; 0 while closed, and 0 while a sink
    // that plays the sound of a video has not pulled yet (since open or
    // resume).
    double getTime();
    // The sink's pull, from the sink's thread: copies up to `bytes` bytes of
    // decoded sound into `destination` and returns how many; with none
    // decoded it fills `destination` with silence and returns `bytes`.
    int pullAudio(void* destination, int bytes);
    // Fills the 256 entries of a companion's luma-to-alpha table: luma i
    // gives alpha (i - 128) x kAlphaContrast + 128 + kAlphaOffset, truncated
    // and clamped to 0..255, in bits 24-31.
    static void buildAlphaTable(uint32_t* table);
    // The start time in seconds (within its pass) of the frame on screen;
    // -1 before the first frame of an open. Update thread.
    double getShownFrameTime() const { return m_shownFrameTime; }
    // The decoder's current post-processing level.
    int getPostProcessingLevel();
    // The number of decoded frames that were dropped for being late.
    int getDroppedFrames();
    // The end time of the latest frame decoded: the length of one pass once
    // the decoder has run through the file.
    double getDecodedLength();
    // Bytes of decoded sound waiting for the sink.
    int getQueuedAudioBytes();

private:
    struct Codec;
    struct FrameBuffer {
        double time = 0.0;
        int generation = 0;
        KPixelRef pixels;
    };
    struct PcmBuffer {
        std::unique_ptr<int16_t[]> samples;
        // In bytes: decoded into the buffer, and not yet pulled.
        int filled = 0;
        int remaining = 0;
        // The position of the first sample frame in the stream.
        int64_t firstSample = 0;
        int generation = 0;
    };

    [[nodiscard]] bool parseHeaders(KVideoAudioSink* sink);
    [[nodiscard]] bool findStreams(bool takeSound);
    [[nodiscard]] bool readHeaderPackets();
    [[nodiscard]] bool setUpDecoder();
    [[nodiscard]] bool setUpSynthesis();
    [[nodiscard]] bool allocateBuffers();
    [[nodiscard]] bool attachCompanion(KVideo* companion, bool loop);
    [[nodiscard]] bool start(KVideoAudioSink* sink);
    bool hasVideo() const { return m_theoraHeaders == 3; }
    bool hasSound() const { return m_vorbisHeaders == 3; }
    int readChunk();
    bool pageIn();
    bool refill(bool loop);
    void rewind();
    static void decodeEntry(void* video, uint32_t);
    void decodeLoop();
    bool stopRequested();
    void decodeStep(int frame, int pcm);
    bool decodeVideo(int frame, const uint32_t* alphaTable);
    bool decodeSound(int pcm, int& filled);
    void queueSound(int pcm, int filled);
    void convertFrame(FrameBuffer& buffer, const uint32_t* alphaTable);
    int takeDueFrame();
    bool companionEnded();
    void uploadFrame(int frame);
    void uploadMergedFrame(int frame, int companionFrame);
    static void onUploaded(void* video);
    void recycleShownFrame();
    static int pullEntry(void* video, void* destination, int bytes);
    void pauseOne();
    void resumeOne();
    double getClock();
    void logError(const char* what);

    KRenderSystem* m_renderSystem;
    Clock m_clock;
    std::unique_ptr<KSysThread> m_thread;
    // Guards the buffer lists, the generations, the flags the decode thread
    // sets and the post-processing values.
    std::unique_ptr<KSysLock> m_lock;
    bool m_stopRequest = false;
    double m_currentTime = 0.0;
    // Opened by start() when the file has a sound stream; released by close.
    KVideoAudioSink* m_sink = nullptr;
    bool m_sinkStarted = false;
    KResourceFileHandle m_file;
    std::unique_ptr<unsigned char[]> m_preloaded;
    // The size of the source (preloaded or on disk).
    int64_t m_sourceSize = 0;
    int64_t m_readPosition = 0;
    // Not owned; attached by open.
    KVideo* m_companion = nullptr;
    // Set while this video is reopened as another's companion.
    bool m_becomingCompanion = false;
    bool m_isAlphaCompanion = false;
    std::unique_ptr<uint32_t[]> m_alphaTable;
    bool m_loop = false;
    bool m_open = false;
    // Owned by the decode loop while it runs: nothing else touches them then.
    bool m_videoNeedsData = true;
    bool m_audioNeedsData = true;
    bool m_endOfData = false;
    bool m_finished = false;
    // Read by the drawing thread through the video image.
    std::atomic<bool> m_hasPicture{false};
    double m_shownFrameTime = -1.0;
    bool m_paused = false;
    std::unique_ptr<KGraphic> m_graphic;
    // Milliseconds of the clock; unset until the first reading.
    bool m_timerStarted = false;
    bool m_hasLastReading = false;
    uint32_t m_timerStart = 0;
    uint32_t m_lastReading = 0;
    uint32_t m_pausedAt = 0;
    std::unique_ptr<Codec> m_codec;
    int m_theoraHeaders = 0;
    int m_vorbisHeaders = 0;
    int m_postProcessingLevel = 0;
    int m_pendingLevelChange = 0;
    int m_droppedFrames = 0;
    // Whether the decoder took a frame or sound since the file was last
    // started.
    bool m_passHadData = false;
    int m_consumerGeneration = 0;
    int m_producerGeneration = 0;
    double m_latestFrameTime = 0.0;
    // Every buffer index is in exactly one list, or held by the decode thread
    // between taking it from the free list and adding it to the ready list.
    std::deque<int> m_ready;
    std::deque<int> m_free;
    std::deque<int> m_shown;
    FrameBuffer m_buffers[kFrameBuffers];
    // In 16-bit samples, all channels interleaved; a multiple of the channel
    // count.
    int m_pcmLength = 0;
    // The same rule as for the frame buffers holds for these indexes.
    std::deque<int> m_pcmReady;
    std::deque<int> m_pcmFree;
    PcmBuffer m_pcm[kPcmBuffers];
    // While valid, the playback time is the clock plus the offset; a sink's
    // pull sets the offset from the position of the sound it takes.
    double m_audioClockOffset = 0.0;
    bool m_audioClockValid = false;
    // Set by the decode thread once the sound of the current pass is all
    // decoded.
    bool m_soundEnded = false;
    char m_path[260] = {};
};
