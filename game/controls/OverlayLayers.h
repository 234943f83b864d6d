#pragma once

// Four display objects that change how other content looks:
// - "FocusLayer" darkens the whole screen except a window centred on its
//   own position, whose edge is softened by its image ("image" from the
//   library or "path"; "color", (0, 0, 0, 128/255) by default). Without an
//   image it draws nothing. Its size, when unset, is the image's cel size.
// - "ShadowLayer" follows another object of the same screen ("layer", a name
//   or path below its parent): position (translations summed up to the
//   common parent), size, scale and alpha, so its children move with it.
// - "LayerCenter" is a layer file scaled to cover its parent and centred in
//   it; "fill_scale_x" / "fill_scale_y" trade the overflow on that axis for
//   a stretch.
// - "LightFlicker" is a sprite whose alpha jumps to a random level between
//   "light_min" and "light_max" every "light_delay" hundredths of a second.

#include "engine/system/SharedItem.h"
#include "sources/opal/Animation/drawables/Sprite.h"
#include "sources/opal/Animation/drawables/SpriteLayer.h"
#include "sources/opal/graphics/Image.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

class FocusLayer : public OpalAnimation::DisplayObject {
public:
    FocusLayer();
    FocusLayer(const FocusLayer&) = default;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter* writer, const char* nameKey) override;
    void Draw(Opal::Graphics* graphics) override;
    KString GetTypeName() const override { return "FocusLayer"; }
    void Init() override;

    void SetImage(const Opal::SharedItem<Opal::Image>& image) { m_image = image; }
    // The uncovered window on the screen: (x, y, width, height).
    Opal::RectF GetScreenWindow();

private:
    void SizeFromImage();

    Opal::SharedItem<Opal::Image> m_image;
    KString m_imageName;
    Opal::Color m_color{0.0f, 0.0f, 0.0f, 128.0f / 255.0f};
};

// Documents create FocusLayer by the name "FocusLayer".
static const OpalAnimation::CDisplayObjectConcreteCreator<FocusLayer> kFocusLayerCreator("FocusLayer", 0);

class ShadowLayer : public OpalAnimation::DisplayObject {
public:
    ShadowLayer();
    ShadowLayer(const ShadowLayer&) = default;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter*, const char*) override {}
    void Draw(Opal::Graphics*) override {}
    void OnUpdate(float dt) override;
    KString GetTypeName() const override { return "ShadowLayer"; }
    void EvaluateLayout(bool recursive) override;
    void Init() override;
    void OnCloned(const OpalAnimation::DisplayObject* source) override;

    OpalAnimation::DisplayObject* GetTarget() const { return m_target; }

private:
    void Follow();

    KString m_layerName;
    OpalAnimation::DisplayObject* m_target = nullptr;  // not owned
};

// Documents create ShadowLayer by the name "ShadowLayer".
static const OpalAnimation::CDisplayObjectConcreteCreator<ShadowLayer> kShadowLayerCreator("ShadowLayer", 0);

class LayerCenter : public OpalAnimation::SpriteLayer {
public:
    LayerCenter();
    LayerCenter(const LayerCenter&) = default;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void Draw(Opal::Graphics*) override {}
    KString GetTypeName() const override { return "LayerCenter"; }
    void EvaluateLayout(bool recursive) override;
    void Init() override {}

    void SetFill(bool x, bool y)
    {
        m_fillScaleX = x;
        m_fillScaleY = y;
    }

private:
    bool m_fillScaleX = false;
    bool m_fillScaleY = false;
};

// Documents create LayerCenter by the name "LayerCenter".
static const OpalAnimation::CDisplayObjectConcreteCreator<LayerCenter> kLayerCenterCreator("LayerCenter", 0);

class LightFlicker : public OpalAnimation::Sprite {
public:
    LightFlicker();
    LightFlicker(const LightFlicker&) = default;

    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter*, const char*) override {}
    void Draw(Opal::Graphics* graphics) override;
    void OnUpdate(float dt) override;
    KString GetTypeName() const override { return "LightFlicker"; }

    float GetLight() const { return m_light; }

private:
    long long m_ticks = 0;
    int m_lightDelay = 8;
    float m_lightMin = 0.2f;
    float m_lightMax = 0.4f;
    float m_light = 0.0f;
};

// Documents create LightFlicker by the name "LightFlicker".
static const OpalAnimation::CDisplayObjectConcreteCreator<LightFlicker> kLightFlickerCreator("LightFlicker", 0);
