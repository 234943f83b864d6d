#pragma once

// A video played inside a layout ("VideoMovie") and subtitles timed by it
// ("Subtitles").
//
// VideoMovie opens its "video" at its first update and plays two music
// tracks beside it (the video's own sound is not used): "audio", and the
// "language" track in the player's language: the path as written, else
// "<dir/name>_<lang>.<ext>", else "<dir/name>_en.<ext>", the first that
// exists. With "video_resize" the picture is stretched to the object's size.
// Pausing the object pauses the picture, not the music. Taking the object
// (or an ancestor) out of its tree closes the video and frees the tracks; a
// later Init and update start it again from the beginning. A clone makes
// its own player and tracks.
//
// Subtitles is a text area showing timed lines, read from "SubtitleList"
// children of "Subtitle" elements ("time", "text" or "text_id"; lines
// without a time or with a negative one are dropped). Its clock is the time
// of the VideoMovie named by "video" (searched from the nearest "_screen"
// ancestor, else the top of the tree), or its own. A line shows on the first
// frame whose clock is past its time, at most one line per frame, in
// document order.

#include <functional>
#include <memory>
#include <vector>

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/drawables/TextArea.h"
#include "sources/opal/font/Font.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace Opal {
class OpalVideo;
}

// The language track to play: the first candidate for which `exists` holds,
// or "" when none does. An empty language counts as "en".
KString ChooseLanguageTrack(const KString& path, const KString& language,
                            const std::function<bool(const KString&)>& exists);

class VideoMovie : public OpalAnimation::DisplayObject {
public:
    VideoMovie();
    // The settings; the copy has its own player and no tracks until Init.
    VideoMovie(const VideoMovie& other);
    ~VideoMovie() override;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void Draw(Opal::Graphics* graphics) override;
    void OnUpdate(float dt) override;
    KString GetTypeName() const override { return "VideoMovie"; }
    void Init() override;
    void SetPaused(bool flag) override;
    void OnCloned(const OpalAnimation::DisplayObject* source) override;
    void OnAncestorRemoved() override;

    // True without a player, once the video has ended, and once the first
    // update has found no video open (none named, or it could not be
    // opened: the log says why), so that a film that cannot play never
    // holds up what waits for its end.
    bool IsFinished() const;
    // Whether the player has a video open (from the first update that
    // opened it until the movie is taken out of its tree).
    bool IsOpen() const;
    // Seconds of playback.
    float GetTime() const;
    Opal::OpalVideo* GetPlayer() const { return m_player.get(); }
    int GetAudioId() const { return m_audioId; }
    int GetLanguageId() const { return m_languageId; }
    bool IsStarted() const { return m_started; }

private:
    void UnloadTracks();

    bool m_resize = false;
    KString m_video;
    KString m_audio;
    KString m_language;
    std::unique_ptr<Opal::OpalVideo> m_player;
    int m_audioId = -1;
    int m_languageId = -1;
    bool m_started = false;
};

// Documents create VideoMovie by the name "VideoMovie".
static const OpalAnimation::CDisplayObjectConcreteCreator<VideoMovie> kVideoMovieCreator("VideoMovie", 0);

class Subtitles : public OpalAnimation::TextArea {
public:
    struct Line {
        float time = 0.0f;
        KString text;
    };

    Subtitles();
    // The settings and lines; the copy finds its movie at Init.
    Subtitles(const Subtitles& other);

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void OnUpdate(float dt) override;
    KString GetTypeName() const override { return "Subtitles"; }
    void Init() override;

    const std::vector<Line>& GetLines() const { return m_lines; }
    // None once the movie has been deleted.
    VideoMovie* GetMovie() const;
    float GetClock() const { return m_clock; }

private:
    void ParseLines(const Opal::DOMNodeIterator& list, Opal::ObjectLibrary* library);

    std::vector<Line> m_lines;
    float m_clock = 0.0f;
    std::size_t m_next = 0;
    OpalAnimation::DisplayObject::WeakRef m_movie;
    KString m_videoName;
};

// Documents create Subtitles by the name "Subtitles".
static const OpalAnimation::CDisplayObjectConcreteCreator<Subtitles> kSubtitlesCreator("Subtitles", 0);
