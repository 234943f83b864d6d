#pragma once

// "mutColorTo": eases the object's tint and opacity (r_shade, g_shade,
// b_shade, alpha; all 0 to 1, nothing divided by 255) from their values at
// start to the end values `r`, `g`, `b`, `a` (formulas; an empty one keeps
// that component) over `time` seconds. A time that is not positive writes
// the end colour at start and the mutator is gone in the same walk. Values
// are not clamped, so overshooting easings pass beyond 0 and 1 for a while.
// It never blocks its list.

#include <string>

#include "engine/math/Color.h"
#include "sources/opal/Animation/mutators/framework/MutatorCommon.h"
#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"

namespace OpalAnimation {

class MutatorColorTo : public MutatorCommon {
public:
    MutatorColorTo() : MutatorColorTo("", "", "", "", "", 0, 0) {}
    MutatorColorTo(std::string r, std::string g, std::string b, std::string a, std::string time, int easeFunc,
                   int easeType);
    MutatorColorTo(const MutatorColorTo&) = default;

    std::unique_ptr<Mutator> Clone() const override { return std::make_unique<MutatorColorTo>(*this); }
    bool Start() override;
    int Update(float dt) override;
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter* writer) const override;
    KString GetTypeName() const override { return "mutColorTo"; }

private:
    void Write(DisplayObject& object, const Opal::Color& colour) const;

    Opal::Color endColour{1.0f, 1.0f, 1.0f, 1.0f};
    Opal::Color startColour{0.0f, 0.0f, 0.0f, 1.0f};
    float time = 0.0f;
    std::string componentFormulas[4];  // r, g, b, a
    std::string timeFormula;
};

// Documents create MutatorColorTo by the name "mutColorTo".
static const OpalAnimation::CMutatorConcreteCreator<MutatorColorTo> kMutatorColorToMutatorCreator("mutColorTo");

}  // namespace OpalAnimation
