/*
 * Runs shader commands given as text. ParseDOM turns the command into a code and keeps the other
 * attributes as text. Start evaluates them and either applies the command on the spot or, for a
 * uniform with a time or delay, leaves it to Update to count down the delay and write values until
 * the time is used up. Writes to the shader go through Apply, which picks the call by command
 * code. When Start returns false there is nothing left to run, whether the work is done or was
 * refused.
 */
#include "sources/opal/Animation/mutators/render/MutatorShader.h"

#include <cmath>
#include <vector>

#include "engine/math/Color.h"
#include "engine/system/StringUtils.h"
#include "sources/opal/Animation/render/ShaderProgram.h"
#include "sources/opal/core/Log.h"

namespace OpalAnimation {

namespace {

// The five set codes start at 0 and follow the order of the kKinds tables in CommandCode and
// KindOf, which rely on them as indexes.
enum Command {
    kSetFloat = 0,
    kSetInt = 1,
    kSetBool = 2,
    kSetPoint = 3,
    kSetColor = 4,
    kEnable = 5,
    kDisable = 6,
    kReset = 7,
    kRunScript = 8,
    kLoopScript = 9,
    kStopScript = 10,
};

// Compares exactly, so the text must already be lower case; SetCommand sees to that. "set:bool"
// splits into "set" and "bool", which is index 2 in kKinds and so kSetBool. A bare "set" or an
// unknown kind gives -1.
int CommandCode(const std::string& lower)
{
    std::vector<std::string> parts;
    Opal::SplitString(lower, parts, ":");
    if (parts.empty())
        return -1;
    const std::string& first = parts[0];
    if (first == "set") {
        if (parts.size() < 2)
            return -1;
        static const char* const kKinds[] = {"float", "int", "bool", "point", "color"};
        for (int k = 0; k < 5; ++k)
            if (parts[1] == kKinds[k])
                return k;
        return -1;
    }
    if (first == "enable")
        return kEnable;
    if (first == "disable")
        return kDisable;
    if (first == "reset")
        return kReset;
    if (first == "runscript")
        return kRunScript;
    if (first == "loopscript")
        return kLoopScript;
    if (first == "stopscript" || first == "endscript")
        return kStopScript;
    return -1;
}

// The value kind of a "set" command.
int KindOf(int code)
{
    // The two enums differ in order, which is why a table is needed: kSetFloat is 0 but
    // ValueKind's kFloat is 1. The code must be 0 to 4; Start checks that before calling.
    static const int kKinds[] = {MutatorShader::kFloat, MutatorShader::kInt, MutatorShader::kBool,
                                 MutatorShader::kPoint, MutatorShader::kColor};
    return kKinds[code];
}

}  // namespace

void MutatorShader::SetCommand(const std::string& text)
{
    commandText = Opal::ToLowerAscii(text);
    command = CommandCode(commandText);
}

void MutatorShader::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library)
{
    if (!node.IsValid())
        return;
    // The command is read first because an unknown one stops the parsing before other attributes
    // are kept. If both names are present, the later attribute wins.
    for (const Opal::DOMAttributeIterator& a : Opal::Attributes(node)) {
        const KString key = a.GetName();
        if (key.compareNoCase("command") == 0 || key.compareNoCase("type") == 0)
            SetCommand(a.GetValue());
    }
    if (command < 0) {
        Opal::LogPrintf("MutatorShader::ParseDOM: Invalid shader mutator command: %s", commandText.c_str());
        return;
    }
    ReadMutatorAttributes(
        node,
        {{"end", &endText}, {"start", &startText}, {"uniform", &uniform}, {"time", &timeText}, {"delay", &delayText}});
    MutatorCommon::ParseDOM(node, library);
}

// Needs into.kind to be set beforehand, as it decides how the text is read. Empty text leaves
// `into` as it was, so an absent start value is the zero or false of a fresh ShaderValue.
void MutatorShader::ReadValue(const std::string& text, ShaderValue& into) const
{
    if (text.empty())
        return;
    switch (into.kind) {
    case kInt: into.i = static_cast<int>(EvaluateNumber(text)); break;
    case kFloat: into.f[0] = EvaluateNumber(text); break;
    case kBool: {
        const char first = text[0];
        into.b = first == '1' || first == 'T' || first == 'Y' || first == 't' || first == 'y';
        break;
    }
    case kPoint: {
        std::vector<std::string> parts;
        Opal::SplitString(text, parts, ";,");
        if (parts.size() == 1) {
            into.f[0] = into.f[1] = EvaluateNumber(parts[0]);
        } else if (parts.size() == 2) {
            into.f[0] = EvaluateNumber(parts[0]);
            into.f[1] = EvaluateNumber(parts[1]);
        }
        break;
    }
    case kColor: {
        std::vector<std::string> parts;
        Opal::SplitString(text, parts, ";,");
        // Missing components become 1: "0.5;0.25" gives 0.5, 0.25, 1, 1.
        for (int k = 0; k < 4; ++k)
            into.f[k] = k < static_cast<int>(parts.size()) ? EvaluateNumber(parts[k]) : 1.0f;
        break;
    }
    default: break;
    }
}

