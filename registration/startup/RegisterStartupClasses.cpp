#include "registration/startup/RegisterStartupClasses.h"

#include "game/effects/GfxLayer.h"
#include "game/effects/GfxMatchEffects.h"
#include "game/gameplay/GameplayScreen.h"
#include "game/matchview/GameMatchObject.h"
#include "game/screens/AppSwitches.h"
#include "game/screens/MutatorLambda.h"
#include "game/storewindows/RegisterStoreWindows.h"
#include "sources/opal/Animation/mutators/framework/RegisterMutators.h"
#include "sources/opal/Animation/pyro/PyroEffect.h"
#include "sources/opal/scriptconsole/LuaConsoleWidget.h"

namespace Veltra {

void RegisterStartupClasses()
{
    // The engine's classes, then the game's.
    OpalAnimation::RegisterAnimationMutators();
    RegisterGameEffects();
    // Bonus flashes follow the settings' blur switch.
    GfxExplodeBonus::SetBlurSwitch(&IsBlurEnabled);
    RegisterStoreWindows();
}

}  // namespace Veltra
