#include "game/windows/RegisterWindows.h"

#include "game/windows/BlurVFX.h"
#include "game/windows/Hints.h"
#include "game/windows/WindowController.h"
#include "sources/opal/Animation/displayobject/DisplayObjectCreator.h"

void RegisterWindows()
{
    using OpalAnimation::CDisplayObjectConcreteCreator;
    static const CDisplayObjectConcreteCreator<DialogData> dialogData("DialogData", 0);
    static const CDisplayObjectConcreteCreator<BlurVFX> blur("BlurVFX", 0);
    static const CDisplayObjectConcreteCreator<HintData> hintData("HintData", 0);
}
