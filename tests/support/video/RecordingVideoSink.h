/*
 * Lets a test stand in for the audio output: it stores the callback given to open, feeds on it
 * through Pull, and keeps the calls and samples for later reading. Pull is the single path for
 * sound data, whether the test calls it or the sink's own loop does. One mutex guards the state
 * shared by both threads, and it is released while the callback runs. The record outlives release,
 * so a test can still read it after the video has closed the sink.
 */
#pragma once

// A KVideoAudioSink that records what the video asks of it and keeps every
// sample it pulls. The test pulls by hand (Pull), or, made with
// `ownThread`, the sink pulls one buffer about every millisecond from a
// thread of its own while it is started and not paused, as a real output
// would.

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "sources/opal/video/KVideoAudioSink.h"

namespace videotest {

class RecordingVideoSink : public KVideoAudioSink {
public:
    struct Format {
        int channels = 0, bits = 0, rate = 0, flags = -1, bufferBytes = 0;
    };

    explicit RecordingVideoSink(bool ownThread = false) : m_ownThread(ownThread) {}
    ~RecordingVideoSink() override { stopThread(); }

    void open(int channels, int bitsPerSample, int rate, int flags, PullCallback pull, void* user,
              int bufferBytes) override
    {
        // The new thread's first step is to take this mutex, so it sees the format and callback
        // complete. With `ownThread`, a second open needs a release first, because assigning to a
        // std::thread that is still joinable terminates the program.
        std::lock_guard<std::mutex> guard(m_mutex);
        ++m_opens;
        m_format = {channels, bitsPerSample, rate, flags, bufferBytes};
        m_pull = pull;
        m_user = user;
        m_stop = false;
        if (m_ownThread)
            m_thread = std::thread([this] { run(); });
    }
    void start(bool play) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_starts.push_back(play);
        m_playing = play;
        m_wake.notify_all();
    }
    void pause(bool paused) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_pauses.push_back(paused);
        m_paused = paused;
        m_wake.notify_all();
    }
    void release() override
    {
        // Must come before the lock below: stopThread takes the same non-recursive mutex, and the
        // thread it joins needs it to finish.
        stopThread();
        std::lock_guard<std::mutex> guard(m_mutex);
        ++m_releases;
        m_pull = nullptr;
    }

    // Pulls `bytes` bytes through the video (as the sink's thread would) and
    // keeps what it delivered; returns that count.
    int Pull(int bytes)
    {
        // Copied under the lock and called outside it, so the callback may itself call start or
        // pause without deadlock.
        PullCallback pull;
        void* user;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            pull = m_pull;
            user = m_user;
        }
        if (!pull)
            return 0;
        // Rounded up to whole samples: 5 bytes get room for 3, but if 5 are delivered only 2
        // complete samples are kept.
        std::vector<int16_t> buffer(static_cast<std::size_t>(bytes + 1) / 2);
        const int delivered = pull(user, buffer.data(), bytes);
        std::lock_guard<std::mutex> guard(m_mutex);
        m_samples.insert(m_samples.end(), buffer.begin(), buffer.begin() + delivered / 2);
        ++m_pulls;
        return delivered;
    }

    template <class F>
    auto locked(F f) const -> decltype(f())
    {
        // The getters' lambdas return by value, so the copy is finished before the lock goes.
        std::lock_guard<std::mutex> guard(m_mutex);
        return f();
    }
    int Opens() const
    {
        return locked([&] { return m_opens; });
    }
    int Releases() const
    {
        return locked([&] { return m_releases; });
    }
    int Pulls() const
    {
        return locked([&] { return m_pulls; });
    }
    Format GetFormat() const
    {
        return locked([&] { return m_format; });
    }
    std::vector<bool> Starts() const
    {
        return locked([&] { return m_starts; });
    }
    std::vector<bool> Pauses() const
    {
        return locked([&] { return m_pauses; });
    }
    std::vector<int16_t> Samples() const
    {
        return locked([&] { return m_samples; });
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            if (m_playing && !m_paused) {
                const int bytes = m_format.bufferBytes;
                // Pull locks the mutex itself.
                lock.unlock();
                Pull(bytes);
                lock.lock();
            }
            // Gives up the mutex while waiting; a notification missed during Pull costs at most
            // about this timeout.
            m_wake.wait_for(lock, std::chrono::milliseconds(1));
        }
    }

    void stopThread()
    {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_stop = true;
            m_wake.notify_all();
        }
        // False without an own thread or after an earlier join, so release followed by the
        // destructor is fine.
        if (m_thread.joinable())
            m_thread.join();
    }

    const bool m_ownThread;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_stop = false;
    bool m_playing = false;
    bool m_paused = false;
    PullCallback m_pull = nullptr;
    void* m_user = nullptr;
    Format m_format;
    int m_opens = 0, m_releases = 0, m_pulls = 0;
    std::vector<bool> m_starts, m_pauses;
    std::vector<int16_t> m_samples;
};

}  // namespace videotest
