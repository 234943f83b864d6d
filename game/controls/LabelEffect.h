#pragma once

// A one-line label whose text is revealed letter by letter: after
// "effect_delay" seconds each letter pops up from nothing to 1.3, squashes
// vertically and settles at 1 within 0.35 s, letter j starting 0.05 x j s
// after the first. The letters are built from the plain text at Init, so a
// later text change shows from the next Init. Draws the letters itself with
// the label's font, colour, alignment and font scale; writes the label's own
// keys. Registered as "LabelEffect".

#include <string>
#include <vector>

#include "sources/opal/Animation/drawables/Label.h"
#include "sources/opal/Animation/tweener/ValueTweener.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

class LabelEffect : public OpalAnimation::Label {
public:
    struct Letter {
        float x = 0.0f;
        float y = 0.0f;
        std::string text;
        float width = 0.0f;
        float height = 0.0f;
        float alpha = 1.0f;
        float scaleX = 1.0f;
        float scaleY = 1.0f;
        float rotation = 0.0f;
    };

    LabelEffect();
    // Label, letters, elapsed time and delay; the copy's tweener starts empty.
    LabelEffect(const LabelEffect& other);

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void Draw(Opal::Graphics* graphics) override;
    void OnUpdate(float dt) override;
    KString GetTypeName() const override { return "LabelEffect"; }
    void Init() override;

    // (Re)starts the letters' animation from scale 0.
    void StartEffect();

    const std::vector<Letter>& GetLetters() const { return m_letters; }
    float GetEffectDelay() const { return m_effectDelay; }
    void SetEffectDelay(float seconds) { m_effectDelay = seconds; }

private:
    std::vector<Letter> m_letters;
    float m_elapsed = 0.0f;
    float m_effectDelay = 0.0f;
    ValueTweener m_tweener;
};

// Documents create LabelEffect by the name "LabelEffect".
static const OpalAnimation::CDisplayObjectConcreteCreator<LabelEffect> kLabelEffectCreator("LabelEffect", 0);
