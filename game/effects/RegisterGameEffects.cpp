#include "game/effects/GameGfxFactory.h"
#include "game/effects/GfxLayer.h"
#include "game/effects/MeshGrid.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

void RegisterGameEffects()
{
    // Lives for the whole run, as every layer that uses it must not outlive it.
    static GameGfxFactory factory;
    RegisterGfxFactory(&factory);
}
