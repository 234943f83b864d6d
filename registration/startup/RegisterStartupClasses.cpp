#include "registration/startup/RegisterStartupClasses.h"

#include "game/bonusbutton/RegisterBonusButton.h"
#include "game/effects/GfxLayer.h"
#include "game/matchview/GameMatchObject.h"
#include "sources/opal/Animation/controls/RegisterControls.h"
#include "sources/opal/Animation/displayobject/RegisterDisplayObjects.h"
#include "sources/opal/Animation/drawables/RegisterDrawables.h"
#include "sources/opal/Animation/movie/RegisterMovieClips.h"
#include "sources/opal/Animation/mutators/framework/RegisterMutators.h"
#include "sources/opal/Animation/render/RegisterRenderObjects.h"
#include "sources/opal/Animation/transitions/RegisterTransitions.h"
#include "sources/opal/Animation/view3d/RegisterView3D.h"
#include "sources/opal/Animation/widgets/RegisterWidgets.h"

namespace Veltra {

void RegisterStartupClasses()
{
    // The engine's classes, then the game's.
    OpalAnimation::RegisterAnimationDisplayObjects();
    OpalAnimation::RegisterAnimationMutators();
    OpalAnimation::RegisterDrawables();
    OpalAnimation::RegisterMovieClips();
    OpalAnimation::RegisterRenderObjects();
    OpalAnimation::RegisterView3DObjects();
    Opal::RegisterWidgets();
    Opal::RegisterControls();
    Transitions::RegisterTransitions();
    RegisterGameEffects();
    RegisterBoardDisplayObjects();
    RegisterBonusButton();
}

}  // namespace Veltra
