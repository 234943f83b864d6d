/*
 * Fades an object's three shade components and its alpha from the values read at start to
 * evaluated end values. Start captures both colours and the length, Update blends between them,
 * and both put the result on the object through Write. Update divides the work by a time that
 * Start has found positive, so it must run only after Start returned true.
 */
#include "sources/opal/Animation/mutators/framework/MutatorColorTo.h"

#include <algorithm>

namespace OpalAnimation {

namespace {
constexpr const char* kComponentKeys[4] = {"r", "g", "b", "a"};

// The index order matches kComponentKeys and componentFormulas, so one loop can serve all four;
// anything but 0 to 2 means alpha.
float& Component(Opal::Color& c, int index)
{
    switch (index) {
    case 0: return c.r;
    case 1: return c.g;
    case 2: return c.b;
    default: return c.a;
    }
}
}  // namespace

MutatorColorTo::MutatorColorTo(std::string r, std::string g, std::string b, std::string a, std::string timeText,
                               int easeFunc, int easeType)
    : MutatorCommon(easeFunc, easeType),
      componentFormulas{std::move(r), std::move(g), std::move(b), std::move(a)},
      timeFormula(std::move(timeText))
{}

void MutatorColorTo::Write(DisplayObject& object, const Opal::Color& colour) const
{
    object.SetRShade(colour.r);
    object.SetGShade(colour.g);
    object.SetBShade(colour.b);
    object.alpha = colour.a;  // unclamped, unlike SetAlpha
}

bool MutatorColorTo::Start()
{
    if (!MutatorCommon::Start())
        return false;
    DisplayObject* object = GetActingTarget();
    startColour = Opal::Color(object->GetRShade(), object->GetGShade(), object->GetBShade(), object->GetAlpha());
    elapsed = 0.0f;
    // Starting from the captured colour makes a component without a formula blend between two
    // equal values.
    endColour = startColour;
    for (int i = 0; i < 4; ++i)
        if (!componentFormulas[i].empty())
            Component(endColour, i) = EvaluateNumber(componentFormulas[i]);
    time = EvaluateNumber(timeFormula);
    if (time > 0.0f)
        return true;
    Write(*object, endColour);
    return false;
}

int MutatorColorTo::Update(float dt)
{
    DisplayObject* object = GetActingTarget();
    if (object == nullptr)
        return kMutatorFinished;
    // Capped so that the last step eases exactly at the end: 0.9 + 0.2 with a time of 1 gives 1.
    elapsed = std::min(elapsed + dt, time);
    const float e = Ease(elapsed, 0.0f, 1.0f, time);
    Opal::Color now;
    for (int i = 0; i < 4; ++i) {
        const float from = Component(startColour, i);
        // From 1 to 0.2 at an eased share of 0.25 this gives 1 - 0.8 * 0.25 = 0.8.
        Component(now, i) = from + (Component(endColour, i) - from) * e;
    }
    Write(*object, now);
    return elapsed >= time ? kMutatorFinished : kMutatorRunning;
}

void MutatorColorTo::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node)) {
        const KString key = a.GetName();
        for (int i = 0; i < 4; ++i)
            if (key.compareNoCase(kComponentKeys[i]) == 0)
                componentFormulas[i] = a.GetValue();
        if (key.compareNoCase("time") == 0)
            timeFormula = a.GetValue();
    }
    MutatorCommon::ParseDOM(node, library);
}

void MutatorColorTo::WriteDOM(Opal::DOMWriter* writer) const
{
    if (writer == nullptr)
        return;
    writer->StartElement("mutColorTo");
    // An empty component is left out, so reading the element back still leaves that component
    // unchanged.
    for (int i = 0; i < 4; ++i)
        if (!componentFormulas[i].empty())
            writer->WriteAttribute(kComponentKeys[i], KString(componentFormulas[i]));
    writer->WriteAttribute("time", KString(timeFormula));
    WriteAttributes(writer);
    writer->StopElement();
}

}  // namespace OpalAnimation
