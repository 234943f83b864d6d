#pragma once

// A named complete target state that a second-format clip can ease to: a key
// frame with a name, read from a "Pose" element. Its key-frame time is its
// default duration.

#include "sources/opal/Animation/movie/KeyFrame.h"

namespace OpalAnimation {

class Pose : public KeyFrame {
public:
    Pose() = default;

    using KeyFrame::ParseDOM;
    using KeyFrame::WriteDOM;
    virtual KString GetName() const { return pose_name; }
    virtual void SetName(const KString& value) { pose_name = value; }
    // The "name" attribute (kept when absent), then the key frame's content.
    virtual void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library, DisplayObject* clip);
    // A "Pose" element with "name" and the key frame's content.
    virtual void WriteDOM(Opal::DOMWriter* writer);

private:
    KString pose_name;
};

}  // namespace OpalAnimation
