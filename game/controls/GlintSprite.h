#pragma once

// Pictures with a glint sweeping over them (GlintEffect.h):
// - "GlintSprite": a sprite whose own image is drawn through the glint.
// - "GlintLayer": draws no image of its own; its children are drawn through
//   the glint, placed in the layer's parent space. It answers
//   IsA("GlintLayer") and IsA("Sprite"), not IsA("GlintSprite").
// - "mutGlint": a one-shot mutator that switches its target's glint on
//   ("active", from the start delay again with "reset") or off.
//
// The glint area ("glint_rect") is centred on the sprite's cel when it has
// an image (a square of the cel's smaller side when no rect is given); a
// rect containing "=" is empty. Written back, an element carries exactly
// the attributes it was read from, sorted by name.

#include <map>
#include <string>

#include "game/controls/GlintEffect.h"
#include "sources/opal/Animation/drawables/Sprite.h"
#include "sources/opal/Animation/mutators/framework/MutatorCommon.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"
#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"

class GlintSprite : public OpalAnimation::Sprite {
public:
    GlintSprite();
    GlintSprite(const GlintSprite& other) = default;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter* writer, const char* nameKey) override;
    void Draw(Opal::Graphics* graphics) override;
    void OnUpdate(float dt) override;
    KString GetTypeName() const override { return "GlintSprite"; }
    void Init() override;

    GlintEffect& Glint() { return m_glint; }
    const GlintEffect& Glint() const { return m_glint; }

protected:
    // For the layer: the type names it answers are its own.
    explicit GlintSprite(bool addTypeName);

private:
    void ApplyRect();

    GlintEffect m_glint;
    KString m_imageName;
    std::map<std::string, std::string> m_attributes;
    KString m_rectText;
};

// Documents create GlintSprite by the name "GlintSprite".
static const OpalAnimation::CDisplayObjectConcreteCreator<GlintSprite> kGlintSpriteCreator("GlintSprite", 0);

class GlintLayer : public GlintSprite {
public:
    GlintLayer();
    GlintLayer(const GlintLayer& other) = default;

    void Draw(Opal::Graphics* graphics) override { (void)graphics; }
    void Render(Opal::Graphics* graphics) override;
    KString GetTypeName() const override { return "GlintLayer"; }
};

// Documents create GlintLayer by the name "GlintLayer".
static const OpalAnimation::CDisplayObjectConcreteCreator<GlintLayer> kGlintLayerCreator("GlintLayer", 0);

class MutatorGlint : public OpalAnimation::MutatorCommon {
public:
    MutatorGlint();
    MutatorGlint(const MutatorGlint& other) = default;

    std::unique_ptr<OpalAnimation::Mutator> Clone() const override { return std::make_unique<MutatorGlint>(*this); }
    // Always false: switching is all it does.
    bool Start() override;
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter* writer) const override;
    KString GetTypeName() const override { return "mutGlint"; }
    KString Describe() const override;

    bool reset = true;
    bool active = true;
};

// Documents create MutatorGlint by the name "mutGlint".
static const OpalAnimation::CMutatorConcreteCreator<MutatorGlint> kMutatorGlintMutatorCreator("mutGlint");
