/*
 * Plays a named sample at once or after a countdown. Start evaluates the delay and either calls
 * PlayNow or leaves the countdown to Update, which plays once and finishes.
 */
#include "sources/opal/Animation/mutators/framework/MutatorPlaySound.h"

#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/mutators/framework/MutatorFormula.h"
#include "sources/opal/sound/GameSound.h"
#include "sources/opal/sound/SoundHost.h"
#include "sources/opal/sound/SoundManager.h"

namespace OpalAnimation {

// A delay that is not positive becomes an empty formula, which evaluates to 0 and is left out by
// WriteDOM.
MutatorPlaySound::MutatorPlaySound(Opal::ObjectLibrary* from, const KString& name, float delaySeconds)
    : soundName(name), delayFormula(delaySeconds > 0.0f ? FormulaOf(delaySeconds) : std::string()), library(from)
{}

bool MutatorPlaySound::Start()
{
    if (!targetName.empty()) {
        DisplayObject* found = target != nullptr ? target->FindChild(targetName) : nullptr;
        if (found == nullptr)
            return false;
        // The target matters only for evaluating the delay formula below; Update and PlayNow do
        // not use it.
        target = found;
    }
    delayLeft = EvaluateMutatorFormula(delayFormula, target);
    if (delayLeft > 0.0f)
        return true;
    PlayNow();
    return false;
}

int MutatorPlaySound::Update(float dt)
{
    // A delay of 0.05 with steps of 0.03 leaves 0.02 and then -0.01, so the sample plays in the
    // second update.
    delayLeft -= dt;
    if (delayLeft > 0.0f)
        return kMutatorRunning;
    PlayNow();
    return kMutatorFinished;
}

void MutatorPlaySound::PlayNow() const
{
    // The library is only tested for presence here; the id comes from the global lookup by name.
    if (library == nullptr)
        return;
    const int id = Opal::GetSoundIdByName(soundName.c_str());
    Opal::SoundHost* host = Opal::GetSoundHost();
    Opal::SoundManager* sounds = host != nullptr ? host->GetSoundManager() : nullptr;
    // When the id or the sound manager is unusable nothing plays, but the callers still end the
    // mutator as usual.
    if (id >= 0 && id <= 255 && sounds != nullptr)
        sounds->PlaySample(id);
}

void MutatorPlaySound::ParseDOM(const Opal::DOMNodeIterator& node, Opal::ObjectLibrary* from)
{
    Mutator::ParseDOM(node, from);
    library = from;
    ReadMutatorAttributes(node, {{"name", &soundName}, {"delay", &delayFormula}, {"target", &targetName}});
}

void MutatorPlaySound::WriteDOM(Opal::DOMWriter* writer) const
{
    if (writer == nullptr)
        return;
    writer->StartElement("playSound");
    writer->WriteAttribute("name", soundName);
    if (!delayFormula.empty())
        writer->WriteAttribute("delay", KString(delayFormula));
    if (!targetName.empty())
        writer->WriteAttribute("target", KString(targetName));
    writer->StopElement();
}

}  // namespace OpalAnimation
