#pragma once

// "mutShader": drives a ShaderProgram object (or a kind derived from it)
// from a mutator list. The "set:<kind>" commands (float, int, bool, point,
// color) ease one uniform from `start` to `end` over `time` seconds after an
// optional `delay`; "enable", "disable", "reset", "runscript", "loopscript"
// and "stopscript"/"endscript" act once at start. Values and formulas are
// read when the mutator starts, on the target's layout of that moment. An
// unknown command is logged when read and the mutator is dropped at start;
// a target that is not a shader object is dropped silently. Never blocks.

#include <memory>
#include <string>

#include "sources/opal/Animation/mutators/framework/MutatorCommon.h"
#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"

namespace OpalAnimation {

class MutatorShader : public MutatorCommon {
public:
    enum ValueKind { kInt = 0, kFloat = 1, kBool = 2, kPoint = 3, kColor = 4 };
    struct ShaderValue {
        int kind = kFloat;
        int i = 0;
        float f[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // float; point x, y; colour r, g, b, a
        bool b = false;
    };

    MutatorShader() : MutatorCommon(0, 0) {}
    MutatorShader(const MutatorShader&) = default;

    std::unique_ptr<Mutator> Clone() const override { return std::make_unique<MutatorShader>(*this); }
    bool Start() override;
    int Update(float dt) override;
    void ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* library) override;
    void WriteDOM(Opal::DOMWriter* writer) const override;
    KString GetTypeName() const override { return "mutShader"; }
    KString Describe() const override;

    int GetCommandCode() const { return command; }
    // Parses and keeps the command (lower-cased); -1 when it matches none.
    void SetCommand(const std::string& text);

private:
    void ReadValue(const std::string& text, ShaderValue& into) const;
    ShaderValue ValueAt(float e) const;
    void Apply(const ShaderValue& value);

    int command = -1;
    std::string uniform;
    std::string commandText;
    std::string startText;
    std::string endText;
    ShaderValue start;
    ShaderValue end;
    float time = 0.0f;
    std::string timeText = "0";
    float delay = 0.0f;
    std::string delayText;
};

// Documents create MutatorShader by the name "mutShader".
static const OpalAnimation::CMutatorConcreteCreator<MutatorShader> kMutatorShaderMutatorCreator("mutShader");

}  // namespace OpalAnimation
