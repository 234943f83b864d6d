#include "registration/startup/RegisterStartupClasses.h"

#include "game/bonusbutton/RegisterBonusButton.h"
#include "game/effects/GfxLayer.h"
#include "game/matchview/GameMatchObject.h"
#include "sources/opal/Animation/Controls/RegisterControls.h"
#include "sources/opal/Animation/DisplayObject/RegisterDisplayObjects.h"
#include "sources/opal/Animation/Drawables/RegisterDrawables.h"
#include "sources/opal/Animation/Movie/RegisterMovieClips.h"
#include "sources/opal/Animation/Mutators/framework/RegisterMutators.h"
#include "sources/opal/Animation/Render/RegisterRenderObjects.h"
#include "sources/opal/Animation/Transitions/RegisterTransitions.h"
#include "sources/opal/Animation/View3D/RegisterView3D.h"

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
    Opal::RegisterControls();
    Transitions::RegisterTransitions();
    RegisterGameEffects();
    RegisterBoardDisplayObjects();
    RegisterBonusButton();
}

}  // namespace Veltra
