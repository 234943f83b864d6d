/*
 * Plays a film with separate music tracks inside a layout, and shows text lines timed by that
 * film. Init loads the tracks, but the first update opens the video and starts the music, so
 * picture and sound begin in the same frame. m_started marks that this has happened and is cleared
 * whenever the movie must begin again. Subtitles holds only a weak reference to its movie and
 * reads the time from it on each update, counting its own time when there is none.
 */
#include "game/controls/VideoMovie.h"

#include "engine/files/FileUtils.h"
#include "engine/system/StringUtils.h"
#include "game/controls/AttributeNames.h"
#include "game/screens/AppSwitches.h"
#include "sources/opal/Animation/drawables/TextSource.h"
#include "sources/opal/core/ResourceLoader.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/graphics/Graphics.h"
#include "sources/opal/library/ObjectLibrary.h"
#include "sources/opal/sound/SoundHost.h"
#include "sources/opal/sound/SoundManager.h"
#include "sources/opal/video/OpalVideo.h"

namespace {

// Null when the application has no sound host, so callers must test the result; the picture then
// plays without music.
Opal::MusicManager* Music()
{
    Opal::SoundHost* host = Opal::GetSoundHost();
    return host != nullptr ? host->GetMusicManager() : nullptr;
}

bool ResourceExists(const KString& path)
{
    return Opal::ResourceLoader::FileExists(path.c_str()) != 0;
}

}  // namespace

// For "snd/a.ogg" and "de" the order is "snd/a.ogg", "snd/a_de.ogg", "snd/a_en.ogg". When the
// language is already "en" the last two are the same path.
KString ChooseLanguageTrack(const KString& path, const KString& language,
                            const std::function<bool(const KString&)>& exists)
{
    if (path.empty())
        return KString();
    const KString lang = language.empty() ? KString("en") : language;
    const KString base = Opal::GetFileDir(path, true) + Opal::GetFileName(path, true);
    const KString ext = Opal::GetFileExt(path);
    const KString candidates[] = {
        path, KString(Opal::FormatString("%s_%s.%s", base.c_str(), lang.c_str(), ext.c_str()).c_str()),
        KString(Opal::FormatString("%s_en.%s", base.c_str(), ext.c_str()).c_str())};
    for (const KString& candidate : candidates)
        if (exists(candidate))
            return candidate;
    return KString();
}

// ---- movie

VideoMovie::VideoMovie() : m_player(std::make_unique<Opal::OpalVideo>()) {}

// The track ids are not copied and stay -1. Sharing them would let one movie unload tracks the
// other still plays.
VideoMovie::VideoMovie(const VideoMovie& other)
    : OpalAnimation::DisplayObject(other),
      m_resize(other.m_resize),
      m_video(other.m_video),
      m_audio(other.m_audio),
      m_language(other.m_language),
      m_player(std::make_unique<Opal::OpalVideo>())
{}

VideoMovie::~VideoMovie()
{
    // The music manager holds the tracks, and destroying the ids alone would leave them loaded.
    UnloadTracks();
}

void VideoMovie::OnCloned(const OpalAnimation::DisplayObject* source)
{
    OpalAnimation::DisplayObject::OnCloned(source);
    // The copy plays on its own: its player was made by the copy, and the
    // tracks are its own once Init loads them.
    m_audioId = -1;
    m_languageId = -1;
    m_started = false;
}

void VideoMovie::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    OpalAnimation::DisplayObject::ParseDOM(node, library);
    ForEachAttribute(node, [&](const KString& name, const Opal::DOMAttributeIterator& a) {
        if (NameIs(name, "video"))
            m_video = a.GetValue();
        else if (NameIs(name, "audio"))
            m_audio = a.GetValue();
        else if (NameIs(name, "language"))
            m_language = a.GetValue();
        else if (NameIs(name, "video_resize"))
            m_resize = a.AsBool(false);
    });
}

// Each id goes back to -1 even without a music manager, so a second call does nothing. That
// matters because the destructor can follow OnAncestorRemoved.
void VideoMovie::UnloadTracks()
{
    Opal::MusicManager* music = Music();
    for (int* id : {&m_audioId, &m_languageId}) {
        if (*id >= 0 && music != nullptr)
            (void)music->Unload(*id);
        *id = -1;
    }
}

void VideoMovie::Init()
{
    OpalAnimation::DisplayObject::Init();
    // Init may run more than once; without this the old ids would be overwritten and their tracks
    // never unloaded.
    UnloadTracks();
    if (Opal::MusicManager* music = Music()) {
        if (!m_audio.empty())
            m_audioId = music->AutoLoad(m_audio.c_str(), false);
        const KString track = ChooseLanguageTrack(m_language, GetLanguage(), ResourceExists);
        if (!track.empty())
            m_languageId = music->AutoLoad(track.c_str(), false);
    }
    m_started = false;
}

void VideoMovie::OnUpdate(float dt)
{
    OpalAnimation::DisplayObject::OnUpdate(dt);
    if (m_player == nullptr)
        return;
    if (!m_started) {
        // Set before opening, so a video that fails to open is not tried again on every frame and
        // IsFinished can report the failure.
        m_started = true;
        if (!m_video.empty())
            (void)m_player->OpenFile(m_video, false);
        if (Opal::MusicManager* music = Music()) {
            for (const int id : {m_audioId, m_languageId})
                if (id >= 0)
                    music->PlayMusic(id, false, 0.0f);
        }
    }
    m_player->Update();
}

