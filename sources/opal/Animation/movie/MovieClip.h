#pragma once

// A key-frame movie clip: a display object that plays named scenes of key
// frames. Controls (buttons, check boxes) drive a clip only through these
// operations: they look among their children for an object whose type set
// holds "MovieClipBase" and ask it to play the scene named after their new
// state. Everything else about a clip (scenes, play queue, chains, poses)
// comes from its document. The concrete clips of both document formats
// derive from this class; no creator is registered for it.

#include "engine/system/KString.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"

namespace Opal {
class ObjectLibrary;
}

namespace OpalAnimation {

class KeyFrame;
class MovieClip;

// Installed on a clip by its user; the clip does not own it.
class MovieClipListener {
public:
    virtual ~MovieClipListener() = default;
    // A key frame carries a "Script" text.
    virtual void OnScript(const KString& script, MovieClip* clip)
    {
        (void)script;
        (void)clip;
    }
    // A key frame carries a "Sound" name.
    virtual void OnSound(const KString& soundName) { (void)soundName; }
    // Every key frame reached, after the two above.
    virtual void OnKeyFrame(MovieClip* clip) { (void)clip; }
};

class MovieClip : public DisplayObject {
public:
    MovieClip() { AddTypeName("MovieClipBase"); }

    // Starts the scene or chain of that name, blending from the present
    // state over blendTime seconds; true when something started playing.
    virtual bool GotoAndPlay(const KString& name, float blendTime) = 0;
    // A key frame has been reached: notifies the listener, plays its sound.
    virtual void OnKeyFrame(const KeyFrame& keyFrame) = 0;
    // Playback starts again from the play queue at the next update.
    virtual void Restart() = 0;
    // Playback halts where it is.
    virtual void Stop() = 0;
    virtual bool IsStopped() const = 0;
    virtual unsigned GetSceneCount() const = 0;
    virtual KString GetCurrentSceneName() const = 0;
    // "" when index is not below the scene count.
    virtual KString GetSceneName(unsigned index) const = 0;
    virtual MovieClipListener* GetListener() const = 0;
    virtual void SetListener(MovieClipListener* listener) = 0;
    // Reads the clip's document; relative names resolve through the library.
    virtual void OpenFile(const KString& path, Opal::ObjectLibrary* library) = 0;
};

}  // namespace OpalAnimation
