#pragma once

// "mutProperty": animates one named property of its object (PropertyTable.h)
// from its present value to `value` over `time` seconds, or at `speed` units
// per second, after an optional `delay`, along the eased curve. The whole
// value is written on every update; booleans switch at the end. With a delay
// the start value is read again when the delay ends, so changes made
// meanwhile are respected. A time of 0 with no delay writes the final value
// at start and drops the mutator. Never blocks.
//
// An element without a known `property` is logged when read and dropped at
// start. The six operations below are where "mutPropertyOffset" and the
// light mutators differ.

#include <string>

#include "sources/opal/Animation/mutators/framework/MutatorCommon.h"
#include "sources/opal/Animation/mutators/framework/PropertyValue.h"
#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"

namespace OpalAnimation {

class MutateProperty : public MutatorCommon {
public:
    MutateProperty();
    // Mode text by its first letter: 'A'/'W' world, 'R' relative (either
    // case); anything else relative.
    MutateProperty(const std::string& property, std::string value, std::string time, const std::string& mode);
    MutateProperty(const std::string& property, std::string value, std::string time, int easeFunc, int easeType,
                   const std::string& mode);
    MutateProperty(const MutateProperty&) = default;

    std::unique_ptr<Mutator> Clone() const override { return std::make_unique<MutateProperty>(*this); }
    bool Start() override;
    int Update(float dt) override;
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter* writer) const override;
    KString GetTypeName() const override { return "mutProperty"; }
    KString Describe() const override;

    virtual void ApplyValue(const PropertyValue& value);
    // v enters as a copy of the start value with the end value's type.
    virtual void Interpolate(PropertyValue& v, float t) const;
    virtual void ParsePropertyName();
    virtual void ParseValue();
    virtual void ReadStartValue();
    virtual void DurationFromSpeed();

    int GetPropertyId() const { return propertyId; }
    float GetTime() const { return time; }

protected:
    // The start value carrying the end value's type, interpolated to t.
    PropertyValue ValueAt(float t) const;

    int propertyId = -1;
    int mode = 1;  // 1 relative, 0 world
    std::string propertyName;
    std::string valueText;
    PropertyValue start;
    PropertyValue end;
    std::string speedText = "0";
    float speed = 0.0f;
    float time = 0.0f;
    std::string timeText = "0";
    float delay = 0.0f;
    std::string delayText;
};

// Documents create MutateProperty by the name "mutProperty".
static const OpalAnimation::CMutatorConcreteCreator<MutateProperty> kMutatePropertyMutatorCreator("mutProperty");

}  // namespace OpalAnimation
