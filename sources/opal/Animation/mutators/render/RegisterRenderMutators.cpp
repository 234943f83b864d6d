/*
 * Builds the creators that tie three render mutator classes to their document names; as
 * function-local statics they are made on the first call only and last until exit.
 */
#include "sources/opal/Animation/mutators/render/RegisterRenderMutators.h"

#include "sources/opal/Animation/mutators/framework/MutatorCreator.h"
#include "sources/opal/Animation/mutators/render/Mutate3DLight.h"
#include "sources/opal/Animation/mutators/render/MutatorShader.h"

namespace OpalAnimation {

void RegisterRenderMutators()
{
    static const CMutatorConcreteCreator<MutatorShader> shader("mutShader");
    static const CMutatorConcreteCreator<Mutate3DLight> light("mut3DLight");
    static const CMutatorConcreteCreator<Mutate3DLightOffset> lightOffset("mut3DLightOffset");
}

}  // namespace OpalAnimation
