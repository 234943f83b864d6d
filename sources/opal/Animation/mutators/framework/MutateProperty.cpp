/*
 * Drives one property from a start value to an end value. The texts from the constructor or
 * ParseDOM are kept as formulas; Start evaluates them, reads the start value and, when a speed is
 * given, derives the duration. Each Update then advances the elapsed time, asks ValueAt for the
 * value on the curve and writes it through ApplyValue. ValueAt always works from the stored start
 * value, so rounding does not build up from one update to the next.
 */
#include "sources/opal/Animation/mutators/framework/MutateProperty.h"

#include <cmath>
#include <vector>

#include "sources/opal/core/Log.h"
#include "engine/system/StringUtils.h"
#include "sources/opal/Animation/mutators/framework/PropertyTable.h"

namespace OpalAnimation {

namespace {

// Only the first letter counts, so "World" and "abs" both give 0, while empty text or "relative"
// gives 1. ParseDOM compares whole words instead.
int ModeOfLetter(const std::string& text)
{
    if (text.empty())
        return 1;
    switch (text[0]) {
    case 'A':
    case 'a':
    case 'W':
    case 'w': return 0;
    default: return 1;
    }
}

}  // namespace

MutateProperty::MutateProperty() : MutatorCommon(0, 0) {}

MutateProperty::MutateProperty(const std::string& property, std::string value, std::string timeFormula,
                               const std::string& modeText)
    : MutateProperty(property, std::move(value), std::move(timeFormula), 0, 0, modeText)
{}

MutateProperty::MutateProperty(const std::string& property, std::string value, std::string timeFormula, int func,
                               int type, const std::string& modeText)
    : MutatorCommon(func, type),
      mode(ModeOfLetter(modeText)),
      propertyName(property),
      valueText(std::move(value)),
      timeText(std::move(timeFormula))
{
    // During construction this virtual call reaches the version in this class, even when a derived
    // object is being built.
    ParsePropertyName();
}

void MutateProperty::ParsePropertyName()
{
    // Lowering the case first makes the lookup independent of how the document spells the name;
    // WriteDOM later writes the lowered form.
    propertyName = Opal::ToLowerAscii(propertyName);
    propertyId = FindPropertyId(propertyName);
}

void MutateProperty::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    if (!node.IsValid())
        return;
    // The property is looked up in a pass of its own, so its place among the attributes does not
    // matter. When the id stays negative, the remaining attributes and those of the base class are
    // not read.
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node))
        if (a.GetName().compareNoCase("property") == 0) {
            propertyName = a.GetValue();
            ParsePropertyName();
        }
    if (propertyId < 0) {
        Opal::LogPrintf("Invalid property attribute on mutator: %s", propertyName.c_str());
        return;
    }
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node)) {
        const KString key = a.GetName();
        if (key.compareNoCase("value") == 0) {
            valueText = a.GetValue();
        } else if (key.compareNoCase("speed") == 0) {
            speedText = a.GetValue();
        } else if (key.compareNoCase("time") == 0) {
            timeText = a.GetValue();
        } else if (key.compareNoCase("delay") == 0) {
            delayText = a.GetValue();
        } else if (key.compareNoCase("mode") == 0) {
            const KString m = a.GetValue();
            mode = m.compareNoCase("world") == 0 || m.compareNoCase("absolute") == 0 || m.compareNoCase("abs") == 0 ? 0
                                                                                                                    : 1;
        }
    }
    MutatorCommon::ParseDOM(node, library);
}

