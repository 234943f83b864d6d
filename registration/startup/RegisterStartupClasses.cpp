#include "registration/startup/RegisterStartupClasses.h"

#include "game/effects/GfxLayer.h"
#include "game/effects/GfxMatchEffects.h"
#include "game/screens/AppSwitches.h"
#include "game/socialwindows/RegisterSocialWindows.h"
#include "game/storewindows/RegisterStoreWindows.h"
#include "sources/opal/Animation/mutators/framework/RegisterMutators.h"

namespace Veltra {

void RegisterStartupClasses()
{
    // The factories the lower layers call through, then the game's switches
    // and dialog windows. (Classes register themselves before main.)
    OpalAnimation::RegisterAnimationMutators();
    RegisterGameEffects();
    // Bonus flashes follow the settings' blur switch.
    GfxExplodeBonus::SetBlurSwitch(&IsBlurEnabled);
    RegisterStoreWindows();
    RegisterSocialWindows();
}

}  // namespace Veltra
