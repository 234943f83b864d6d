#pragma once

// The part of an image that a progress fraction 0..1 covers, growing from
// one edge: 0 left, 1 right, 2 top, 3 bottom. The fraction is animation value
// 1 of the state (1, full, for a new bar), read back clamped to 0..1. The
// drawn size is the image's cel size; the object's own size is not used.
// Registered as "ProgressBar".

#include "sources/opal/Animation/drawables/Sprite.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace OpalAnimation {

class Progressbar : public Sprite {
public:
    Progressbar();
    Progressbar(const Progressbar&) = default;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter* writer, const char* nameKey) override;
    void Draw(Opal::Graphics* graphics) override;
    KString GetTypeName() const override { return "ProgressBar"; }

    virtual void SetProgress(float value);
    virtual float GetProgress() const;

    int GetDirection() const { return direction; }
    void SetDirection(int value) { direction = value; }

private:
    int direction = 0;
};

// Documents create Progressbar by the name "ProgressBar".
static const OpalAnimation::CDisplayObjectConcreteCreator<Progressbar> kProgressbarCreator("ProgressBar", 0);

}  // namespace OpalAnimation