// Turns the stored texts into numbers when the mutator starts, not when it is read, because the
// formulas are evaluated for the bound object. The texts themselves stay unchanged, so a clone can
// evaluate them afresh.
void MutateProperty::ParseValue()
{
    if (GetActingTarget() == nullptr)
        return;
    // The type decides how the value text is read below and must therefore be settled first; a
    // negative answer keeps the type already set.
    if (const int type = PropertyTypeOf(propertyId); type >= 0)
        end.type = type;
    delay = EvaluateNumber(delayText);
    speed = EvaluateNumber(speedText);
    time = EvaluateNumber(timeText);
    switch (end.type) {
    // The cast drops the fraction: a formula giving 7.9 ends at 7.
    case PropertyValue::kInt: end.i = static_cast<int>(EvaluateNumber(valueText)); break;
    case PropertyValue::kFloat: end.c[0] = EvaluateNumber(valueText); break;
    case PropertyValue::kBool: {
        // Only the first character is tested: "true", "yes" and "1" give true, while "on", "false"
        // and empty text give false.
        const char first = valueText.empty() ? '\0' : valueText[0];
        end.b = first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
        break;
    }
    case PropertyValue::kPoint: {
        // One number for both (most lists give one): read without splitting.
        if (!valueText.empty() && valueText.find_first_of(";,") == std::string::npos) {
            end.c[0] = end.c[1] = EvaluateNumber(valueText);
            break;
        }
        std::vector<std::string> pieces;
        Opal::SplitString(valueText, pieces, ";,");
        if (pieces.size() == 1) {
            end.c[0] = end.c[1] = EvaluateNumber(pieces[0]);
        } else if (pieces.size() == 2 || pieces.size() == 3) {
            for (std::size_t k = 0; k < pieces.size(); ++k)
                end.c[k] = EvaluateNumber(pieces[k]);
        }
        break;
    }
    case PropertyValue::kFour: {
        std::vector<std::string> pieces;
        Opal::SplitString(valueText, pieces, ";,");
        // Missing components become 1, so "0.5,0.2" is read as 0.5, 0.2, 1, 1.
        for (int k = 0; k < 4; ++k)
            end.c[k] = k < static_cast<int>(pieces.size()) ? EvaluateNumber(pieces[k]) : 1.0f;
        break;
    }
    default: break;
    }
}

void MutateProperty::ReadStartValue()
{
    if (DisplayObject* object = GetActingTarget())
        ReadProperty(*object, propertyId, mode, start);
    // Needs ParseValue to have run, since the start value takes over the type found there.
    start.type = end.type;
}

void MutateProperty::ApplyValue(const PropertyValue& value)
{
    if (DisplayObject* object = GetActingTarget())
        WriteProperty(*object, propertyId, mode, value);
}

// Adds the covered share of the distance to v, which enters holding the start value. A float going
// from 10 to 30 is 15 at t = 0.25. Integers cut the share towards zero, so 0 to 10 gives 2 at the
// same t.
void MutateProperty::Interpolate(PropertyValue& v, float t) const
{
    switch (end.type) {
    case PropertyValue::kInt: v.i += static_cast<int>(static_cast<float>(end.i - start.i) * t); break;
    case PropertyValue::kFloat: v.c[0] += (end.c[0] - start.c[0]) * t; break;
    case PropertyValue::kBool:
        // A boolean has no values in between, so it keeps its start value until t is practically
        // 1.
        if (std::fabs(t - 1.0f) < 0.0001f)
            v.b = end.b;
        break;
    case PropertyValue::kPoint:
        for (int k = 0; k < 3; ++k)
            v.c[k] += (end.c[k] - start.c[k]) * t;
        break;
    case PropertyValue::kFour:
        for (int k = 0; k < 4; ++k)
            v.c[k] += (end.c[k] - start.c[k]) * t;
        break;
    default: break;
    }
}

PropertyValue MutateProperty::ValueAt(float t) const
{
    PropertyValue v = start;
    v.type = end.type;
    Interpolate(v, t);
    return v;
}

