/*
 * Holds the formulas, timing and document form common to the position mutators. The subclasses'
 * Start calls EvaluateInto to fill a point and the time, and their Update calls Advance before
 * easing.
 */
#include "sources/opal/Animation/mutators/framework/MutatorMove.h"

#include <algorithm>

#include "sources/opal/Animation/mutators/framework/MutatorFormula.h"

namespace OpalAnimation {

MutatorMove::MutatorMove(std::string x, std::string y, std::string t, int func, int type)
    : MutatorCommon(func, type), xFormula(std::move(x)), yFormula(std::move(y)), timeFormula(std::move(t))
{}

// The formula texts are what count at start, since EvaluateInto overwrites the time and the point
// from them. Values are thus rounded to six decimals: a third of a second becomes 0.333333.
MutatorMove::MutatorMove(const Opal::PointF& point, float seconds, int func, int type)
    : MutatorCommon(func, type),
      first(point),
      time(seconds),
      xFormula(FormulaOf(point.x)),
      yFormula(FormulaOf(point.y)),
      timeFormula(FormulaOf(seconds))
{}

// The caller must preset the point, because a coordinate with an empty formula is left as passed
// in. Nothing is written to the object here, so both formulas see its position before the move.
void MutatorMove::EvaluateInto(Opal::PointF& point)
{
    if (!xFormula.empty())
        point.x = EvaluateNumber(xFormula);
    if (!yFormula.empty())
        point.y = EvaluateNumber(yFormula);
    time = EvaluateNumber(timeFormula);
}

void MutatorMove::Advance(float dt)
{
    // With 0.95 elapsed, a dt of 0.1 and a time of 1, elapsed becomes 1, which is also what the
    // subclasses test to finish.
    elapsed = std::min(elapsed + dt, time);
}

void MutatorMove::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    if (!node.IsValid())
        return;
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node)) {
        const KString key = a.GetName();
        if (key.compareNoCase("x") == 0)
            xFormula = a.GetValue();
        else if (key.compareNoCase("y") == 0)
            yFormula = a.GetValue();
        else if (key.compareNoCase("time") == 0)
            timeFormula = a.GetValue();
    }
    MutatorCommon::ParseDOM(node, library);
}

void MutatorMove::WriteDOM(Opal::DOMWriter* writer) const
{
    if (writer == nullptr)
        return;
    // The element takes the subclass's type name, so one writer serves both kinds of move.
    writer->StartElement(GetTypeName().c_str());
    writer->WriteAttribute("x", KString(xFormula));
    writer->WriteAttribute("y", KString(yFormula));
    writer->WriteAttribute("time", KString(timeFormula));
    WriteAttributes(writer);
    writer->StopElement();
}

}  // namespace OpalAnimation
