#pragma once

// Bubbles that rise from the bottom centre of the rect: "bubble_emission"
// per second (about 5 % more on average), sized by "bubble_scale" (x 0.8..0.9
// or 1.1..1.2), swaying around the column they were born in, fading in over
// 0.5 s and, when "bubble_age" is above 0, fading out after that age. A
// bubble vanishes above the top edge (when the rect has a height) or once it
// has faded out. Drawn additively with the "image" of the library. Bubble
// records are recycled, so a steady stream allocates nothing once warmed up.
// Writes nothing when a layout is saved. Registered as "BubbleEmitter".

#include <memory>
#include <vector>

#include "engine/system/SharedItem.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/tweener/ValueTweener.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

namespace Opal {
class Image;
}

class BubbleEmitter : public OpalAnimation::DisplayObject {
public:
    struct Bubble {
        float x = 0.0f;
        float y = 0.0f;
        float originX = 0.0f;
        float size = 0.0f;
        float speedX = 0.0f;
        float speedY = 0.0f;  // upwards positive
        float rise = 0.0f;
        float phase = 0.0f;
        float targetX = 0.0f;
        float alpha = 0.0f;
        float age = 0.0f;
    };

    BubbleEmitter();
    // Settings and image; the copy starts without bubbles or tweens.
    BubbleEmitter(const BubbleEmitter& other);
    ~BubbleEmitter() override;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter*, const char*) override {}
    void Draw(Opal::Graphics* graphics) override;
    void OnUpdate(float dt) override;
    KString GetTypeName() const override { return "BubbleEmitter"; }
    void Init() override;
    void OnCloned(const DisplayObject* source) override;

    // Adds `count` bubbles at (x, y), fading in.
    void SpawnBubbles(float x, float y, int count);
    // Drops every tween and bubble.
    void ClearBubbles();

    int GetBubbleCount() const { return static_cast<int>(m_bubbles.size()); }
    const Bubble& GetBubble(int index) const { return *m_bubbles[static_cast<size_t>(index)]; }
    float GetBubbleAge() const { return m_bubbleAge; }
    float GetBubbleScale() const { return m_bubbleScale; }
    float GetBubbleEmission() const { return m_bubbleEmission; }
    Opal::Image* GetImage() const { return m_image.Get(); }

private:
    void RemoveAt(size_t index);

    float m_bubbleAge = 0.0f;
    float m_bubbleScale = 1.0f;
    float m_bubbleEmission = 2.0f;
    float m_carry = 0.0f;
    ValueTweener m_tweener;
    Opal::SharedItem<Opal::Image> m_image;
    // Live bubbles in birth order; the spare records are reused by the next
    // births. Records stay put, since the tweener holds their alpha.
    std::vector<std::unique_ptr<Bubble>> m_bubbles;
    std::vector<std::unique_ptr<Bubble>> m_spare;
};

// Documents create BubbleEmitter by the name "BubbleEmitter".
static const OpalAnimation::CDisplayObjectConcreteCreator<BubbleEmitter> kBubbleEmitterCreator("BubbleEmitter", 0);