bool MutatorShader::Start()
{
    if (!MutatorCommon::Start())
        return false;
    DisplayObject* object = GetActingTarget();
    if (object == nullptr || !object->IsA("ShaderProgram"))
        return false;
    // Update uses up `delay`, so each start evaluates it afresh. Commands that set no uniform skip
    // this block and keep time and delay at 0, which sends them to the immediate Apply below.
    if (command >= kSetFloat && command <= kSetColor) {
        start = ShaderValue();
        end = ShaderValue();
        start.kind = end.kind = KindOf(command);
        delay = EvaluateNumber(delayText);
        time = EvaluateNumber(timeText);
        ReadValue(endText, end);
        ReadValue(startText, start);
    }
    if (command < 0)
        return false;
    if (time > 0.0f || delay > 0.0f)
        return true;
    Apply(end);
    return false;
}

MutatorShader::ShaderValue MutatorShader::ValueAt(float e) const
{
    ShaderValue v = start;
    switch (start.kind) {
    // The cast drops the fraction of the step: from 0 to 10 at e = 0.55 the step is 5.5 and the
    // result 5.
    case kInt: v.i = start.i + static_cast<int>(static_cast<float>(end.i - start.i) * e); break;
    case kFloat: v.f[0] = start.f[0] + (end.f[0] - start.f[0]) * e; break;
    case kBool: v.b = std::fabs(e - 1.0f) < 0.01f ? end.b : start.b; break;
    case kPoint:
    case kColor:
        for (int k = 0; k < 4; ++k)
            v.f[k] = start.f[k] + (end.f[k] - start.f[k]) * e;
        break;
    default: break;
    }
    return v;
}

int MutatorShader::Update(float dt)
{
    // The update in which the delay runs out falls through with its full dt: with a delay of 0.1
    // and a dt of 0.25, elapsed grows by 0.25, or up to time if that is less.
    if (delay > 0.0f) {
        delay -= dt;
        if (delay > 0.0f)
            return kMutatorRunning;
    }
    elapsed = std::fmin(elapsed + dt, time);
    Apply(ValueAt(easing.IsSet() ? Ease(elapsed, 0.0f, 1.0f, time) : 0.0f));
    return elapsed >= time ? kMutatorFinished : kMutatorRunning;
}

void MutatorShader::Apply(const ShaderValue& value)
{
    // The target is fetched and checked on each call, since it may be gone by a later update.
    DisplayObject* object = GetActingTarget();
    if (object == nullptr || !object->IsA("ShaderProgram"))
        return;
    auto* shader = static_cast<ShaderProgram*>(object);
    const char* name = uniform.c_str();
    switch (command) {
    case kSetFloat: shader->SetUniformFloat(name, value.f[0]); break;
    case kSetInt: shader->SetUniformInt(name, value.i); break;
    case kSetBool: shader->SetUniformBool(name, value.b); break;
    case kSetPoint: shader->SetUniformVec2(name, value.f[0], value.f[1]); break;
    case kSetColor: shader->SetUniformColor(name, Opal::Color(value.f[0], value.f[1], value.f[2], value.f[3])); break;
    case kEnable: shader->SetDisabled(false); break;
    case kDisable: shader->SetDisabled(true); break;
    case kReset: shader->ResetTime(); break;
    case kRunScript: shader->SetScriptRunning(true); break;
    case kLoopScript: shader->SetScriptLooping(true); break;
    case kStopScript: shader->SetScriptRunning(false); break;
    default: break;
    }
}

void MutatorShader::WriteDOM(Opal::DOMWriter* writer) const
{
    if (writer == nullptr)
        return;
    writer->StartElement("mutShader");
    writer->WriteAttribute("type", KString(commandText));
    if (!uniform.empty())
        writer->WriteAttribute("uniform", KString(uniform));
    // Start and end are written even when empty, which reads back the same as leaving them out,
    // because ReadValue skips empty text.
    writer->WriteAttribute("start", KString(startText));
    writer->WriteAttribute("end", KString(endText));
    if (!timeText.empty())
        writer->WriteAttribute("time", KString(timeText));
    if (!delayText.empty())
        writer->WriteAttribute("delay", KString(delayText));
    WriteAttributes(writer);
    writer->StopElement();
}

KString MutatorShader::Describe() const
{
    std::string text = "{ShaderMutator} Type: " + commandText + " Uniform: " + uniform + "  Start: " + startText +
                       " End: " + endText + " Time: " + timeText;
    if (!targetName.empty())
        text += " Target: " + std::string(targetName);
    return KString(text);
}

}  // namespace OpalAnimation
