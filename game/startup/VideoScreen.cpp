/*
 * Plays a film and funnels each way out of it, the film's end, a failed layout, a button, a key or
 * a click, through Leave, which pops the screen once. OnInit finds the film object and lowers the
 * music, OnUpdate watches for the end, and OnCleanup puts the volume back.
 */
#include "game/startup/VideoScreen.h"

#include "engine/system/KLog.h"
#include "game/controls/VideoMovie.h"
#include "game/screens/AppSwitches.h"
#include "game/screens/StringCompare.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/sound/GameSound.h"
#include "sources/opal/sound/SoundManager.h"

namespace {

constexpr float kFilmMusicVolume = 0.7f;

}  // namespace

void VideoScreen::OnInit()
{
    ListenForAppFocus(true);
    OpenFile(kLayout);
    LoadLibrary(true);
    InitAll();
    // A layout that does not read (the reader logged why) leaves the screen
    // empty: no film, no Exit.
    m_layoutRead = GetChildCount() != 0;
    OpalAnimation::DisplayObject* video = FindChild("Video");
    // An object named "Video" of another type is treated as no film, so the end check and the
    // focus pauses skip it.
    m_video = video != nullptr && video->IsA("VideoMovie") ? video : nullptr;
    Opal::FadeOutMusic(1.0f);
    if (Opal::OpalAppBase* app = Opal::GetApp(); app != nullptr && app->GetMusicManager() != nullptr) {
        // Read before it is overwritten, since OnCleanup restores this value.
        m_savedMusicVolume = app->GetMusicManager()->GetMasterVolume();
        app->GetMusicManager()->SetMasterVolume(kFilmMusicVolume);
    }
    ChooseSubtitles(GetLanguage());
    m_done = false;
    m_left = false;
}

void VideoScreen::ChooseSubtitles(const KString& language)
{
    OpalAnimation::DisplayObjectContainer::ObjectList subtitles;
    GetChildrenOfType("Subtitles", subtitles, true);
    bool shown = false;
    for (OpalAnimation::DisplayObject* object : subtitles) {
        const bool match = !shown && Opal::StringCompare(object->GetName(), language) == 0;
        object->SetVisible(match);
        shown = shown || match;
    }
    // Must follow the loop, which may have hidden this very object as one of the subtitles.
    if (!shown) {
        if (OpalAnimation::DisplayObject* text = FindChild("Text/default"))
            text->SetVisible(true);
    }
}

void VideoScreen::OnCleanup()
{
    if (Opal::OpalAppBase* app = Opal::GetApp(); app != nullptr && app->GetMusicManager() != nullptr)
        app->GetMusicManager()->SetMasterVolume(m_savedMusicVolume);
    ListenForAppFocus(false);
    // Cleared before the children go, because it points at one of them.
    m_video = nullptr;
    RemoveAllChildren(true);
    ResetLibrary();
}

bool VideoScreen::IsFilmFinished() const
{
    const auto* film = dynamic_cast<const VideoMovie*>(m_video);
    return film != nullptr && film->IsFinished();
}

void VideoScreen::OnUpdate(float dt)
{
    ScreenWidgetStretch::OnUpdate(dt);
    if (!m_layoutRead) {
        Leave("its layout could not be read");
        return;
    }
    // A running animation delays the exit; the check simply repeats at the next update.
    if (m_video != nullptr && IsFilmFinished() && !m_done && !HasMutators()) {
        m_done = true;
        const auto* film = dynamic_cast<const VideoMovie*>(m_video);
        // A film that never opened also reports itself finished, so IsOpen tells the two cases
        // apart for the log.
        Leave(film != nullptr && !film->IsOpen() ? "the film could not be played" : "the film has ended");
    }
}

void VideoScreen::Leave(const char* why)
{
    // A key press and the film's end can both arrive before the screen is gone; a second pop would
    // take away the screen beneath.
    if (m_left)
        return;
    m_left = true;
    KLog::print("GAME: intro film: %s", why);
    PopScreen();
}

void VideoScreen::OnButtonClickedByName(const KString& name)
{
    // Unlike keys and clicks, Exit also works during the fade-in.
    if (Opal::StringCompare(name, "Exit") == 0)
        Leave("skipped by Exit");
}

// Presses during the screen's fade in are not taken, as on the loader.
void VideoScreen::KeyDown(int)
{
    if (!IsInTransition())
        Leave("skipped by a key");
}

void VideoScreen::MouseDown(int, int, int, int)
{
    if (!IsInTransition())
        Leave("skipped by a click");
}

void VideoScreen::OnAppGotFocus()
{
    if (m_video != nullptr)
        m_video->SetPaused(false);
}

void VideoScreen::OnAppLostFocus()
{
    if (m_video != nullptr)
        m_video->SetPaused(true);
}
