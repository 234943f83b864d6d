#pragma once

// "mutPropertyOffset": as "mutProperty", with `value` an amount added to the
// value the property has at start (booleans switch to the value near the end
// of the curve).

#include "sources/opal/Animation/mutators/framework/MutateProperty.h"
#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"

namespace OpalAnimation {

class MutatePropertyOffset : public MutateProperty {
public:
    using MutateProperty::MutateProperty;
    MutatePropertyOffset(const MutatePropertyOffset&) = default;

    std::unique_ptr<Mutator> Clone() const override { return std::make_unique<MutatePropertyOffset>(*this); }
    KString GetTypeName() const override { return "mutPropertyOffset"; }
    void Interpolate(PropertyValue& v, float t) const override;
};

// Documents create MutatePropertyOffset by the name "mutPropertyOffset".
static const OpalAnimation::CMutatorConcreteCreator<MutatePropertyOffset> kMutatePropertyOffsetMutatorCreator(
    "mutPropertyOffset");

}  // namespace OpalAnimation
