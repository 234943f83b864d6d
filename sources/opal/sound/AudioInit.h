#pragma once

// The shared start of the audio device: the sound and the music manager each
// call Init when they are built and Free when they go, and the device stays
// open while anyone holds a share. Main thread only.

namespace Opal {

class MusicManager_AudioInit {
public:
    // Takes a share; the first one opens the device (44100 Hz) and starts the
    // mix. False, with a log line, without a game window or when no device
    // opens; the count then stays 0.
    [[nodiscard]] static bool Init();
    // Drops a share; the last one stops and closes the device. False, with a
    // log line, when no share is held.
    static bool Free();
    // Shares held (tests).
    static int GetCount();
};

}  // namespace Opal
