#pragma once

// Plays the Theora video stream of an Ogg file into a picture. A decode thread
// of its own (lowest priority) reads the file in 4096-byte chunks, or from
// memory when preloaded, and decodes up to eight frames ahead into RGBA
// buffers; frames already late when decoded are dropped, and each drop lowers
// the decoder's post-processing level by one so decoding catches up. The
// logic thread calls update() once per frame: it uploads the oldest decoded
// frame whose time has come into the picture (getGraphic), whose upload hands
// the buffer back. Time runs by a millisecond clock (the system's, or one a
// test injects before open).
//
// Threads: open, close, update, pause, resume and the queries belong to one
// (logic) thread; the decode thread and the picture's upload callback share
// only the buffer lists and the flags guarded by the video's lock, which is
// never held while converting or uploading.
//
// Any other stream of the file (sound included) is ignored: this program
// plays a video's soundtrack as a separate music track.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "engine/files/KResourceFileHandle.h"
#include "engine/render/KGraphic.h"
#include "engine/threads/KSysLock.h"
#include "engine/threads/KSysThread.h"

class KRenderSystem;

class KVideo {
public:
    using Clock = std::function<uint32_t()>;

    // Frames larger than this on either side are refused: the eight frame
    // buffers are sized from the file's header.
    static constexpr int kMaxFrameSide = 4096;
    static constexpr int kFrameBuffers = 8;
    static constexpr int kChunkBytes = 4096;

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
    // first; with `loop` the end of the file restarts playback. False, with a
    // log line, when the file cannot be read, holds no video stream, ends
    // inside its headers, or has frames above kMaxFrameSide.
    [[nodiscard]] bool open(const char* path, bool preload, bool loop);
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
    bool hasPicture();
    KGraphic* getGraphic() { return m_graphic.get(); }
    // The picture's size while open, else 0.
    float getWidth() const;
    float getHeight() const;
    // Seconds of playback by the clock; 0 while closed.
    double getTime();
    // The decoder's current post-processing level.
    int getPostProcessingLevel();
    // The number of decoded frames that were dropped for being late.
    int getDroppedFrames();
    // The end time of the latest frame decoded: the length of one pass once
    // the decoder has run through the file.
    double getDecodedLength();

private:
    struct Codec;
    struct FrameBuffer {
        double time = 0.0;
        int generation = 0;
        KPixelRef pixels;
    };

    [[nodiscard]] bool parseHeaders();
    [[nodiscard]] bool findStreams();
    [[nodiscard]] bool readHeaderPackets();
    [[nodiscard]] bool setUpDecoder();
    int readChunk();
    bool pageIn();
    void rewind();
    static void decodeEntry(void* video, uint32_t);
    void decodeLoop();
    bool stopRequested();
    void decodeStep(int buffer);
    void convertFrame(FrameBuffer& buffer);
    static void onUploaded(void* video);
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
    KResourceFileHandle m_file;
    std::unique_ptr<unsigned char[]> m_preloaded;
    // The size of the source (preloaded or on disk).
    int64_t m_sourceSize = 0;
    int64_t m_readPosition = 0;
    bool m_loop = false;
    bool m_open = false;
    bool m_videoNeedsData = true;
    bool m_endOfData = false;
    bool m_finished = false;
    // Read by the drawing thread through the video image.
    std::atomic<bool> m_hasPicture{false};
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
    int m_postProcessingLevel = 0;
    int m_pendingLevelChange = 0;
    int m_droppedFrames = 0;
    // Whether the decoder took a frame since the file was last started.
    bool m_passHadFrame = false;
    int m_consumerGeneration = 0;
    int m_producerGeneration = 0;
    double m_latestFrameTime = 0.0;
    // Every buffer index is in exactly one list, or held by the decode thread
    // between taking it from the free list and adding it to the ready list.
    std::deque<int> m_ready;
    std::deque<int> m_free;
    std::deque<int> m_shown;
    FrameBuffer m_buffers[kFrameBuffers];
    char m_path[260] = {};
};
