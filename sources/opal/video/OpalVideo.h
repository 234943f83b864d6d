#pragma once

// A playing video usable wherever an image is: its picture is the one the
// video fills with decoded frames. The owner opens a file, calls Update once
// per logic frame, pauses, reads the playback time and closes it; drawing
// code draws it like any image, and draws nothing until the first frame has
// been uploaded. Videos are opened without sound: the owner plays a video's
// soundtrack as a separate music track.

#include <memory>

#include "engine/threads/KSysLock.h"
#include "sources/opal/image/ImageBase.h"
#include "sources/opal/video/KVideo.h"

namespace Opal {

class OpalVideo : public ImageBase {
public:
    // The picture is made through the application's render system.
    OpalVideo();
    // The picture is made through the given render system (none: no picture).
    explicit OpalVideo(KRenderSystem* renderSystem);
    ~OpalVideo() override;

    // The video's picture once a frame has been uploaded, else null.
    KGraphic* GetKGraphic() override;
    // The frame size of the open video (0 before a file is open).
    int GetWidth() const override;
    int GetHeight() const override;
    // A video is always one cell.
    int GetRows() const override { return 1; }
    int GetCols() const override { return 1; }
    void SetRows(int) override {}
    void SetCols(int) override {}
    // The picture comes only from the video: given pixels are not kept.
    void SetBits(const KPixelArray& pixels, int width, int height) override;

    // Opens a ".ogv" or ".ogg" file from its start (read in chunks, or whole
    // first with `preload`). On success the path becomes the image's path and
    // the video is no longer ended; on failure a log line names the file.
    [[nodiscard]] virtual bool OpenFile(const KString& path, bool preload);
    // Shows the frame that is due; the video becomes ended once its last
    // frame has been shown.
    void Update();
    // Freezes or thaws the video's clock; repeating the same value does nothing.
    void SetPaused(bool paused);
    void Close();
    // Seconds of playback.
    float GetTime();
    bool IsEnded() const { return m_ended; }
    // A file is open: from a successful OpenFile until Close (a failed
    // OpenFile leaves none open, and the ended flag as it was).
    bool IsOpen() const { return m_video->isOpen(); }

    // For tests: the clock the video runs by (see KVideo::setClock).
    KVideo& Video() { return *m_video; }

private:
    KSysLock m_videoLock;
    std::unique_ptr<KVideo> m_video;
    bool m_ended = false;
    bool m_paused = false;
};

}  // namespace Opal
