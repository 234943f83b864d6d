/*
 * Carries out the loads of samples, streams, images and fonts. Execute checks its input, has the
 * sound manager or the resource itself do the loading, and on failure leaves a message in
 * m_description. For sounds, OnFinishedCallBack then releases the manager's id; for images it
 * checks that a graphic exists. A failed sound only returns false, while a failed image or font
 * also cancels its item.
 */
#include "sources/opal/library/store/LoadWorkItems.h"

#include <cstdio>

#include "sources/opal/core/Log.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/image/ImageBase.h"
#include "sources/opal/sound/SoundHost.h"
#include "sources/opal/sound/SoundManager.h"

namespace Opal {

namespace {

// Asked for afresh at each use and null without a host, so callers test the result each time.
SoundManager* Sounds()
{
    SoundHost* host = GetSoundHost();
    return host != nullptr ? host->GetSoundManager() : nullptr;
}

MusicManager* Music()
{
    SoundHost* host = GetSoundHost();
    return host != nullptr ? host->GetMusicManager() : nullptr;
}

}  // namespace

// The format must take the id as an int and then the path as a string, in that order. Text beyond
// 2047 characters is cut off.
bool LoadSoundWorkItemBase::Fail(const char* format)
{
    char text[2048];
    std::snprintf(text, sizeof text, format, m_id, m_path.c_str());
    m_description = text;
    LogString(text);
    return false;
}

bool LoadSample_WorkItem::Execute()
{
    SoundManager* sounds = Sounds();
    if (sounds == nullptr)
        return Fail("Opal::LoadSound_WorkItem::Execute() Failed: SoundManger not found For SAMPLE[%i] = %s");
    if (m_path.empty())
        return Fail("Opal::LoadSound_WorkItem::Execute() Failed: INVALID PATH For SAMPLE[%i] = %s");
    if (m_id < 0)
        return Fail("Opal::LoadSound_WorkItem::Execute() Failed: Invalid SAMPLE_ID For SAMPLE[%i] = %s");
    // The cancel test comes first, so a cancelled item never starts loading; it reports the same
    // message as a failed load.
    if (IsCanceled() || !sounds->Load(m_id, m_path.c_str(), m_volume))
        return Fail("Opal::LoadSound_WorkItem::Execute() Failed For SAMPLE[%i] = %s");
    return true;
}

void LoadSample_WorkItem::OnFinishedCallBack()
{
    if (IsCanceled())
        return;
    if (SoundManager* sounds = Sounds())
        sounds->ReleaseID(m_id);
}

bool LoadStream_WorkItem::Execute()
{
    MusicManager* music = Music();
    if (music == nullptr)
        return Fail("Opal::LoadStream_WorkItem::Execute() Failed: SoundManger not found For STREAM[%i] = %s");
    if (m_path.empty())
        return Fail("Opal::LoadStream_WorkItem::Execute() Failed: INVALID PATH For STREAM[%i] = %s");
    if (m_id < 0)
        return Fail("Opal::LoadStream_WorkItem::Execute() Failed: Invalid STREAM_ID For STREAM[%i] = %s");
    if (IsCanceled() || !music->Load(m_id, m_path.c_str()))
        return Fail("Opal::LoadStream_WorkItem::Execute() Failed For STREAM[%i] = %s");
    // Load takes no volume for streams, so it is set by id once the stream is loaded.
    music->SetVolume(m_id, m_volume);
    return true;
}

void LoadStream_WorkItem::OnFinishedCallBack()
{
    if (IsCanceled())
        return;
    if (MusicManager* music = Music())
        music->ReleaseID(m_id);
}

// Always false, so that Execute can return it directly.
bool LoadImage_WorkItem::FailAndCancel(const KString& message)
{
    m_description = message;
    Cancel();
    return false;
}

bool LoadImage_WorkItem::Execute()
{
    Image* image = m_image.Get();
    // An image frame counts as loaded and has no file read for it.
    if (image != nullptr && image->IsImageFrame())
        return true;
    // The cast gives null for an empty handle as well as for an image that is not an ImageBase, so
    // one test covers both.
    auto* loadable = dynamic_cast<ImageBase*>(image);
    if (loadable == nullptr || IsCanceled())
        return FailAndCancel("Failed to load image");
    if (!loadable->ReloadFromState())
        return FailAndCancel("Failed to load image: " + loadable->GetPath());
    return true;
}

void LoadImage_WorkItem::OnFinishedCallBack()
{
    Image* image = m_image.Get();
    if (IsCanceled() || image == nullptr || image->IsImageFrame())
        return;
    // Asking for the graphic is what creates the texture; null here means that failed, although
    // Execute had succeeded.
    if (image->GetKGraphic() == nullptr) {
        auto* loadable = dynamic_cast<ImageBase*>(image);
        FailAndCancel("Failed to load image: " + (loadable != nullptr ? loadable->GetPath() : KString()));
    }
}

int64_t LoadImage_WorkItem::GetUploadPixels() const
{
    const auto* loadable = dynamic_cast<const ImageBase*>(m_image.Get());
    if (loadable == nullptr || !loadable->HasPendingPixels())
        return 0;
    // Widened before multiplying, so the product is computed in 64 bits.
    return static_cast<int64_t>(loadable->GetPixelWidth()) * loadable->GetPixelHeight();
}

bool LoadFont_WorkItem::Execute()
{
    // An empty handle is treated like a cancelled item: both leave the message without a path, as
    // there may be no font to ask.
    Font* font = m_font.Get();
    if (font == nullptr || IsCanceled()) {
        m_description = "Failed to load font";
        Cancel();
        return false;
    }
    if (!font->Load()) {
        m_description = "Failed to load font: " + font->path;
        Cancel();
        return false;
    }
    return true;
}

}  // namespace Opal
