#pragma once

// What "mutMoveTo" and "mutMoveOffset" share: the `x`, `y` and `time`
// formulas (evaluated at start on the object acted on; an empty x or y leaves
// that coordinate alone), two points and the move's length. Both move the
// object's local position, never block, and finish in the update in which
// their time is up; a time below a hundredth (or negative) moves the object
// at start and drops the mutator.

#include <string>

#include "sources/opal/Animation/mutators/framework/MutatorCommon.h"
#include "engine/math/Vector.h"

namespace OpalAnimation {

class MutatorMove : public MutatorCommon {
public:
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter* writer) const override;

protected:
    MutatorMove(std::string xFormula, std::string yFormula, std::string timeFormula, int easeFunc, int easeType);
    MutatorMove(const Opal::PointF& point, float seconds, int easeFunc, int easeType);
    MutatorMove(const MutatorMove&) = default;

    // Evaluates time; the point's coordinates whose formulas are not empty
    // are replaced by their values.
    void EvaluateInto(Opal::PointF& point);
    static bool IsInstant(float seconds) { return seconds < 0.01f; }  // also every negative time
    // Advances elapsed by dt, never past the time.
    void Advance(float dt);

    Opal::PointF first;   // mutMoveTo: start; mutMoveOffset: offset
    Opal::PointF second;  // mutMoveTo: destination; mutMoveOffset: applied so far
    float time = 0.0f;
    std::string xFormula;
    std::string yFormula;
    std::string timeFormula;
};

}  // namespace OpalAnimation