void VideoMovie::Draw(Opal::Graphics* graphics)
{
    // Also rules out a null player, so the calls below can use the pointer.
    if (IsFinished())
        return;
    if (m_resize)
        graphics->DrawImageSized(m_player.get(), 0.0f, 0.0f, GetWidth(), GetHeight());
    else
        graphics->DrawImage(m_player.get(), 0.0f, 0.0f);
}

void VideoMovie::SetPaused(bool flag)
{
    OpalAnimation::DisplayObject::SetPaused(flag);
    if (m_player != nullptr)
        m_player->SetPaused(flag);
}

void VideoMovie::OnAncestorRemoved()
{
    OpalAnimation::DisplayObject::OnAncestorRemoved();
    // The player is closed but kept, so the next first update can open the video in it again.
    if (m_player != nullptr)
        m_player->Close();
    UnloadTracks();
    m_started = false;
}

// A closed player counts as finished only after the first update; before that the video has simply
// not been opened yet.
bool VideoMovie::IsFinished() const
{
    return m_player == nullptr || m_player->IsEnded() || (m_started && !IsOpen());
}

bool VideoMovie::IsOpen() const
{
    return m_player != nullptr && m_player->IsOpen();
}

float VideoMovie::GetTime() const
{
    return m_player != nullptr ? m_player->GetTime() : 0.0f;
}

// ---- subtitles

Subtitles::Subtitles()
{
    AddTypeName("Subtitles");
}

Subtitles::Subtitles(const Subtitles& other)
    : OpalAnimation::TextArea(other),
      m_lines(other.m_lines),
      m_clock(other.m_clock),
      m_next(other.m_next),
      m_videoName(other.m_videoName)
{}

void Subtitles::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    OpalAnimation::TextArea::ParseDOM(node, library);
    ForEachAttribute(node, [&](const KString& name, const Opal::DOMAttributeIterator& a) {
        if (NameIs(name, "video"))
            m_videoName = a.GetValue();
    });
    if (!node.IsValid())
        return;
    for (const Opal::DOMNodeIterator& child : Opal::Children(node))
        if (child.GetType() == Opal::DOMNODE_ELEMENT && NameIs(child.GetName(), "SubtitleList"))
            ParseLines(child, library);
}

// The list is cleared first, so with several "SubtitleList" children only the last one's lines
// remain.
void Subtitles::ParseLines(const Opal::DOMNodeIterator& list, Opal::ObjectLibrary* library)
{
    m_lines.clear();
    // Null when the library is no text source. A line with "text_id" then gets empty text but is
    // kept, and blanks the area at its time.
    auto* strings = dynamic_cast<Opal::TextSource*>(library);
    for (const Opal::DOMNodeIterator& item : Opal::Children(list)) {
        if (item.GetType() != Opal::DOMNODE_ELEMENT || !NameIs(item.GetName(), "Subtitle"))
            continue;
        Line line;
        // Needed because Line::time defaults to 0, which would let an item without a "time" pass
        // the range test.
        bool timed = false;
        ForEachAttribute(item, [&](const KString& name, const Opal::DOMAttributeIterator& a) {
            if (NameIs(name, "time")) {
                line.time = a.AsFloat(-1.0f);
                timed = true;
            } else if (NameIs(name, "text")) {
                // If an item has both "text" and "text_id", the attribute visited last wins.
                line.text = a.GetValue();
            } else if (NameIs(name, "text_id")) {
                line.text = strings != nullptr ? strings->GetString(a.GetValue()) : KString();
            }
        });
        // NaN fails this test too.
        if (timed && line.time >= 0.0f)
            m_lines.push_back(line);
    }
}

// The reference is locked anew on each call, so once the movie is gone OnUpdate changes over to
// adding dt to the last clock value.
VideoMovie* Subtitles::GetMovie() const
{
    return dynamic_cast<VideoMovie*>(m_movie.lock().get());
}

void Subtitles::Init()
{
    OpalAnimation::TextArea::Init();
    m_movie.reset();
    if (!m_videoName.empty()) {
        OpalAnimation::DisplayObject* root = this;
        // The search starts at the top of the screen so that it can find a movie outside the
        // subtitles' own branch of the tree.
        while (root->GetName() != "_screen" && root->GetParent() != nullptr)
            root = root->GetParent();
        // A missing name or an object of another type leaves the reference empty, and the
        // subtitles run on their own clock.
        if (auto* movie = dynamic_cast<VideoMovie*>(root->FindChild(m_videoName.c_str())))
            m_movie = movie->GetWeakRef();
    }
    m_clock = 0.0f;
    m_next = 0;
}

void Subtitles::OnUpdate(float dt)
{
    OpalAnimation::TextArea::OnUpdate(dt);
    if (const VideoMovie* movie = GetMovie())
        m_clock = movie->GetTime();
    else
        m_clock += dt;
    // With lines at 1 and 2 seconds and a clock that jumps to 2.5, this frame shows the first line
    // and the next frame the second. Lines are not sorted, so an earlier time placed later in the
    // list waits its turn. m_next only grows until Init resets it, so a clock that goes back does
    // not bring old lines back.
    if (m_next < m_lines.size() && m_clock > m_lines[m_next].time) {
        SetText(m_lines[m_next].text);
        ++m_next;
    }
}
