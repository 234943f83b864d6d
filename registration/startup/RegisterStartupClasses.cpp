#include "registration/startup/RegisterStartupClasses.h"

#include "game/bonusbutton/RegisterBonusButton.h"
#include "game/carousel/RegisterCarousel.h"
#include "game/controls/RegisterGameControls.h"
#include "game/effects/GfxLayer.h"
#include "game/effects/GfxMatchEffects.h"
#include "game/gameplay/GameplayScreen.h"
#include "game/mainmenu/RegisterMainMenu.h"
#include "game/matchview/GameMatchObject.h"
#include "game/panels/RegisterPanels.h"
#include "game/screens/AppSwitches.h"
#include "game/screens/MutatorLambda.h"
#include "game/socialwindows/RegisterSocialWindows.h"
#include "game/storewindows/RegisterStoreWindows.h"
#include "game/town/RegisterTown.h"
#include "game/windows/RegisterWindows.h"
#include "sources/opal/Animation/controls/RegisterControls.h"
#include "sources/opal/Animation/displayobject/RegisterDisplayObjects.h"
#include "sources/opal/Animation/drawables/RegisterDrawables.h"
#include "sources/opal/Animation/movie/RegisterMovieClips.h"
#include "sources/opal/Animation/mutators/framework/RegisterMutators.h"
#include "sources/opal/Animation/mutators/render/RegisterRenderMutators.h"
#include "sources/opal/Animation/mutators/script/RegisterScriptMutators.h"
#include "sources/opal/Animation/pyro/PyroEffect.h"
#include "sources/opal/Animation/render/RegisterRenderObjects.h"
#include "sources/opal/Animation/spine/RegisterSpine.h"
#include "sources/opal/Animation/transitions/RegisterTransitions.h"
#include "sources/opal/Animation/view3d/RegisterView3D.h"
#include "sources/opal/Animation/widgets/RegisterWidgets.h"
#include "sources/opal/scriptconsole/LuaConsoleWidget.h"
#include "tools/editor/screen/RegisterEditor.h"
#include "tools/layouttools/RegisterLayoutTools.h"

namespace Veltra {

void RegisterStartupClasses()
{
    // The engine's classes, then the game's.
    OpalAnimation::RegisterAnimationDisplayObjects();
    OpalAnimation::RegisterAnimationMutators();
    OpalAnimation::RegisterScriptMutators();
    OpalAnimation::RegisterRenderMutators();
    OpalAnimation::RegisterDrawables();
    OpalAnimation::RegisterMovieClips();
    OpalAnimation::RegisterRenderObjects();
    OpalAnimation::RegisterView3DObjects();
    RegisterPyroClasses();
    OpalAnimation::RegisterSpineClasses();
    Opal::RegisterWidgets();
    Opal::RegisterControls();
    Opal::RegisterScriptConsole();
    Transitions::RegisterTransitions();
    RegisterGameEffects();
    // Bonus flashes follow the settings' blur switch.
    GfxExplodeBonus::SetBlurSwitch(&IsBlurEnabled);
    RegisterBoardDisplayObjects();
    RegisterBonusButton();
    RegisterScreenMutators();
    RegisterGameControls();
    RegisterWindows();
    RegisterCarousel();
    RegisterMainMenu();
    RegisterGameplayClasses();
    RegisterPanels();
    RegisterTown();
    RegisterStoreWindows();
    RegisterSocialWindows();
    RegisterEditorClasses();
    RegisterLayoutTools();
}

}  // namespace Veltra
