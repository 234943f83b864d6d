#pragma once

// "mut3DLight" and "mut3DLightOffset": property mutators for one named light
// of the Lights3D object that is the mutator's target or its nearest
// ancestor of that kind. They animate "position", "x", "y", "z",
// "direction", "x_dir", "y_dir", "z_dir", "color", "color.r", "color.g",
// "color.b", "alpha", "att_const", "att_linear", "att_quad", "intensity" or
// "enabled" (ASCII case ignored) with the keys and timing of "mutProperty".
// "mut3DLightOffset" reads `value` as an offset from the light's value at
// start (or when its delay ends). The light is held from the first time it
// is found, so it outlives its removal from the container while a mutator
// animates it; clones share it. A missing light changes nothing: the mutator
// runs its time without effect. Formulas see "parent.x", "parent.y",
// "parent.width", "parent.height", "parent.scale_x", "parent.scale_y",
// "center" and "middle" of the container and the light's own fields by
// their property names ("x", "color.a", ...).

#include <memory>
#include <string>

#include "sources/opal/Animation/mutators/framework/MutateProperty.h"
#include "sources/opal/Animation/view3d/Lights3D.h"
#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"

class ScriptBox;

namespace OpalAnimation {

class Mutate3DLight : public MutateProperty {
public:
    Mutate3DLight() = default;
    Mutate3DLight(const Mutate3DLight&) = default;

    std::unique_ptr<Mutator> Clone() const override { return std::make_unique<Mutate3DLight>(*this); }
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    KString GetTypeName() const override { return "mut3DLight"; }
    KString Describe() const override;

    void ApplyValue(const PropertyValue& value) override;
    void ParsePropertyName() override;
    void ParseValue() override;
    void ReadStartValue() override;

    Light3DBase* GetLight() const { return light.get(); }

protected:
    Lights3D* FindContainer() const;
    void FindLight();
    float Evaluate(ScriptBox& box, const std::string& text) const;

    Lights3D::LightRef light;
    std::string lightName;
};

// Documents create Mutate3DLight by the name "mut3DLight".
static const OpalAnimation::CMutatorConcreteCreator<Mutate3DLight> kMutate3DLightMutatorCreator("mut3DLight");

class Mutate3DLightOffset : public Mutate3DLight {
public:
    Mutate3DLightOffset() = default;
    Mutate3DLightOffset(const Mutate3DLightOffset&) = default;

    std::unique_ptr<Mutator> Clone() const override { return std::make_unique<Mutate3DLightOffset>(*this); }
    KString GetTypeName() const override { return "mut3DLightOffset"; }
    // start + end × t per component.
    void Interpolate(PropertyValue& v, float t) const override;
};

// Documents create Mutate3DLightOffset by the name "mut3DLightOffset".
static const OpalAnimation::CMutatorConcreteCreator<Mutate3DLightOffset> kMutate3DLightOffsetMutatorCreator(
    "mut3DLightOffset");

}  // namespace OpalAnimation
