/*
 * Presents one KVideo as an image, keeping ended and paused flags of its own beside it. A
 * successful OpenFile clears both flags, Update then advances the video until it finishes, and
 * Close ends it early. Opening, closing and looking up the picture share a lock, so a lookup waits
 * while a file is opened or closed.
 */
#include "sources/opal/video/OpalVideo.h"

#include "sources/opal/core/Log.h"
#include "sources/opal/shell/AppServices.h"

namespace Opal {

OpalVideo::OpalVideo() : OpalVideo(GetAppRenderSystem()) {}

// The image base makes no picture of its own: the video's is the only one.
OpalVideo::OpalVideo(KRenderSystem* renderSystem) : ImageBase(nullptr), m_video(std::make_unique<KVideo>(renderSystem))
{}

OpalVideo::~OpalVideo()
{
    m_video.reset();
}

KGraphic* OpalVideo::GetKGraphic()
{
    KSysLockGuard guard(&m_videoLock);
    return m_video->hasPicture() ? m_video->getGraphic() : nullptr;
}

int OpalVideo::GetWidth() const
{
    return static_cast<int>(m_video->getWidth());
}

int OpalVideo::GetHeight() const
{
    return static_cast<int>(m_video->getHeight());
}

void OpalVideo::SetBits(const KPixelArray&, int, int) {}

bool OpalVideo::OpenFile(const KString& path, bool preload)
{
    KSysLockGuard guard(&m_videoLock);
    if (!m_video->open(path.c_str(), preload, nullptr, nullptr, false)) {
        LogPrintf("Opal::OpalMovie::OpenFile: Error opening video file: %s", path.c_str());
        return false;
    }
    this->path = path;
    m_ended = false;
    // Left true from an earlier file, this would make the first SetPaused(true) return as a
    // repeat, with the clock still running.
    m_paused = false;
    return true;
}

void OpalVideo::Update()
{
    if (m_ended)
        return;
    m_video->update();
    m_ended = m_video->isFinished();
}

void OpalVideo::SetPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    if (paused)
        m_video->pause();
    else
        m_video->resume();
}

void OpalVideo::Close()
{
    // From here Update returns at once, until an OpenFile succeeds.
    m_ended = true;
    KSysLockGuard guard(&m_videoLock);
    m_video->close();
}

float OpalVideo::GetTime()
{
    return static_cast<float>(m_video->getTime());
}

}  // namespace Opal