// Divides the distance to travel by the speed: from 40 to 10 at 60 units per second is -30 / 60,
// made positive as 0.5 seconds. Callers check that the speed is above zero first, which keeps the
// division valid.
void MutateProperty::DurationFromSpeed()
{
    if (GetActingTarget() == nullptr)
        return;
    // The final value comes from Interpolate and not from `end`, so a derived class in which `end`
    // is an amount to add still gets the right distance. With start 10 and an offset of 5, this
    // gives 15 and a distance of 5.
    const PropertyValue f = ValueAt(1.0f);
    float distance = 0.0f;
    switch (end.type) {
    case PropertyValue::kInt: distance = static_cast<float>(f.i - start.i); break;
    case PropertyValue::kFloat: distance = f.c[0] - start.c[0]; break;
    case PropertyValue::kBool: return;
    // Only the first two components count towards the distance of a point.
    case PropertyValue::kPoint: distance = std::hypot(f.c[0] - start.c[0], f.c[1] - start.c[1]); break;
    case PropertyValue::kFour: {
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k)
            sum += (f.c[k] - start.c[k]) * (f.c[k] - start.c[k]);
        distance = std::sqrt(sum);
        break;
    }
    default: break;
    }
    time = std::fabs(distance / speed);
}

bool MutateProperty::Start()
{
    if (!MutatorCommon::Start())
        return false;
    // The order matters: the start value needs the end value's type, and the duration needs both
    // values.
    ParseValue();
    ReadStartValue();
    // Overrides any `time` given. Booleans have no distance to measure, so they keep the time they
    // were given.
    if (speed > 0.0f && end.type != PropertyValue::kBool)
        DurationFromSpeed();
    if (propertyId < 0)
        return false;
    if (time > 0.0f || delay > 0.0f)
        return true;
    // Nothing is left to wait for, so the final value is written here and the false result makes
    // the manager drop the mutator without an Update.
    ApplyValue(ValueAt(1.0f));
    return false;
}

int MutateProperty::Update(float dt)
{
    if (GetActingTarget() == nullptr)
        return kMutatorFinished;  // the named descendant is gone
    if (delay > 0.0f) {
        delay -= dt;
        if (delay > 0.0f)
            return kMutatorRunning;
        // The property may have moved during the delay, so the distance and the duration derived
        // from it are worked out again. At 30 units per second towards 40, a start that went from
        // 10 to 25 shortens the run from 1 second to 0.5.
        ReadStartValue();
        if (speed > 0.0f && end.type != PropertyValue::kBool)
            DurationFromSpeed();
    }
    // Clamped so that the curve is not asked for a point past its end: at 0.9 of 1 second, a step
    // of 0.25 gives 1, not 1.15. The same update then reports finished.
    elapsed = std::min(elapsed + dt, time);
    const float f = easing.IsSet() ? Ease(elapsed, 0.0f, 1.0f, time) : 0.0f;
    ApplyValue(ValueAt(f));
    return elapsed >= time ? kMutatorFinished : kMutatorRunning;
}

void MutateProperty::WriteDOM(Opal::DOMWriter* writer) const
{
    if (writer == nullptr)
        return;
    writer->StartElement(GetTypeName().c_str());
    writer->WriteAttribute("property", KString(propertyName));
    // Relative is the default on reading, so only world mode is written, using a word that
    // ParseDOM maps back to 0.
    if (mode == 0)
        writer->WriteAttribute("mode", "world");
    // The original formula text is written, not the number it evaluated to.
    writer->WriteAttribute("value", KString(valueText));
    if (speed == 0.0f)
        writer->WriteAttribute("time", KString(timeText));
    else
        writer->WriteAttribute("speed", KString(speedText));
    if (!delayText.empty())
        writer->WriteAttribute("delay", KString(delayText));
    WriteAttributes(writer);
    writer->StopElement();
}

KString MutateProperty::Describe() const
{
    std::string text = Opal::FormatString("{MutateProperty} Prop: %s Dest: %s Time: %s mode : %s", propertyName.c_str(),
                                          valueText.c_str(), timeText.c_str(), mode == 1 ? "relative" : "world");
    if (!targetName.empty())
        text += " Target: " + targetName;
    return KString(text);
}

}  // namespace OpalAnimation
